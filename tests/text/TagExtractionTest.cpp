// Finding anchor and image tags in page text and reading their addresses.
#include <gtest/gtest.h>

#include "text/StringFunctions.h"
#include "text/TagStream.h"
#include "text/UrlFunctions.h"

using namespace UrlFunctions;
using StringFunctions::CollapseSpaces;
using StringFunctions::RemoveLineBreaks;
using Tags = std::vector<std::string>;

namespace {

// The page preparation every scan applies before matching.
std::string Prepared(const std::string& page) { return CollapseSpaces(RemoveLineBreaks(page)); }

TEST(FindLinkTags, LeftmostMatchesOfTheAnchorPattern) {
  struct Case {
    std::string page;
    Tags expected;
  };
  const Case cases[] = {
      {"<a href=\"x.zip\">Get</a>", {"<a href=\"x.zip\">"}},
      {"<A HREF=x.zip>", {"<A HREF=x.zip>"}},
      {"<| href=x.zip>", {"<| href=x.zip>"}},  // the pattern's class admits the bar
      {"<a href=\"x.zip\" title=\"Caf\xe9\">", {}},
      {"<a href=\"p.php?a=1+2\">", {}},
      {"<a href=\"x.zip\" target=\"_top\">", {"<a href=\"x.zip\" target=\"_top\">"}},
      {"<a href=\"x.zip\"\ttarget=\"_top\">", {}},
      {"<a\r\nhref=\"x.zip\">", {}},
      {"<a href=\r\n\"x.zip\">", {"<a href=\"x.zip\">"}},
      {"<a name=\"top\">", {}},
      {"<a>", {}},
      {"<abbr href=x>", {}},
      {"<a >", {}},
      {"<a  >", {}},  // matched, but without "href"
      {"<a <a href=x.zip>", {"<a href=x.zip>"}},
      {"x <a href=1.zip> y <a href=2.zip><a href=3.zip", {"<a href=1.zip>", "<a href=2.zip>"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FindLinkTags(Prepared(c.page)), c.expected) << c.page;
}

TEST(FindImageTags, EveryMatchOfTheImagePattern) {
  EXPECT_EQ(FindImageTags("<img src=\"a.gif\"/>"), Tags{"<img src=\"a.gif\"/>"});
  EXPECT_EQ(FindImageTags("<iMg SRC=a.gif>"), Tags{"<iMg SRC=a.gif>"});
  EXPECT_EQ(FindImageTags("<img>"), Tags{});
  EXPECT_EQ(FindImageTags("<IMG/>"), Tags{});
  EXPECT_EQ(FindImageTags("<img alt=x>"), Tags{"<img alt=x>"});
  EXPECT_EQ(FindImageTags("<im"), Tags{});
  EXPECT_EQ(FindImageTags(std::string("<img src=a\0b.gif>", 17)), Tags{});
}

TEST(ExtractHrefValue, CutsTheValueByTheReadersRules) {
  const std::pair<std::string, std::string> cases[] = {
      {"<a href=\"dir/file.zip\">", "dir/file.zip"},
      {"<a href='x.zip' target=_top>", "x.zip"},
      {"<a href=x.zip>", "x.zip"},
      {"<a href = \"x.zip\" >", "x.zip"},
      {"<a href=\"\">", ""},
      {"<a href=\"#\">", ""},
      {"<a href=\"a b.zip\">", "b.zip"},  // the k-loop takes the "a" once k has moved on
      {"<a href=\"ab cd.zip\">", "ab"},
      {"<a href=\"p=2.html\">", "=2.html"},
      {"<a class=\"c\" href=\"x.zip\">", "x.zip"},
      {"<a title=\"see href\" href=\"x.zip\">", "href="},
      {"<a name=top>", ""},
      {"<a HREF=x>", ""},
      {"<a href>", ""},
      {"<a href='\">", ""},
      {"href", ""},
  };
  for (const auto& [tag, value] : cases) EXPECT_EQ(ExtractHrefValue(tag), value) << tag;
}

TEST(ExtractSrcValue, DequotesButDoesNotCutAtSpaces) {
  const std::pair<std::string, std::string> cases[] = {
      {"<img src=\"a.gif\">", "a.gif"},
      {"<img src='a.gif'>", "a.gif"},
      {"<img src = \"a.gif\">", "a.gif"},
      {"<img src=a.gif>", "a.gif"},
      {"<img src=\"a.gif\" alt=\"x y\">", "a.gif"},
      {"<img src=a.gif width=10>", "a.gif width=10"},
      {"<img src=\"\">", "\"\""},
      {"<img alt=\"x\">", ""},
      {"<img src=\"a\"\"b.gif\">", "a\"b.gif"},
      {"<img src=\"a.gif>", "a.gi"},  // no closing quote: the rest without its last character
      {"<img SRC='it''s.gif'>", "it's.gif"},
      {"src", ""},
  };
  for (const auto& [tag, value] : cases) EXPECT_EQ(ExtractSrcValue(tag), value) << tag;
}

TEST(PageText, LineBreaksSpacesAndDuplicates) {
  EXPECT_EQ(RemoveLineBreaks("a\r\nb\rc\nd"), "abcd");
  EXPECT_EQ(CollapseSpaces("  a   b  c  "), "a b c");
  EXPECT_EQ(CollapseSpaces("\t a \t  b\x01"), "a \t b");
  EXPECT_EQ(CollapseSpaces(""), "");

  std::vector<std::string> list = {"A", "B", "a", "C", "B"};
  StringFunctions::RemoveDuplicates(list);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "C", "B"}));

  list = {"http://host/A.jpg", "http://host/b.jpg", "http://host/a.jpg"};
  StringFunctions::RemoveDuplicates(list);
  EXPECT_EQ(list, (std::vector<std::string>{"http://host/b.jpg", "http://host/a.jpg"}));

  list = {"", "\xf8", "x"};  // nothing to remove: every entry stays in place, whole
  StringFunctions::RemoveDuplicates(list);
  EXPECT_EQ(list, (std::vector<std::string>{"", "\xf8", "x"}));

  list = {};
  StringFunctions::RemoveDuplicates(list);
  EXPECT_TRUE(list.empty());
}

TEST(TagScanner, HugeAndHostileInputStaysLinearAndWhole) {
  // A tag of megabytes, unbalanced brackets and quotes, and every byte value.
  const std::string longTag = "<a href=\"" + std::string(4 << 20, 'x') + "\">";
  ASSERT_EQ(FindLinkTags(longTag).size(), 1u);
  EXPECT_EQ(ExtractHrefValue(longTag).size(), std::size_t{4} << 20);
  EXPECT_TRUE(FindLinkTags(std::string(1 << 20, '<')).empty());
  EXPECT_EQ(ExtractSrcValue("<img src" + std::string(1 << 20, '=') + ">").size(), std::size_t{1} << 19);
  EXPECT_EQ(ExtractHrefValue("<a href" + std::string(1 << 20, '=') + ">").size(), (std::size_t{1} << 19) - 1);
  std::string everyByte;
  for (int c = 0; c < 256; ++c) everyByte += static_cast<char>(c);
  EXPECT_TRUE(FindLinkTags(everyByte).empty());
}

}  // namespace

namespace {

std::vector<std::string> Streamed(UrlFunctions::TagStream::Kind kind, const std::string& page, std::size_t piece,
                                  std::size_t longestTag = UrlFunctions::TagStream::kLongestTag) {
  std::vector<std::string> tags;
  UrlFunctions::TagStream stream(kind, [&](std::string&& tag) { tags.push_back(std::move(tag)); }, longestTag);
  for (std::size_t at = 0; at < page.size(); at += piece) stream.Feed(std::string_view(page).substr(at, piece));
  stream.Finish();
  return tags;
}

std::string Normalised(const std::string& page) {
  return StringFunctions::CollapseSpaces(StringFunctions::RemoveLineBreaks(page));
}

}  // namespace

// Pages scanned piece by piece give the whole-page scan's tags, whatever
// the size of the pieces and wherever a tag is cut.
TEST(TagStream, PiecesGiveTheWholePageTags) {
  const std::string pages[] = {
      "<a href=\"a.zip\">a</a>",
      " \r\n\t <a  href='b.zip'>b</a><A HREF=c.zip>c</a>",
      "<a\r\n href=\"d.zip\">d</a> text < a href=x> <a name=top> <a href=\"e.zip\">",
      "<img src=\"1.gif\"><IMG  SRC='2.gif'><img\nsrc=3.gif><img>x<img src=4.gif",
      "<<a href=f.zip>><a|href=g.zip><ab href=h.zip><a href=i.zip\x01>",
      "<a href=\"j.zip\"   title=\"  spaced  \">j</a>\r\n\r\n<a href=k.zip>",
      std::string(3, '<') + "a href=" + std::string(200, 'x') + ">",
      "",
      "   \r\n  ",
  };
  for (const std::string& page : pages) {
    const std::string whole = Normalised(page);
    const auto links = UrlFunctions::FindLinkTags(whole);
    const auto images = UrlFunctions::FindImageTags(whole);
    for (std::size_t piece = 1; piece <= page.size() + 1; ++piece) {
      EXPECT_EQ(Streamed(UrlFunctions::TagStream::Kind::Links, page, piece), links) << page << " in pieces of " << piece;
      EXPECT_EQ(Streamed(UrlFunctions::TagStream::Kind::Images, page, piece), images) << page << " in pieces of " << piece;
    }
  }
}

// A large real-looking page gives the same links streamed as whole.
TEST(TagStream, ALargePageStreamsLikeTheWhole) {
  std::string page;
  for (int i = 0; i < 3000; ++i)
    page += "<p>Row " + std::to_string(i) + "</p>\r\n  <a  href=\"file" + std::to_string(i) +
            ".zip\" class=\"x\">f</a><img src='p" + std::to_string(i) + ".gif'>\n";
  const auto whole = UrlFunctions::FindLinkTags(Normalised(page));
  ASSERT_EQ(whole.size(), 3000u);
  for (std::size_t piece : {std::size_t{7}, std::size_t{16384}, std::size_t{65536}})
    EXPECT_EQ(Streamed(UrlFunctions::TagStream::Kind::Links, page, piece), whole) << piece;
}

// A tag longer than the bound is dropped, and the scan goes on after it.
TEST(TagStream, ATagLongerThanTheBoundIsDropped) {
  const std::string page = "<a href=" + std::string(100, 'x') + "><a href=short.zip>";
  for (std::size_t piece : {std::size_t{1}, std::size_t{10}, std::size_t{1000}}) {
    const auto tags = Streamed(UrlFunctions::TagStream::Kind::Links, page, piece, 32);
    if (piece < page.size()) {
      EXPECT_EQ(tags, (std::vector<std::string>{"<a href=short.zip>"})) << piece;
    }
  }
  EXPECT_EQ(Streamed(UrlFunctions::TagStream::Kind::Links, page, 1).size(), 2u) << "with the usual bound both are found";
}
