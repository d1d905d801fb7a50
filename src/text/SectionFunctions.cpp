#include "text/SectionFunctions.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>

namespace SectionFunctions {

namespace {

// A section's "-" stands at most this many characters after its "{".
constexpr std::size_t kMaxDashOffset = 5;

// Reads a whole text as a signed 32-bit decimal number.
std::optional<int> ParseInt(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::int64_t SectionSize(const std::string& section) {
  return std::int64_t{SectionEnd(section)} - SectionStart(section) + 1;
}

}  // namespace

std::vector<std::string> FindSections(const std::string& url) {
  std::vector<std::string> sections;
  // The first "}" at or after each position, found in one pass from the right,
  // so that a URL full of "{" stays linear.
  std::vector<std::size_t> nextClose(url.size() + 1, std::string::npos);
  for (std::size_t i = url.size(); i-- > 0;) nextClose[i] = url[i] == '}' ? i : nextClose[i + 1];

  for (std::size_t open = url.find('{'); open != std::string::npos; open = url.find('{', open + 1)) {
    const std::size_t close = nextClose[open + 1];
    if (close == std::string::npos) break;  // no later "{" can close either
    const std::string_view candidate = std::string_view(url).substr(open, close - open + 1);
    const std::size_t dash = candidate.find('-');
    if (dash != std::string_view::npos && dash <= kMaxDashOffset) sections.emplace_back(candidate);
  }
  return sections;
}

int SectionCount(const std::string& url) { return static_cast<int>(FindSections(url).size()); }

std::string GetSection(const std::string& url, int index) {
  const std::vector<std::string> sections = FindSections(url);
  if (index < 0 || static_cast<std::size_t>(index) >= sections.size()) return std::string();
  return sections[static_cast<std::size_t>(index)];
}

int SectionStart(const std::string& section) {
  std::string_view text = section;
  if (!text.empty() && text.front() == '{') text.remove_prefix(1);
  return ParseInt(text.substr(0, text.find_first_of("- "))).value_or(0);
}

int SectionEnd(const std::string& section) {
  const std::size_t dash = section.find('-');
  if (dash == std::string::npos) return 0;
  const std::string_view after = std::string_view(section).substr(dash + 1);
  std::size_t digits = 0;
  while (digits < after.size() && after[digits] >= '0' && after[digits] <= '9') ++digits;
  return ParseInt(after.substr(0, digits)).value_or(0);
}

int SectionPadWidth(const std::string& section) {
  const std::size_t dash = section.find('-');
  if (dash == std::string::npos || section.empty()) return 0;
  return static_cast<int>(dash) - (section.front() == '{' ? 1 : 0);
}

std::string PadNumber(int number, int width) {
  std::string text = std::to_string(number);
  if (width > 0 && text.size() < static_cast<std::size_t>(width))
    text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  return text;
}

std::string TextBeforeSection(const std::string& url) {
  const std::vector<std::string> sections = FindSections(url);
  if (sections.empty()) return url;
  return url.substr(0, url.find(sections.front()));
}

std::string TextAfterSection(const std::string& url) {
  const std::vector<std::string> sections = FindSections(url);
  if (sections.empty()) return std::string();
  return url.substr(url.find(sections.front()) + sections.front().size());
}

bool SectionsValid(const std::string& url) {
  const std::vector<std::string> sections = FindSections(url);
  if (sections.empty()) return false;
  for (const std::string& section : sections)
    if (SectionEnd(section) < SectionStart(section)) return false;
  return true;
}

std::int64_t ExpansionCount(const std::string& url) {
  // The product of the sizes, with its magnitude capped at 2^63 so that it
  // never overflows, whatever the number of sections.
  constexpr std::uint64_t kCap = std::uint64_t{1} << 63;
  std::uint64_t magnitude = 1;
  bool negative = false;
  for (const std::string& section : FindSections(url)) {
    const std::int64_t size = SectionSize(section);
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
    const std::vector<std::string> sections = FindSections(url);
    if (sections.empty()) {
      ++total;
      continue;
    }
    const std::int64_t size = SectionSize(sections.front());
    if (size > 0) total += static_cast<std::uint64_t>(size);
  }
  return total;
}

}  // namespace

std::vector<std::string> ExpandFirstSection(const std::vector<std::string>& urls) {
  std::vector<std::string> expanded;
  for (const std::string& url : urls) {
    const std::vector<std::string> sections = FindSections(url);
    if (sections.empty()) {
      expanded.push_back(url);
      continue;
    }
    const std::string& section = sections.front();
    const std::int64_t first = SectionStart(section), last = SectionEnd(section);
    const int width = SectionPadWidth(section);
    const std::size_t at = url.find(section);
    const std::string_view before = std::string_view(url).substr(0, at);
    const std::string_view after = std::string_view(url).substr(at + section.size());
    for (std::int64_t n = first; n <= last; ++n) {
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
  while (!urls.empty() && !FindSections(urls.front()).empty()) {
    if (FirstSectionYield(urls) > limit) return std::nullopt;
    urls = ExpandFirstSection(urls);
  }
  return urls;
}

std::vector<std::string> ExpandUrlSections(const std::string& url) {
  return ExpandUrlSections(url, kExpansionCeiling).value_or(std::vector<std::string>{});
}

}  // namespace SectionFunctions
