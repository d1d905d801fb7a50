// The page-text helpers over arbitrary bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "text/StringFunctions.h"

using namespace StringFunctions;

// Any broken property aborts, which the fuzzer reports as a finding; inputs that keep every
// property return 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  const std::string joined = RemoveLineBreaks(input);
  if (joined.find_first_of("\r\n") != std::string::npos) std::abort();
  const std::string collapsed = CollapseSpaces(input);
  // Collapsing never makes the text longer and never leaves two spaces side by side.
  if (collapsed.find("  ") != std::string::npos || collapsed.size() > input.size()) std::abort();

  // Lines of the input as a list: the survivors are distinct without regard
  // to case, and none is lost.
  std::vector<std::string> list;
  std::size_t start = 0;
  // i runs up to and including size, so the final line is kept too, even when it is empty; for
  // example, "a\nb\n" gives "a", "b" and "".
  for (std::size_t i = 0; i <= input.size(); ++i)
    if (i == input.size() || input[i] == '\n') {
      list.push_back(input.substr(start, i - start));
      start = i + 1;
    }
  // Only A to Z are folded; every other byte is compared as it is.
  const auto fold = [](std::string text) {
    for (char& c : text)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
  };
  std::set<std::string> distinct;
  for (const auto& entry : list) distinct.insert(fold(entry));
  RemoveDuplicates(list);
  std::set<std::string> kept;
  for (const auto& entry : list) kept.insert(fold(entry));
  // Equal sizes mean no two survivors fold to the same text, and equal sets mean every folded
  // value in the input survives.
  if (kept.size() != list.size() || kept != distinct) std::abort();
  return 0;
}
