// The list-line reader over arbitrary bytes in arbitrary pieces: the same
// lines and numbers as one piece gives, numbered one by one, none longer
// than the bound.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "text/UrlLists.h"

namespace {

struct Line {
  std::size_t number;
  std::string text;
  bool tooLong;
  bool operator==(const Line&) const = default;
};

std::vector<Line> Read(std::string_view list, std::size_t piece) {
  std::vector<Line> lines;
  UrlLists::LineReader reader([&](std::size_t number, std::string_view text, bool tooLong) {
    if (text.size() > UrlLists::kLongestLine) std::abort();
    if (number != lines.size() + 1) std::abort();
    lines.push_back({number, std::string(text), tooLong});
    (void)UrlLists::Classify(std::string(text));
  });
  for (std::size_t at = 0; at < list.size(); at += piece) reader.Feed(list.substr(at, piece));
  reader.Finish();
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = std::size_t{data[0]} + 1;
  const std::string_view list(reinterpret_cast<const char*>(data + 1), size - 1);
  if (Read(list, piece) != Read(list, list.size() + 1)) std::abort();
  return 0;
}
