// Finding anchor and image tags in page text and reading their addresses.
#include <gtest/gtest.h>

#include "text/StringFunctions.h"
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
