// The compact list a run queues its URLs in: texts come back as added,
// duplicates go by the rule of the plain list, and lists join without copies.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/StringFunctions.h"
#include "text/TextList.h"

namespace {

std::vector<std::string> Texts(const TextList& list) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < list.Size(); ++i) texts.emplace_back(list[i]);
  return texts;
}

TEST(TextList, TextsComeBackAsAdded) {
  const std::vector<std::string> texts{"http://a/", "", std::string(3u << 20, 'x'), "HTTP://A/", std::string(1, '\0'),
                                       std::string((1u << 20) - 10, 'y'), "z"};
  TextList list;
  for (const std::string& text : texts) list.Add(text);
  EXPECT_EQ(Texts(list), texts) << "empty, NUL, and texts larger than a block or filling one";
}

TEST(TextList, DuplicatesGoAsThePlainListsDo) {
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    std::vector<std::string> texts;
    const int count = static_cast<int>(random() % 300);
    for (int i = 0; i < count; ++i) {
      std::string text = "http://h/" + std::to_string(random() % 40);
      if (random() % 3 == 0) text[0] = 'H';  // the same URL in other letter case
      texts.push_back(text);
    }
    TextList list;
    for (const std::string& text : texts) list.Add(text);
    std::vector<std::string> expected = texts;
    StringFunctions::RemoveDuplicates(expected);
    EXPECT_EQ(list.RemoveDuplicates(), texts.size() - expected.size());
    EXPECT_EQ(Texts(list), expected);
  }
}

TEST(TextList, SplicedListsKeepTheirOrder) {
  TextList first, second;
  first.Add("one");
  for (int i = 0; i < 1000; ++i) second.Add(std::string(2000, static_cast<char>('a' + i % 26)));
  first.Splice(std::move(second));
  first.Add("last");
  ASSERT_EQ(first.Size(), 1002u);
  EXPECT_TRUE(second.Empty());
  EXPECT_EQ(first[0], "one");
  EXPECT_EQ(first[999], std::string(2000, static_cast<char>('a' + 998 % 26)));
  EXPECT_EQ(first[1001], "last");
}

}  // namespace
