// The real program, started and ended the way a desktop session ends it:
// preferences changed in one session are there in the next.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "TestServers.h"
#include "settings/StoredPreferences.h"
#include "settings/UserStore.h"

namespace fs = std::filesystem;

namespace {

class ProgramTest : public ::testing::Test {
 protected:
  std::string storeFile() { return home.Path() + "/config/Mirelight/Quarrow/Quarrow.reg"; }

  // Starts quarrow offscreen, waits until it has shown its window (the
  // first show writes "useragents.txt" when it is missing, after the signal
  // handlers are in place), then ends it with the signal.
  int runAndEnd(int signal) {
    fs::create_directories(home.Path() + "/program");
    fs::remove(home.Path() + "/program/useragents.txt");
    const pid_t program = TestServers::StartProgram(
        {QUARROW_PROGRAM},
        {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_CONFIG_HOME", home.Path() + "/config"},
         {"XDG_RUNTIME_DIR", home.Path()}, {"QUARROW_PROGRAM_DIR", home.Path() + "/program"}},
        "", home.Path() + "/output.txt");
    for (int i = 0; i < 1000 && !fs::exists(home.Path() + "/program/useragents.txt"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(program, signal);
    return TestServers::WaitForExit(program);
  }

  TestServers::TempDir home;
};

TEST_F(ProgramTest, EndingTheSessionSavesThePreferences) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    fs::remove_all(home.Path() + "/config");
    {
      // An earlier version's store: the first two values only. A session
      // that saves nothing leaves it that way.
      UserStore::Key key = UserStore::Key::Open(kPreferencesKey, storeFile());
      key.WriteString("DownloadDir", "/srv/downloads");
      key.WriteBool("DoSections", false);
    }
    EXPECT_EQ(runAndEnd(signal), 0) << "the window closes normally";
    const StoredPreferences saved = ReadStoredPreferences(UserStore::Key::OpenForReading(kPreferencesKey, storeFile()));
    EXPECT_EQ(saved.valuesRead, 31) << "all values are written at the end";
    EXPECT_EQ(saved.downloadDir, "/srv/downloads");
    EXPECT_FALSE(saved.doSections);
    EXPECT_EQ(saved.timeOut, 30) << "the values the store lacked, as the session had them";
  }
}

TEST_F(ProgramTest, AFirstStartLeavesACompleteStore) {
  EXPECT_EQ(runAndEnd(SIGTERM), 0);
  const StoredPreferences saved = ReadStoredPreferences(UserStore::Key::OpenForReading(kPreferencesKey, storeFile()));
  EXPECT_EQ(saved.valuesRead, 31);
  EXPECT_EQ(saved.ifFileAlreadyExists, 1);
  const std::string store = TestServers::ReadFile(storeFile());
  EXPECT_NE(store.find("[HKEY_CURRENT_USER\\Software\\Mirelight\\Quarrow\\Sec]"), std::string::npos)
      << "the password key exists";
  EXPECT_EQ(store.find("\"Sec\"="), std::string::npos) << "and holds no verifier yet";
}

}  // namespace
