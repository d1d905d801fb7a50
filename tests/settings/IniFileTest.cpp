// The INI rules that configuration files rely on.
#include <gtest/gtest.h>

#include "TestServers.h"
#include "settings/IniFile.h"
#include "settings/SafeFiles.h"

namespace {

// Every test works on its own "job.hfs" in a fresh temporary folder.
class IniFileTest : public ::testing::Test {
 protected:
  std::string path() { return folder.Path() + "/job.hfs"; }
  TestServers::TempDir folder;
};

TEST_F(IniFileTest, UpdatesInPlaceKeepingWhatItDoesNotWrite) {
  // Mixed CRLF and LF endings, a comment, a blank line and a [URLS] section between two others.
  TestServers::WriteFile(path(), "; hand-written\r\n[Main]\r\nTimeOut=10\r\nMine=keep me\r\n\r\n[URLS]\r\nUrl0=http://old/\r\n[Other]\nx=1\n");
  IniFile ini(path());
  // The existing TimeOut line is found, and the name written is the one passed, "timeout", as the
  // expected text shows.
  ini.WriteInteger("main", "timeout", 30);  // names compare without regard to case
  ini.WriteString("Main", "Referer", "http://ref/");
  // The old [URLS] leaves its place, and the new one is written after every section that was kept.
  ini.ReplaceSection("URLS", {{"Url0", "http://new/a"}, {"Url1", "http://new/b"}});
  // An empty replacement writes no section at all: no [Cookies] appears in the output.
  ini.ReplaceSection("Cookies", {});
  ini.WriteString("FileTypes", "Edit", ".zip");
  ASSERT_TRUE(ini.Save());
  // Every line comes back with CRLF, and each section is followed by a blank line.
  EXPECT_EQ(SafeFiles::ReadWholeFile(path()),
            "; hand-written\r\n[Main]\r\ntimeout=30\r\nMine=keep me\r\nReferer=http://ref/\r\n\r\n[Other]\r\nx=1\r\n\r\n"
            "[URLS]\r\nUrl0=http://new/a\r\nUrl1=http://new/b\r\n\r\n[FileTypes]\r\nEdit=.zip\r\n");
}

TEST_F(IniFileTest, ReadingRules) {
  TestServers::WriteFile(path(),
                         "[Main]\n"
                         "Hex=0x4000\nHexCaps=0X10\nNegative=-5\nText=abc\nEmpty=\nSpaced =  padded  \n"
                         "Quoted=\"in quotes\"\nBool0=0\nBool7=7\nTooBig=99999999999\nLong=" + std::string(3000, 'v') + "\n"
                         "[Cookies]\nCookieField0=a\nCookieValue0=1\nStray=x\n");
  IniFile ini(path());
  // A "0x" prefix in either case is read as hex: 0x4000 is 16384.
  EXPECT_EQ(ini.ReadInteger("Main", "Hex", 1), 16384);
  EXPECT_EQ(ini.ReadInteger("Main", "HexCaps", 1), 16);
  EXPECT_EQ(ini.ReadInteger("Main", "Negative", 1), -5);
  EXPECT_EQ(ini.ReadInteger("Main", "Text", 25), 25) << "a non-number reads as the absent value";
  EXPECT_EQ(ini.ReadInteger("Main", "Empty", 25), 25);
  // A number beyond the integer range falls back to the default like any other non-number.
  EXPECT_EQ(ini.ReadInteger("Main", "TooBig", 25), 25);
  EXPECT_EQ(ini.ReadInteger("Main", "Absent", 25), 25);
  // Spaces around both the name and the value are dropped, so "Spaced " matches "Spaced".
  EXPECT_EQ(ini.ReadString("Main", "Spaced", "?"), "padded");
  // One pair of enclosing quotes is removed.
  EXPECT_EQ(ini.ReadString("Main", "Quoted", "?"), "in quotes");
  EXPECT_EQ(ini.ReadString("Main", "Empty", "?"), "");
  EXPECT_EQ(ini.ReadString("Nowhere", "Text", "?"), "?");
  EXPECT_FALSE(ini.ReadBool("Main", "Bool0", true));
  // Any nonzero integer reads as true, not only 1.
  EXPECT_TRUE(ini.ReadBool("Main", "Bool7", false));
  // A value longer than the limit is cut to exactly kMaxValueLength characters.
  EXPECT_EQ(ini.ReadString("Main", "Long", "").size(), IniFile::kMaxValueLength);
  // Key names come in file order, including a name that follows no pattern.
  EXPECT_EQ(ini.ReadSectionKeys("Cookies"), (std::vector<std::string>{"CookieField0", "CookieValue0", "Stray"}));
}

// A job of 10,000 URLs loads back whole and in order (a list of key names
// cut at 16 KiB once lost everything past about 2,187 of them).
TEST_F(IniFileTest, EveryKeyOfALongSectionIsRead) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (int i = 0; i < 10000; ++i) entries.emplace_back("Url" + std::to_string(i), "http://host/" + std::to_string(i));
  IniFile writer(path());
  writer.ReplaceSection("URLS", entries);
  ASSERT_TRUE(writer.Save());
  const IniFile reader(path());
  ASSERT_EQ(reader.ReadSectionKeys("URLS").size(), 10000u);
  const auto values = reader.ReadSectionValues("URLS");
  ASSERT_EQ(values.size(), 10000u);
  // Both ends of the list and both sides of the old cut at 2187.
  for (int i : {0, 5, 2187, 2188, 9999}) EXPECT_EQ(values[static_cast<std::size_t>(i)], "http://host/" + std::to_string(i));
}

}  // namespace
