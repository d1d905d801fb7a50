// Numbered sections: finding, measuring and expanding them.
#include <gtest/gtest.h>

#include <limits>

#include "text/SectionFunctions.h"

using namespace SectionFunctions;
using Urls = std::vector<std::string>;

namespace {

TEST(Sections, FoundMeasuredAndSplit) {
  // A nested "{" starts a new section while the outer one still runs to the first "}", so the
  // second case gives two overlapping sections, "{1-2{3-4}" and "{3-4}".
  EXPECT_EQ(FindSections("http://host/{a-b}/x{1-2}.jpg"), (Urls{"{a-b}", "{1-2}"}));
  EXPECT_EQ(FindSections("http://host/x{1-2{3-4}}.jpg"), (Urls{"{1-2{3-4}", "{3-4}"}));
  // A five-digit start and end are not taken as a section, where four digits are.
  EXPECT_EQ(FindSections("http://host/f{12345-12350}.zip"), Urls{});
  EXPECT_EQ(FindSections("http://host/f{1234-1240}.zip"), Urls{"{1234-1240}"});
  // "{abc}" and "{a}" have no dash and "{1-9.zip" is never closed; in "{1}-2}" the dash comes
  // after the first closing brace.
  EXPECT_EQ(FindSections("{abc}{a}{1-9.zip"), Urls{});
  EXPECT_EQ(FindSections("{1}-2}"), Urls{});
  EXPECT_EQ(SectionCount("http://host/d{1-2}/f{1-3}.zip"), 2);
  // Indexes count from 0; past the last section or below 0 the result is empty.
  EXPECT_EQ(GetSection("http://host/d{1-2}/f{1-3}.zip", 1), "{1-3}");
  EXPECT_EQ(GetSection("http://host/d{1-2}/f{1-3}.zip", 2), "");
  EXPECT_EQ(GetSection("http://host/d{1-2}/f{1-3}.zip", -1), "");

  struct Numbers {
    std::string section;
    int start, end, width;
  };
  // Text that is not a number reads 0, an end with trailing letters reads its leading digits, one
  // too large reads 0, and the width is the length of the start text: "{-5-3}" splits at its first
  // dash into an empty start (0, width 0) and the end "5-3" (5).
  const Numbers numbers[] = {
      {"{001-120}", 1, 120, 3}, {"{1-120}", 1, 120, 1},   {"{a-b}", 0, 0, 1},
      {"{1-}", 1, 0, 1},        {"{ 1-3}", 0, 3, 2},      {"{-5-3}", 0, 5, 0},
      {"{1-99999999999}", 1, 0, 1}, {"{1-12x}", 1, 12, 1}, {"{+7-9}", 7, 9, 2},
  };
  for (const auto& n : numbers) {
    EXPECT_EQ(SectionStart(n.section), n.start) << n.section;
    EXPECT_EQ(SectionEnd(n.section), n.end) << n.section;
    EXPECT_EQ(SectionPadWidth(n.section), n.width) << n.section;
  }

  // Zeros are added up to the width; a longer number is never cut.
  EXPECT_EQ(PadNumber(8, 2), "08");
  EXPECT_EQ(PadNumber(100, 2), "100");
  EXPECT_EQ(PadNumber(7, 0), "7");
  EXPECT_EQ(TextBeforeSection("http://host/a{1-3}.jpg"), "http://host/a");
  EXPECT_EQ(TextAfterSection("http://host/a{1-3}.jpg"), ".jpg");
}

TEST(Sections, ValidityAndExpansionCount) {
  struct Count {
    std::string url;
    std::int64_t count;
    bool valid;
  };
  // The count multiplies end minus start plus one over the sections: {3-1} gives -1, two of them
  // give 1 yet stay invalid, {1-} gives 0, and a URL without sections counts 1 but is not valid.
  const Count cases[] = {
      {"http://host/a.jpg", 1, false},
      {"http://host/a{1-3}.jpg", 3, true},
      {"http://host/f{3-1}.zip", -1, false},
      {"http://host/f{3-1}{3-1}.zip", 1, false},
      {"http://host/f{1-}.zip", 0, false},
      {"http://host/{0-99}{0-99}", 10000, true},
      {"http://host/{0-65535}{0-65535}", std::int64_t{1} << 32, true},
      {"http://host/x{1-2{3-4}}.jpg", 4, true},
      {"{-2147483647-2147483647}", std::int64_t{1} << 31, true},  // empty start text reads 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExpansionCount(c.url), c.count) << c.url;
    EXPECT_EQ(SectionsValid(c.url), c.valid) << c.url;
  }

  // Forty sections of 65536 numbers each: saturates instead of wrapping.
  std::string many = "http://host/";
  // Forty factors of 65536 make 2 to the 640th, far past the int64 range.
  for (int i = 0; i < 40; ++i) many += "{0-65535}";
  EXPECT_EQ(ExpansionCount(many), std::numeric_limits<std::int64_t>::max());
  // A reversed section's factor of -1 turns the saturated product to the smallest value, and a
  // zero factor still gives 0.
  EXPECT_EQ(ExpansionCount(many + "{3-1}"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(ExpansionCount(many + "{1-}"), 0);
}

TEST(Sections, ExpansionOrderAndPadding) {
  EXPECT_EQ(ExpandUrlSections("http://host/a{1-3}.jpg"),
            (Urls{"http://host/a1.jpg", "http://host/a2.jpg", "http://host/a3.jpg"}));
  EXPECT_EQ(ExpandUrlSections("http://host/p{08-11}.gif"),
            (Urls{"http://host/p08.gif", "http://host/p09.gif", "http://host/p10.gif", "http://host/p11.gif"}));
  // Letters read as 0, so {a-b} expands to the single value 0.
  EXPECT_EQ(ExpandUrlSections("http://host/{a-b}/x{1-2}.jpg"),
            (Urls{"http://host/0/x1.jpg", "http://host/0/x2.jpg"}));
  // The leftmost section changes slowest: every f value runs for d1 before d2.
  EXPECT_EQ(ExpandUrlSections("http://host/d{1-2}/f{1-3}.zip"),
            (Urls{"http://host/d1/f1.zip", "http://host/d1/f2.zip", "http://host/d1/f3.zip",
                  "http://host/d2/f1.zip", "http://host/d2/f2.zip", "http://host/d2/f3.zip"}));
  // Expansion replaces only "{1-2{3-4}" and leaves the outer brace, so two URLs come out where the
  // count said 4.
  EXPECT_EQ(ExpandUrlSections("http://host/x{1-2{3-4}}.jpg"), (Urls{"http://host/x1}.jpg", "http://host/x2}.jpg"}));

  const Urls padded = ExpandUrlSections("http://host/{001-120}.png");
  ASSERT_EQ(padded.size(), 120u);
  EXPECT_EQ(padded.front(), "http://host/001.png");
  EXPECT_EQ(padded.back(), "http://host/120.png");
  // Width 2 pads 1 to 99, and 100 simply outgrows it.
  const Urls widening = ExpandUrlSections("http://host/{01-100}");
  EXPECT_EQ(widening[98], "http://host/99");
  EXPECT_EQ(widening[99], "http://host/100");
  EXPECT_EQ(ExpandUrlSections("http://host/{1-120}.png")[8], "http://host/9.png");

  // The reversed URL yields nothing, the plain one passes unchanged, and results keep the input
  // order.
  EXPECT_EQ(ExpandFirstSection({"http://host/f{3-1}.zip", "http://host/plain", "http://host/{1-2}"}),
            (Urls{"http://host/plain", "http://host/1", "http://host/2"}));
}

TEST(Sections, OverlappingSectionsOfAHugeUrlStayCheap) {
  // 333,333 overlapping sections, all closed by the one "}" at the end.
  std::string url = "http://h/";
  // Each "{1-" starts at 1 and has an end that reads 0, so every section contributes a factor of
  // 0.
  for (int i = 0; i < 333333; ++i) url += "{1-";
  url += "}";
  EXPECT_EQ(SectionCount(url), 333333);
  EXPECT_EQ(ExpansionCount(url), 0);
  EXPECT_FALSE(SectionsValid(url));
  EXPECT_EQ(TextBeforeSection(url), "http://h/");
  // With a limit the result is optional; here it is present but empty.
  EXPECT_TRUE(ExpandUrlSections(url, 10)->empty()) << "a reversed first section contributes nothing";
}

TEST(Sections, ExpansionNeverOutgrowsItsLimit) {
  // One section whose expansion creates another: the count says 2, the
  // expansion would make 200,000 URLs, and with a huge last number about four billion.
  EXPECT_EQ(ExpansionCount("http://h/{abc{1-2}-99999}"), 2);
  // Going over the limit gives no value at all rather than a cut list.
  EXPECT_FALSE(ExpandUrlSections("http://h/{abc{1-2}-99999}", 5000).has_value());
  EXPECT_FALSE(ExpandUrlSections("http://h/{abc{1-2}-2147483647}", 5000).has_value());
  EXPECT_EQ(ExpandUrlSections("http://h/{abc{1-2}-99999}", 200000)->size(), 200000u);
  // Without a limit the result is a plain list, empty when the built-in ceiling is passed.
  EXPECT_TRUE(ExpandUrlSections("http://h/{abc{1-2}-2147483647}").empty()) << "the built-in ceiling applies";
  // Exactly the limit is allowed; one more is refused.
  EXPECT_EQ(ExpandUrlSections("http://h/{1-5000}", 5000)->size(), 5000u);
  EXPECT_FALSE(ExpandUrlSections("http://h/{1-5001}", 5000).has_value());
}

}  // namespace
