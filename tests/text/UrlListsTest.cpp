// A list of URLs read as it arrives: the same lines, numbers and verdicts
// whatever the pieces, and never more than the bound held of a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/UrlLists.h"

namespace {

struct Line {
  std::size_t number;
  std::string text;
  bool tooLong;
  bool operator==(const Line&) const = default;
};

std::vector<Line> Read(const std::string& list, std::size_t pieceSize) {
  std::vector<Line> lines;
  UrlLists::LineReader reader([&](std::size_t number, std::string_view text, bool tooLong) {
    lines.push_back({number, std::string(text), tooLong});
  });
  for (std::size_t at = 0; at < list.size(); at += pieceSize) reader.Feed(std::string_view(list).substr(at, pieceSize));
  reader.Finish();
  return lines;
}

TEST(UrlListLines, TheSameLinesWhateverThePieces) {
  const std::string longLine(UrlLists::kLongestLine + 500, 'x');
  const std::string cases[] = {
      "a\r\nb\rc\nd",                       // every line end, and a last line without one
      "a\r\r\nb\n\n",                        // empty lines count
      "first\n" + longLine + "\r\nafter",  // a line past the bound: its start, marked
      std::string("nul\0inside\n\xff\xfe\n", 17),
  };
  for (const std::string& list : cases) {
    const std::vector<Line> whole = Read(list, list.size());
    for (std::size_t piece = 1; piece < 16; ++piece) EXPECT_EQ(Read(list, piece), whole) << piece;
  }
  EXPECT_EQ(Read(cases[0], 100), (std::vector<Line>{{1, "a", false}, {2, "b", false}, {3, "c", false}, {4, "d", false}}));
  EXPECT_EQ(Read(cases[1], 100), (std::vector<Line>{{1, "a", false}, {2, "", false}, {3, "b", false}, {4, "", false}}));
  const std::vector<Line> bounded = Read(cases[2], 4096);
  ASSERT_EQ(bounded.size(), 3u);
  EXPECT_TRUE(bounded[1].tooLong);
  EXPECT_EQ(bounded[1].text.size(), UrlLists::kLongestLine);
  EXPECT_EQ(bounded[2], (Line{3, "after", false}));
}

TEST(UrlListLines, Verdicts) {
  using Kind = UrlLists::LineKind;
  const std::pair<std::string, Kind> cases[] = {
      {"http://host/f.zip", Kind::Valid},
      {"; http://host/", Kind::Skipped},
      {"", Kind::Skipped},
      {std::string("http://host/a\0b", 15), Kind::Invalid},
      {"http://host/" + std::string(UrlLists::kLongestLine, 'a'), Kind::TooLong},
      {"https://host/", Kind::Invalid},
  };
  for (const auto& [line, kind] : cases) EXPECT_EQ(UrlLists::Classify(line), kind) << line.substr(0, 40);
  EXPECT_EQ(UrlLists::Classify("https://host/", WebUrls::Schemes::HttpAndHttps), Kind::Valid);
}

}  // namespace
