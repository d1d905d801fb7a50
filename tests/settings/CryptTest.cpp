// The encrypted settings format against an independent implementation, the
// password verifier and the shredding of plain files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "TestServers.h"
#include "settings/SettingsCipher.h"

namespace fs = std::filesystem;
using namespace SettingsCipher;

namespace {

using TestServers::ReadFile;

// Each byte becomes two lowercase hex digits, high nibble first, so a password with spaces or
// non-ASCII bytes reaches the reference script's command line as plain letters and digits; the
// byte 0xe4 becomes "e4".
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

// Each test gets its own temporary folder, removed with the fixture, and file() names entries
// inside it.
class CryptTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) { return folder.Path() + "/" + name; }
  // What the independent implementation writes for this plain text.
  std::string Reference(const std::string& password, const std::string& plainPath) {
    // The reference output sits beside the plain file with ".ref" added, so every length and
    // password writes and reads its own output file.
    const std::string out = plainPath + ".ref";
    const std::string command = "/usr/bin/python3 " QUARROW_SOURCE_DIR "/tests/settings/blowfish_reference.py " +
                                Hex(password) + " '" + plainPath + "' '" + out + "'";
    // A nonzero exit fails the test but does not stop it; the comparison that follows then runs
    // against whatever the script left in the output file.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadFile(out);
  }
  TestServers::TempDir folder;
};

TEST_F(CryptTest, ByteForByteWithAnIndependentImplementation) {
  // A fixed seed gives the same random lengths and bytes on every run, so a mismatch can be
  // repeated.
  std::mt19937 random(7);
  // Empty, below, at and just past one 8-byte block, and on and just past multiples of 8192.
  std::vector<std::size_t> lengths = {0, 5, 8, 13, 8192, 8193, 16384, 16391};
  // Four more lengths, each below 30000.
  for (int i = 0; i < 4; ++i) lengths.push_back(random() % 30000);
  // "weak-74432" gives a key that nettle reports as weak; it must still work.
  for (const std::string password : {"secret", "weak-74432", "P\xe4ssw\xf6rd with spaces"}) {
    for (const std::size_t length : lengths) {
      // Random bytes, NULs and high bytes included, so the format must not treat the data as text.
      std::string plain(length, '\0');
      for (char& c : plain) c = static_cast<char>(random());
      const std::string plainPath = file("plain-" + std::to_string(length));
      TestServers::WriteFile(plainPath, plain);
      const std::string encrypted = file("enc-" + std::to_string(length));
      ASSERT_TRUE(EncryptSettingsFile(plainPath, encrypted, password));
      const std::string bytes = ReadFile(encrypted);
      // Always exactly 32 bytes more than the input, for 5 and 13 bytes alike: the data is not
      // padded to a block, and a fixed 32-byte block goes ahead of it.
      EXPECT_EQ(bytes.size(), 32 + length);
      EXPECT_EQ(bytes, Reference(password, plainPath)) << "length " << length << ", password " << password;

      const std::string back = file("dec-" + std::to_string(length));
      ASSERT_TRUE(DecryptSettingsFile(encrypted, back, password));
      EXPECT_EQ(ReadFile(back), plain);
    }
  }
}

TEST_F(CryptTest, WrongPasswordShortFilesAndMissingFiles) {
  TestServers::WriteFile(file("plain"), "[Main]\nTimeOut=30\n");
  ASSERT_TRUE(EncryptSettingsFile(file("plain"), file("enc"), "right-one"));
  // Only the case of one letter differs, and decryption must still refuse.
  EXPECT_FALSE(DecryptSettingsFile(file("enc"), file("out"), "Right-one"));
  // The destination exists, as the mode check below shows, but holds no bytes.
  EXPECT_EQ(ReadFile(file("out")), "") << "nothing decrypted is written";

  // One byte short of the 32-byte check block.
  TestServers::WriteFile(file("short"), std::string(31, 'x'));
  EXPECT_FALSE(DecryptSettingsFile(file("short"), file("out2"), "right-one")) << "no crash, a plain failure";

  EXPECT_FALSE(EncryptSettingsFile(file("missing"), file("never"), "x"));
  EXPECT_FALSE(fs::exists(file("never")));
  // A destination folder that does not exist is not created.
  EXPECT_FALSE(EncryptSettingsFile(file("plain"), folder.Path() + "/no/such/dir/x", "x"));

  // Same text and password: the same file. Another password: another check block.
  ASSERT_TRUE(EncryptSettingsFile(file("plain"), file("enc2"), "right-one"));
  // Encryption is deterministic: the same plain text and password always give identical bytes.
  EXPECT_EQ(ReadFile(file("enc")), ReadFile(file("enc2")));
  ASSERT_TRUE(EncryptSettingsFile(file("plain"), file("enc3"), "other-one"));
  // Only the 32-byte check block is compared.
  EXPECT_NE(ReadFile(file("enc")).substr(0, 32), ReadFile(file("enc3")).substr(0, 32));

  struct stat info {};
  // The "out" written by the refused decryption above.
  ASSERT_EQ(::stat(file("out").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "a destination that may hold plain text is private";
}

TEST_F(CryptTest, PasswordVerifier) {
  const std::string verifier = MakePasswordVerifier("secret");
  EXPECT_EQ(verifier.size(), 44u);
  // For every password tried here, the last 22 of the 44 characters are the same, so only the
  // first 22 depend on the password.
  EXPECT_EQ(verifier.substr(22), std::string(20, '/') + "8=") << "twenty slashes, an 8 and a pad";
  // MD5("secret") = 5ebe2294ecd0e0f08eab7690d2a6ee69
  EXPECT_EQ(verifier.substr(0, 22), "Xr4ilOzQ4PCOq3aQ0qbuaf");
  EXPECT_NE(MakePasswordVerifier("Secret"), verifier);
  // An empty password is accepted and gives a verifier of the same shape.
  EXPECT_EQ(MakePasswordVerifier(""), "1B4D9R0EmoUcfUnC6CvAbq" + std::string(20, '/') + "8=");
}

TEST_F(CryptTest, ShreddingOverwritesThenDeletes) {
  TestServers::WriteFile(file("plain"), std::string(10000, 'p'));
  // Two overwrite passes before the deletion.
  ShredFile(file("plain"), 2);
  EXPECT_FALSE(fs::exists(file("plain")));
  TestServers::WriteFile(file("empty"), "");
  ShredFile(file("empty"), 2);
  EXPECT_FALSE(fs::exists(file("empty")));
  ShredFile(file("missing"), 2);  // only the deletion is attempted

  // The passes really reach the data: a second name for the same file,
  // taken before, sees it overwritten, not merely unlinked.
  TestServers::WriteFile(file("secret"), std::string(10000, 'p'));
  // The hard link shares the file's data, so it still shows what the passes wrote after "secret"
  // is gone.
  fs::create_hard_link(file("secret"), file("witness"));
  ShredFile(file("secret"), 2);
  EXPECT_FALSE(fs::exists(file("secret")));
  const std::string left = TestServers::ReadFile(file("witness"));
  EXPECT_EQ(left.size(), 10000u);
  // The length is kept, so the passes overwrote the data in place rather than truncating it.
  EXPECT_EQ(left.find('p'), std::string::npos) << "not a byte of the plain text is left";
}

}  // namespace
