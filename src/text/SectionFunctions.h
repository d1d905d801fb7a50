// Numbered URL sections: "{first-last}" stands for the run of numbers from
// first to last, so one listed URL can stand for a whole series of URLs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace SectionFunctions {

std::vector<std::string> FindSections(const std::string& url);
int SectionCount(const std::string& url);
std::string GetSection(const std::string& url, int index);
int SectionStart(const std::string& section);
int SectionEnd(const std::string& section);
int SectionPadWidth(const std::string& section);
std::string PadNumber(int number, int width);
std::string TextBeforeSection(const std::string& url);
std::string TextAfterSection(const std::string& url);
bool SectionsValid(const std::string& url);
std::int64_t ExpansionCount(const std::string& url);  // exact; saturates at the int64 limits with the right sign

// Each URL's first section replaced by each of its numbers, in order; a URL
// with a reversed first section contributes nothing, one without a section
// is copied unchanged.
std::vector<std::string> ExpandFirstSection(const std::vector<std::string>& urls);

// All the URLs the URL stands for, sections expanded left to right until the
// first URL holds no section (when expanding creates new sections, as nested
// braces do, later URLs may keep theirs). The expansion count does not bound
// this, so the number of URLs is checked before each step: more than `limit`
// gives nullopt, and no URL is generated beyond it.
std::optional<std::vector<std::string>> ExpandUrlSections(const std::string& url, std::size_t limit);

// The same with a safety ceiling of kExpansionCeiling URLs; an expansion
// beyond it gives an empty list.
inline constexpr std::size_t kExpansionCeiling = std::size_t{1} << 24;
std::vector<std::string> ExpandUrlSections(const std::string& url);

}  // namespace SectionFunctions
