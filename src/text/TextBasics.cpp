/*
 * Provides text helpers built on FoldCase and IsBlank: trimming, case-blind comparison and search,
 * and Visible, which escapes controls and bidi marks so text shows safely on one line.
 */
#include "text/TextBasics.h"

namespace TextBasics {

std::string Trim(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

// Equal lengths plus a case-blind prefix match means the texts are equal throughout.
bool EqualsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsWithNoCase(a, b); }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (FoldCase(text[i]) != FoldCase(prefix[i])) return false;
  return true;
}

std::size_t FindNoCase(std::string_view haystack, std::string_view needle) {
  // An empty needle is found at position 0, even in an empty haystack.
  if (needle.empty()) return 0;
  if (haystack.size() < needle.size()) return std::string_view::npos;
  const char first = FoldCase(needle[0]);
  for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
    // A cheap first-character test runs before the full comparison at each start.
    if (FoldCase(haystack[i]) != first) continue;
    if (StartsWithNoCase(haystack.substr(i), needle)) return i;
  }
  return std::string_view::npos;
}

namespace {

// The length of the UTF-8 sequence at `text[i]` and its code point; 0 when
// the bytes there are no well-formed sequence.
std::size_t Utf8At(std::string_view text, std::size_t i, char32_t& code) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  // The lead byte's pattern sets the length: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives 3,
  // 11110xxx gives 4. A continuation byte or 0xF8 and above gives 0.
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  // The mask keeps the lead's payload bits: 0x1F for length 2, 0x0F for 3, 0x07 for 4.
  code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past Unicode are no characters.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  // For example, C0 80 decodes to 0, which is below 0x80, so it is rejected as overlong.
  if (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

bool IsBidiControl(char32_t code) {
  return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069) || code == 0x200E || code == 0x200F ||
         code == 0x061C;
}

}  // namespace

std::string Visible(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string shown;
  shown.reserve(text.size());
  const auto hex = [&](unsigned value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) shown += kHex[(value >> shift) & 15];
  };
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    const std::size_t length = Utf8At(text, i, code);
    // Only this one byte is consumed, so each byte of a broken sequence is escaped on its own,
    // e.g. a lone 0xC3 gives "\xc3".
    if (length == 0) {  // not UTF-8: a lone byte, such as a raw C1 control
      shown += "\\x";
      hex(static_cast<unsigned char>(text[i]), 2);
      ++i;
    } else if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
      shown += "\\x";
      hex(static_cast<unsigned>(code), 2);
      i += length;
    } else if (IsBidiControl(code)) {
      shown += "\\u";
      hex(static_cast<unsigned>(code), 4);
      i += length;
    } else {
      shown.append(text.substr(i, length));
      i += length;
    }
  }
  return shown;
}

}  // namespace TextBasics
