/*
 * Decodes the character references in an attribute value. DecodeAttributeValue copies the text
 * between ampersands and, at each "&", tries a numeric reference (DecodeNumeric, then
 * NumericReplacement) or the longest name from the kNamed table (LongestNamed), and writes the
 * result as UTF-8 through AppendUtf8. An "&" that starts no reference stays in the output, and the
 * scan goes on just after it.
 */
#include "text/CharacterReferences.h"

#include <algorithm>

#include "NamedCharacterReferences.h"

namespace CharacterReferences {

namespace {

using CharacterReferenceTable::kNamed;

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiHexDigit(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsAsciiAlphanumeric(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int HexValue(char c) {
  if (IsAsciiDigit(c)) return c - '0';
  // Only called on hex digits: `| 0x20` lower-cases an ASCII letter, so 'B' and 'b' both give 11.
  return (c | 0x20) - 'a' + 10;
}

// The text of the longest name that `text` begins with, and its length; nothing (0) when none.
std::pair<std::string_view, std::size_t> LongestNamed(std::string_view text) {
  const std::size_t most = std::min(text.size(), CharacterReferenceTable::kLongestName);
  // Names are letters and digits, the longest ending in ";": no match can run past them.
  std::size_t run = 0;
  while (run < most && IsAsciiAlphanumeric(text[run])) ++run;
  // Lengths are tried from the longest down, each by binary search, so kNamed must be sorted by
  // the `<` of string_view; for "ampx" the lengths 4, 3, 2 and 1 are tried until one names an
  // entry.
  if (run < most && text[run] == ';') ++run;
  for (std::size_t length = run; length > 0; --length) {
    const std::string_view candidate = text.substr(0, length);
    const auto found = std::lower_bound(kNamed.begin(), kNamed.end(), candidate,
                                        [](const auto& entry, std::string_view name) { return entry.name < name; });
    if (found != kNamed.end() && found->name == candidate) return {found->text, length};
  }
  return {std::string_view(), 0};
}

char32_t NumericReplacement(std::uint32_t value) {
  // Zero, values beyond Unicode and surrogate halves all become U+FFFD.
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
  if (value >= 0x80 && value <= 0x9F) {
    // The index runs from 0 to 31; a table entry of 0 means no mapping, and the code point is
    // kept.
    const char32_t mapped = CharacterReferenceTable::kWindows1252[value - 0x80];
    if (mapped != 0) return mapped;
  }
  return static_cast<char32_t>(value);
}

// A numeric reference at `text` (just after "&#"): the characters it takes,
// 0 when it is none (no digits).
std::size_t DecodeNumeric(std::string_view text, std::string& out) {
  std::size_t at = 0;
  // An "x" prefix selects hex; "&#x;" has no digits, so 0 is returned and "&#x" is left as
  // written.
  const bool hex = !text.empty() && (text[0] == 'x' || text[0] == 'X');
  if (hex) ++at;
  const std::size_t digitsStart = at;
  std::uint32_t value = 0;
  bool tooLarge = false;
  for (; at < text.size() && (hex ? IsAsciiHexDigit(text[at]) : IsAsciiDigit(text[at])); ++at) {
    value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(hex ? HexValue(text[at]) : text[at] - '0');
    // The cap keeps the arithmetic in range: 0x110000 * 16 + 15 still fits in 32 bits.
    if (value > 0x10FFFF) {
      tooLarge = true;
      value = 0x110000;  // stays beyond Unicode however many digits follow
    }
  }
  if (at == digitsStart) return 0;
  // The ";" is optional, and is taken only when it is present.
  if (at < text.size() && text[at] == ';') ++at;
  AppendUtf8(NumericReplacement(tooLarge ? 0x110000 : value), out);
  return at;
}

}  // namespace

// Example: U+00E9 is below 0x800, so it gives 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80 | (0xE9 & 0x3F)
// = 0xA9.
void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string DecodeAttributeValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  std::size_t at = 0;
  while (at < value.size()) {
    const std::size_t amp = value.find('&', at);
    out.append(value.substr(at, amp == std::string_view::npos ? std::string_view::npos : amp - at));
    if (amp == std::string_view::npos) break;
    at = amp + 1;
    const std::string_view rest = value.substr(at);
    if (!rest.empty() && rest[0] == '#') {
      const std::size_t taken = DecodeNumeric(rest.substr(1), out);
      if (taken == 0) {
        out += '&';  // "&#" without digits stays as written
      } else {
        // Skips the "#" and every character DecodeNumeric consumed.
        at += 1 + taken;
      }
      continue;
    }
    const auto [text, length] = LongestNamed(rest);
    // A name matched without its ";" and followed by a letter, a digit or "=" does not count, so
    // its "&" is kept.
    const bool runsOn = length > 0 && rest[length - 1] != ';' && length < rest.size() &&
                        (IsAsciiAlphanumeric(rest[length]) || rest[length] == '=');
    if (length == 0 || runsOn) {
      out += '&';
      continue;
    }
    out.append(text);
    at += length;
  }
  return out;
}

}  // namespace CharacterReferences
