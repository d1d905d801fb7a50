#include "text/StringFunctions.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "text/TextBasics.h"

namespace StringFunctions {

std::string RemoveLineBreaks(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  for (char c : text)
    if (c != '\r' && c != '\n') result += c;
  return result;
}

std::string CollapseSpaces(const std::string& text) {
  const std::string trimmed = TextBasics::Trim(text);
  std::string result;
  result.reserve(trimmed.size());
  for (char c : trimmed)
    if (c != ' ' || result.empty() || result.back() != ' ') result += c;
  return result;
}

void RemoveDuplicates(std::vector<std::string>& list) {
  // Walking from the last entry to the first, an entry survives when no later
  // entry equals it without regard to letter case; survivors keep the order
  // of their last occurrences. One pass with a set of folded texts.
  std::unordered_set<std::string> seen;
  seen.reserve(list.size());
  std::vector<bool> keep(list.size());
  for (std::size_t i = list.size(); i-- > 0;) {
    std::string folded = list[i];
    std::transform(folded.begin(), folded.end(), folded.begin(), TextBasics::FoldCase);
    keep[i] = seen.insert(std::move(folded)).second;
  }
  std::size_t out = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!keep[i]) continue;
    if (out != i) list[out] = std::move(list[i]);  // never move a text onto itself
    ++out;
  }
  list.resize(out);
}

}  // namespace StringFunctions
