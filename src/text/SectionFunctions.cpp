#include "text/SectionFunctions.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

namespace SectionFunctions {

namespace {

// A section's "-" stands at most this many characters after its "{".
constexpr std::size_t kMaxDashOffset = 5;

// Where a section stands in its URL. The sections of one URL may overlap,
// so they are handled as positions and copied out only when asked for.
struct Span {
  std::size_t offset, length;
};

// Reads a whole text as a signed 32-bit decimal number.
std::optional<int> ParseInt(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Whether the "{" at `open` starts a section: a "-" within five characters,
// before the first "}" after it, and a "}" at all.
bool OpensSection(std::string_view url, std::size_t open, std::size_t lastClose) {
  if (lastClose == std::string_view::npos || lastClose <= open) return false;
  for (std::size_t at = open + 1; at < url.size() && at <= open + kMaxDashOffset; ++at) {
    if (url[at] == '-') return true;
    if (url[at] == '}') return false;
  }
  return false;
}

std::vector<Span> SectionSpans(std::string_view url) {
  std::vector<Span> spans;
  const std::size_t lastClose = url.rfind('}');
  if (lastClose == std::string_view::npos) return spans;
  // The first "}" after each position, in one pass from the right, so that
  // a URL full of "{" stays linear.
  std::vector<std::size_t> nextClose(lastClose + 2, std::string_view::npos);
  for (std::size_t i = lastClose + 1; i-- > 0;) nextClose[i] = url[i] == '}' ? i : nextClose[i + 1];
  for (std::size_t open = url.find('{'); open != std::string_view::npos && open < lastClose;
       open = url.find('{', open + 1))
    if (OpensSection(url, open, lastClose)) spans.push_back({open, nextClose[open + 1] - open + 1});
  return spans;
}

std::optional<Span> FirstSpan(std::string_view url) {
  const std::size_t lastClose = url.rfind('}');
  for (std::size_t open = url.find('{'); open != std::string_view::npos && open < lastClose;
       open = url.find('{', open + 1))
    if (OpensSection(url, open, lastClose)) return Span{open, url.find('}', open) - open + 1};
  return std::nullopt;
}

std::string_view TextOf(std::string_view url, const Span& span) { return url.substr(span.offset, span.length); }

int StartOf(std::string_view section) {
  if (!section.empty() && section.front() == '{') section.remove_prefix(1);
  return ParseInt(section.substr(0, section.find_first_of("- "))).value_or(0);
}

int EndOf(std::string_view section) {
  const std::size_t dash = section.find('-');
  if (dash == std::string_view::npos) return 0;
  const std::string_view after = section.substr(dash + 1);
  std::size_t digits = 0;
  while (digits < after.size() && after[digits] >= '0' && after[digits] <= '9') ++digits;
  return ParseInt(after.substr(0, digits)).value_or(0);
}

int PadWidthOf(std::string_view section) {
  const std::size_t dash = section.find('-');
  if (dash == std::string_view::npos || section.empty()) return 0;
  return static_cast<int>(dash) - (section.front() == '{' ? 1 : 0);
}

std::int64_t SizeOf(std::string_view section) { return std::int64_t{EndOf(section)} - StartOf(section) + 1; }

}  // namespace

std::vector<std::string> FindSections(const std::string& url) {
  std::vector<std::string> sections;
  for (const Span& span : SectionSpans(url)) sections.emplace_back(TextOf(url, span));
  return sections;
}

int SectionCount(const std::string& url) { return static_cast<int>(SectionSpans(url).size()); }

std::string GetSection(const std::string& url, int index) {
  const std::vector<Span> spans = SectionSpans(url);
  if (index < 0 || static_cast<std::size_t>(index) >= spans.size()) return std::string();
  return std::string(TextOf(url, spans[static_cast<std::size_t>(index)]));
}

int SectionStart(const std::string& section) { return StartOf(section); }
int SectionEnd(const std::string& section) { return EndOf(section); }
int SectionPadWidth(const std::string& section) { return PadWidthOf(section); }

std::string PadNumber(int number, int width) {
  std::string text = std::to_string(number);
  if (width > 0 && text.size() < static_cast<std::size_t>(width))
    text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  return text;
}

std::string TextBeforeSection(const std::string& url) {
  // The first occurrence of section 0's text is section 0 itself: an earlier
  // copy of it would be a section standing before it.
  const auto first = FirstSpan(url);
  return first ? url.substr(0, first->offset) : url;
}

std::string TextAfterSection(const std::string& url) {
  const auto first = FirstSpan(url);
  return first ? url.substr(first->offset + first->length) : std::string();
}

bool SectionsValid(const std::string& url) {
  const std::vector<Span> spans = SectionSpans(url);
  if (spans.empty()) return false;
  for (const Span& span : spans)
    if (SizeOf(TextOf(url, span)) < 1) return false;
  return true;
}

std::int64_t ExpansionCount(const std::string& url) {
  // The product of the sizes, with its magnitude capped at 2^63 so that it
  // never overflows, whatever the number of sections.
  constexpr std::uint64_t kCap = std::uint64_t{1} << 63;
  std::uint64_t magnitude = 1;
  bool negative = false;
  for (const Span& span : SectionSpans(url)) {
    const std::int64_t size = SizeOf(TextOf(url, span));
    if (size == 0) return 0;
    negative ^= size < 0;
    const auto factor = static_cast<std::uint64_t>(size < 0 ? -size : size);  // at most 2^32
    magnitude = magnitude > kCap / factor ? kCap : std::min(magnitude * factor, kCap);
  }
  if (negative) return magnitude >= kCap ? std::numeric_limits<std::int64_t>::min()
                                         : -static_cast<std::int64_t>(magnitude);
  return magnitude >= kCap ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(magnitude);
}

namespace {

// How many URLs ExpandFirstSection would produce from the list.
std::uint64_t FirstSectionYield(const std::vector<std::string>& urls) {
  std::uint64_t total = 0;
  for (const std::string& url : urls) {
    const auto first = FirstSpan(url);
    const std::int64_t size = first ? SizeOf(TextOf(url, *first)) : 1;
    if (size > 0) total += static_cast<std::uint64_t>(size);
  }
  return total;
}

}  // namespace

std::vector<std::string> ExpandFirstSection(const std::vector<std::string>& urls) {
  std::vector<std::string> expanded;
  for (const std::string& url : urls) {
    const auto first = FirstSpan(url);
    if (!first) {
      expanded.push_back(url);
      continue;
    }
    const std::string_view section = TextOf(url, *first);
    const std::int64_t start = StartOf(section), end = EndOf(section);
    const int width = PadWidthOf(section);
    const std::string_view before = std::string_view(url).substr(0, first->offset);
    const std::string_view after = std::string_view(url).substr(first->offset + first->length);
    for (std::int64_t n = start; n <= end; ++n) {
      std::string item;
      item.reserve(url.size() + 11);
      item.append(before).append(PadNumber(static_cast<int>(n), width)).append(after);
      expanded.push_back(std::move(item));
    }
  }
  return expanded;
}

std::optional<std::vector<std::string>> ExpandUrlSections(const std::string& url, std::size_t limit) {
  std::vector<std::string> urls{url};
  while (!urls.empty() && FirstSpan(urls.front())) {
    if (FirstSectionYield(urls) > limit) return std::nullopt;
    urls = ExpandFirstSection(urls);
  }
  return urls;
}

std::vector<std::string> ExpandUrlSections(const std::string& url) {
  return ExpandUrlSections(url, kExpansionCeiling).value_or(std::vector<std::string>{});
}

}  // namespace SectionFunctions
