// The per-user store: typed values, keys and subkeys, the file format, and
// the rules that keep its data safe.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "settings/CommaText.h"
#include "settings/SafeFiles.h"
#include "settings/StoredPreferences.h"
#include "settings/UserStore.h"

namespace fs = std::filesystem;
using UserStore::Key;

namespace {

// Each test gets a folder of its own under the system temporary folder, emptied before the test
// and removed after it; the store file lies two folders deeper, and those folders do not exist
// until something creates them.
class UserStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep parallel runs and separate tests out of each other's
    // folders.
    folder = fs::temp_directory_path() / ("quarrow-store-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    file = (folder / "Mirelight" / "Quarrow" / "Quarrow.reg").string();
  }
  void TearDown() override { fs::remove_all(folder); }

  // Opens the main key by default; any other key path is opened in the same store file.
  Key open(const std::string& path = "Software\\Mirelight\\Quarrow") { return Key::Open(path, file); }
  void writeFile(const std::string& text) {
    fs::create_directories(fs::path(file).parent_path());
    // Writes raw bytes so that a test can plant damaged or hand-edited content.
    std::ofstream(file, std::ios::binary) << text;
  }
  // "<missing>" tells an absent file apart from an empty one.
  std::string readFile() { return SafeFiles::ReadWholeFile(file).value_or("<missing>"); }

  fs::path folder;
  std::string file;
};

TEST_F(UserStoreTest, TypedValuesRoundTripInTheExportFormat) {
  {
    Key key = open();
    key.WriteString("Text", "C:\\dir \"quoted\" caf\xc3\xa9");
    key.WriteInteger("TimeOut", 30);
    key.WriteInteger("Negative", -1);
    key.WriteBool("Flag", true);
    // Close reports whether the store was written.
    ASSERT_TRUE(key.Close());
  }
  // REGEDIT4 and a blank line, then the key under HKEY_CURRENT_USER; backslashes and quotes are
  // escaped, UTF-8 bytes stay as they are, integers are eight hex digits, -1 is ffffffff, true is
  // 1, and lines end in LF.
  EXPECT_EQ(readFile(),
            "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Mirelight\\Quarrow]\n"
            "\"Text\"=\"C:\\\\dir \\\"quoted\\\" caf\xc3\xa9\"\n\"TimeOut\"=dword:0000001e\n"
            "\"Negative\"=dword:ffffffff\n\"Flag\"=dword:00000001\n");
  Key key = open();
  EXPECT_EQ(key.ReadString("Text"), "C:\\dir \"quoted\" caf\xc3\xa9");
  EXPECT_EQ(key.ReadInteger("TimeOut"), 30);
  EXPECT_EQ(key.ReadInteger("timeout"), 30) << "names compare without regard to case";
  EXPECT_EQ(key.ReadInteger("Negative"), -1);
  EXPECT_EQ(key.ReadBool("Flag"), true);
  EXPECT_TRUE(key.ValueExists("Flag"));
  EXPECT_FALSE(key.ValueExists("Other"));
}

// Every text comes back as it went in, line breaks and control bytes too: a
// raw line break once ended the value's line, and the value read as absent.
TEST_F(UserStoreTest, EveryTextRoundTrips) {
  // Line breaks, a NUL, control bytes and text that already looks like escapes, each of which
  // could break a line-based format or be misread as an escape.
  const std::string texts[] = {"two\nlines", "cr\rlf\r\n", "tab\there", std::string("nul\0byte", 8), "\x01\x1f\x7f",
                               "back\\slash\\n literal", "\"\\x41\""};
  {
    Key key = open();
    for (std::size_t i = 0; i < std::size(texts); ++i) key.WriteString("T" + std::to_string(i), texts[i]);
    key.WriteInteger("After", 7);
  }
  const std::string written = readFile();
  // REGEDIT4, the blank line and the key line, then one line for each of the seven texts and for
  // "After": eleven LFs in all, so no text adds a raw line break.
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 3 + 8) << "header, key and one line per value: " << written;
  // The second round reads a file rewritten by the first round's write.
  for (int round = 0; round < 2; ++round) {  // and again after a rewrite
    Key key = open();
    for (std::size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(key.ReadString("T" + std::to_string(i)), texts[i]) << i;
    EXPECT_EQ(key.ReadInteger("After"), 7);
    key.WriteInteger("After", 7 + round);
  }
}

// A store that exists but cannot be read is left exactly as it is; the
// session runs on defaults and writes nothing over it.
TEST_F(UserStoreTest, AStoreThatCannotBeReadIsNeverReplaced) {
  fs::create_directories(fs::path(file).parent_path());
  // A symbolic link to /proc/self/mem exists, yet every read of it fails.
  fs::create_symlink("/proc/self/mem", file);  // exists; every read fails, for root too
  {
    Key key = open();
    EXPECT_EQ(key.ReadInteger("TimeOut"), std::nullopt);
    key.WriteInteger("TimeOut", 30);
    // Close returns false because nothing could be written.
    EXPECT_FALSE(key.Close()) << "nothing was written";
  }
  // Deleting a key from that store fails too and leaves the store alone.
  EXPECT_FALSE(UserStore::DeleteKey("Software\\Mirelight", file));
  EXPECT_TRUE(fs::is_symlink(file));
  // The link itself is still in place and points where it did.
  EXPECT_EQ(fs::read_symlink(file), "/proc/self/mem");
}

// A reader (quarrow-batch) leaves even a damaged store where and as it is.
TEST_F(UserStoreTest, AReaderLeavesADamagedStoreAlone) {
  writeFile("not a store\n");
  {
    // Opened only for reading.
    const Key key = Key::OpenForReading("Software\\Mirelight\\Quarrow", file);
    EXPECT_EQ(key.ReadInteger("TimeOut"), std::nullopt);
  }
  EXPECT_EQ(readFile(), "not a store\n");
  // Only the store is in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(file).parent_path()), fs::directory_iterator{}), 1)
      << "nothing kept aside, no lock file";
}

// A store that ends after exactly 25 values (an older program wrote no
// more): the buffer positions, the 24th and 25th, still decide the sizes.
TEST_F(UserStoreTest, AStoreOfExactly25ValuesTakesSizesFromPositions) {
  {
    Key key = open();
    // Default values for everything but these four fields.
    StoredPreferences full;
    full.httpRxBuffer = 999;  // sizes that do not match the positions
    full.httpSendBuffer = 7;
    full.httpRxBufferPos = 2;
    full.httpSendBufferPos = 6;
    WriteStoredPreferences(key, full);
  }
  const std::string text = readFile();
  // The text is cut just before "HTTPUseProxy", leaving the first 25 values.
  writeFile(text.substr(0, text.find("\"HTTPUseProxy\"")));  // the first 25 values, in the reading's order
  const StoredPreferences read = ReadStoredPreferences(Key::OpenForReading("Software\\Mirelight\\Quarrow", file));
  ASSERT_EQ(read.valuesRead, 25);
  // 2048 and 32768 follow from positions 2 and 6, not from the stored 999 and 7.
  EXPECT_EQ(read.httpRxBuffer, 2048);
  EXPECT_EQ(read.httpSendBuffer, 32768);
}

TEST_F(UserStoreTest, AbsentAndWronglyTypedReads) {
  {
    Key key = open();
    key.WriteString("Text", "30");
    key.WriteInteger("Number", 7);
  }
  Key key = open();
  // An absent string is a successful read of empty text, while a string of the wrong type is a
  // failed one.
  EXPECT_EQ(key.ReadString("Absent"), "") << "an absent string reads as empty text";
  EXPECT_EQ(key.ReadInteger("Absent"), std::nullopt) << "an absent integer is a failed read";
  EXPECT_EQ(key.ReadInteger("Text"), std::nullopt) << "a string is not an integer";
  EXPECT_EQ(key.ReadString("Number"), std::nullopt) << "an integer is not a string";
  EXPECT_EQ(key.ReadBool("Text"), std::nullopt);
}

TEST_F(UserStoreTest, KeysSubkeysAndDeletion) {
  // A temporary key: the value is saved when it is destroyed, before the next line opens the next
  // key.
  open().WriteString("A", "1");
  open("Software\\Mirelight\\Quarrow\\Sec").WriteString("Sec", "v");
  open("Software\\Other").WriteString("B", "2");
  {
    // Opening alone writes the key's header line, even with no values.
    Key created = open("Software\\Empty");  // opening creates the key
  }
  EXPECT_NE(readFile().find("[HKEY_CURRENT_USER\\Software\\Empty]"), std::string::npos);
  EXPECT_TRUE(open("Software\\Mirelight\\Quarrow\\Sec").ValueExists("Sec"));

  // Deleting a key also removes its subkeys and leaves sibling keys as they are.
  ASSERT_TRUE(UserStore::DeleteKey("Software\\Mirelight\\Quarrow", file));
  EXPECT_FALSE(open().ValueExists("A"));
  EXPECT_FALSE(open("Software\\Mirelight\\Quarrow\\Sec").ValueExists("Sec"));
  EXPECT_EQ(open("Software\\Other").ReadString("B"), "2");
}

TEST_F(UserStoreTest, ValuesWrittenMeanwhileSurviveAClose) {
  // Two keys on the same store are open at once; each close keeps the other's value instead of
  // overwriting it.
  Key first = open();
  Key second = open();
  first.WriteString("FromFirst", "1");
  second.WriteString("FromSecond", "2");
  EXPECT_TRUE(first.Close());
  EXPECT_TRUE(second.Close());
  Key key = open();
  EXPECT_EQ(key.ReadString("FromFirst"), "1");
  EXPECT_EQ(key.ReadString("FromSecond"), "2");
}

TEST_F(UserStoreTest, AnUnreadableFileIsKeptAsideNeverOverwritten) {
  // Text with no header, and a header followed by a NUL and a 0x01 byte (11 bytes in all).
  for (const std::string& damaged : {std::string("not a store\n\"A\"=\"1\"\n"), std::string("REGEDIT4\n\0\x01", 11)}) {
    writeFile(damaged);
    {
      Key key = open();
      EXPECT_FALSE(key.ValueExists("A")) << "reads as on a first start";
      key.WriteString("Fresh", "yes");
    }
    // After the damaged file is set aside, the store works as a new one.
    EXPECT_EQ(open().ReadString("Fresh"), "yes");
  }
  std::vector<std::string> keptAside;
  for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path()))
    if (entry.path().filename().string().find(".unreadable-") != std::string::npos)
      keptAside.push_back(SafeFiles::ReadWholeFile(entry.path().string()).value());
  // Each kept-aside file has ".unreadable-" in its name, and the two damaged files were kept
  // separately.
  ASSERT_EQ(keptAside.size(), 2u) << "each damaged file is kept under its own name";
  // Sorting removes any dependence on directory order; "R" sorts before "n".
  std::sort(keptAside.begin(), keptAside.end());
  EXPECT_EQ(keptAside[0], std::string("REGEDIT4\n\0\x01", 11));
  EXPECT_EQ(keptAside[1], "not a store\n\"A\"=\"1\"\n");
}

TEST_F(UserStoreTest, HandEditedLinesNeverCrashAndAreKept) {
  // A comment, an unknown escape, a dword of more than eight digits, an expandable string, an
  // unclosed name, a garbage line, a value of 1 MiB and a key under another root.
  writeFile(
      "REGEDIT4\r\n\r\n"
      "; a comment\r\n"
      "[HKEY_CURRENT_USER\\Software\\Mirelight\\Quarrow]\r\n"
      "\"Good\"=dword:00000005\r\n"
      "\"BadEscape\"=\"a\\qb\"\r\n"
      "\"Huge\"=dword:123456789abc\r\n"
      "\"Expand\"=hex(2):41,00,00,00\r\n"
      "\"Unclosed=\"x\r\n"
      "garbage line\r\n"
      "\"Text\"=\"" + std::string(1 << 20, 'x') + "\"\r\n"
      "[HKEY_LOCAL_MACHINE\\Elsewhere]\r\n"
      "\"Foreign\"=\"1\"\r\n");
  {
    Key key = open();
    EXPECT_EQ(key.ReadInteger("Good"), 5);
    // More than eight hex digits is a failed read.
    EXPECT_EQ(key.ReadInteger("Huge"), std::nullopt);
    EXPECT_EQ(key.ReadString("BadEscape"), "") << "a line that does not parse is no value";
    // The bytes 41,00,00,00 give the text "A".
    EXPECT_EQ(key.ReadString("Expand"), "A") << "an expandable string is read as the text it holds";
    EXPECT_EQ(key.ReadString("Good"), std::nullopt) << "another type is a failed read";
    // A 1 MiB string is read whole.
    EXPECT_EQ(key.ReadString("Text")->size(), std::size_t{1} << 20);
    // This write makes the store be rewritten with all the lines it could not parse.
    key.WriteInteger("Good", 6);
  }
  const std::string rewritten = readFile();
  // Every line that was not parsed comes back word for word, next to the new value.
  for (const char* kept : {"; a comment", "\"BadEscape\"=\"a\\qb\"", "\"Huge\"=dword:123456789abc",
                           "\"Expand\"=hex(2):41,00,00,00", "garbage line", "[HKEY_LOCAL_MACHINE\\Elsewhere]",
                           "\"Foreign\"=\"1\"", "\"Good\"=dword:00000006"})
    EXPECT_NE(rewritten.find(kept), std::string::npos) << kept;
}

TEST_F(UserStoreTest, WritesLeaveNoTemporaryFilesAndPrivateModes) {
  open().WriteString("A", "1");
  open().WriteString("B", "2");
  int files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path())) {
    ++files;
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
  }
  // Two files only: the store and its lock file, with no temporary files left after two writes.
  EXPECT_EQ(files, 2) << "the store and its lock file";
  // The store is readable and writable by its owner only (0600).
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(CommaText, JoinsAndSplitsLikeTheStoredList) {
  using V = std::vector<std::string>;
  EXPECT_EQ(CommaText::Join({".zip", ".rar"}), ".zip,.rar");
  // Entries with a space, a quote or a comma are quoted, with an inner quote doubled.
  EXPECT_EQ(CommaText::Join({". tar", "a\"b", "c,d"}), "\". tar\",\"a\"\"b\",\"c,d\"");
  EXPECT_EQ(CommaText::Join({}), "");
  // A single empty entry is written as two quotes, so it stays distinct from an empty list.
  EXPECT_EQ(CommaText::Join({""}), "\"\"");

  // Unquoted whitespace separates entries as a comma does, spaces around a comma add no entry, an
  // empty place between or after commas is an empty entry, an unclosed quote takes the rest of the
  // text, and a NUL ends the text.
  const std::pair<std::string, V> splits[] = {
      {".zip,.rar", {".zip", ".rar"}},
      {"\". tar\",\"a\"\"b\",\"c,d\"", {". tar", "a\"b", "c,d"}},
      {"  .a  .b\t\r\n.c , .d ", {".a", ".b", ".c", ".d"}},
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a", ""}},
      {"", {}},
      {"\"\"", {""}},
      {"\"unclosed", {"unclosed"}},
      {std::string("a,b\0,c", 6), {"a", "b"}},
  };
  for (const auto& [text, entries] : splits) EXPECT_EQ(CommaText::Split(text), entries) << text;
}

}  // namespace
