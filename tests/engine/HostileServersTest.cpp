// Servers that lie about the parts they send, and names planted where
// Quarrow writes: what is written is the server's one version, whole or
// kept as a partial file, and nothing outside the download folder or of
// anyone else's is touched. One at a time and four at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>

#include "FakeWindow.h"
#include "TestServers.h"
#include "engine/ActivityLog.h"
#include "engine/BodySink.h"
#include "engine/LocalPaths.h"
#include "engine/TargetWriter.h"
#include "text/TextBasics.h"

namespace fs = std::filesystem;

namespace {

std::string Version(int factor, int offset) {
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += static_cast<char>((i * factor + offset) % 256);
  return bytes;
}

class HostileServersTest : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() { server = new TestServers::ScriptedServer; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void Run(FakeWindow& window, const std::string& path) {
    window.Settings.downloadDirectory = downloads.Path();
    window.Settings.fileExistsAction = 0;
    window.Settings.simultaneousDownloads = GetParam();
    window.AddRows({server->Url(path)});
    window.RunListed();
  }
  // Where the scripted server's files land.
  fs::path Landing(const std::string& path) const {
    const std::string url = server->Url(path);
    const std::string host = url.substr(7, url.find('/', 7) - 7);
    return fs::path(downloads.Path()) / (host.substr(0, host.find(':')) + "_" + host.substr(host.find(':') + 1)) /
           path.substr(1);
  }
  // A partial file as a cut transfer leaves it: bytes, and the validator of their version.
  static void Plant(const fs::path& target, const std::string& bytes, const std::string& validator) {
    TestServers::WriteFile(target.string() + ".part", bytes);
    ASSERT_EQ(::setxattr((target.string() + ".part").c_str(), "user.quarrow.validator", validator.data(),
                         validator.size(), 0),
              0);
  }
  std::string Id(const std::string& name) const { return name + "w" + std::to_string(GetParam()) + ".bin"; }

  static TestServers::ScriptedServer* server;
  TestServers::TempDir downloads, outside;
};
TestServers::ScriptedServer* HostileServersTest::server = nullptr;

INSTANTIATE_TEST_SUITE_P(OneAndFourAtOnce, HostileServersTest, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return "N" + std::to_string(info.param); });

TEST_P(HostileServersTest, PartsThatDoNotContinueTheFile) {
  const std::string v1 = Version(3, 1), v2 = Version(5, 2);
  struct Case {
    const char* mode;
    FileOutcome outcome;
    std::string landed;      // the target's bytes; empty: no target
    std::size_t kept;        // the partial file's size afterwards; 0: none
    std::size_t requests;
  };
  const Case cases[] = {
      // A 206 that ends before the resource does is a cut transfer, never a whole file.
      {"short", FileOutcome::Partial, "", 6000, 1},
      // One that claims the rest and ends early, with no length to tell: cut too.
      {"shortclose", FileOutcome::Partial, "", 5100, 1},
      // A server that ignores If-Range: its part of another version is refused, the file starts over.
      {"changed", FileOutcome::Arrived, v2, 0, 2},
      // A part with no validator to match the partial file's: the same.
      {"novalidator", FileOutcome::Arrived, v1, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string path = std::string("/lying/") + c.mode + "/" + Id("f");
    const fs::path target = Landing(path);
    Plant(target, v1.substr(0, 5000), "\"v1\"");
    FakeWindow window;
    Run(window, path);
    ASSERT_EQ(window.Results.size(), 1u);
    EXPECT_EQ(window.Results[0].outcome, c.outcome) << window.Results[0].reason;
    EXPECT_TRUE((fs::exists(target) ? TestServers::ReadFile(target.string()) : std::string()) == c.landed)
        << "never two versions spliced, never a short file taken for whole";
    const fs::path partial = target.string() + ".part";
    EXPECT_EQ(fs::exists(partial) ? fs::file_size(partial) : 0u, c.kept);
    if (c.kept) EXPECT_TRUE(TestServers::ReadFile(partial.string()) == v1.substr(0, c.kept));
    EXPECT_EQ(server->Requests("GET " + path + "|").size(), c.requests);
  }
}

// Links planted at the names Quarrow writes are never written through, and a
// ".part" that is not Quarrow's is never replaced.
TEST_P(HostileServersTest, PlantedNamesAreLeftAlone) {
  const std::string v1 = Version(3, 1);
  // A ".part" that links to a file outside, which carries the right mark.
  const std::string path = "/lying/short/" + Id("linked");
  const fs::path target = Landing(path);
  const fs::path victim = fs::path(outside.Path()) / "victim.bin";
  TestServers::WriteFile(victim.string(), v1.substr(0, 5000));
  ASSERT_EQ(::setxattr(victim.c_str(), "user.quarrow.validator", "\"v1\"", 4, 0), 0);
  fs::create_directories(target.parent_path());
  fs::create_symlink(victim, target.string() + ".part");
  FakeWindow linked;
  Run(linked, path);
  ASSERT_EQ(linked.Results.size(), 1u);
  EXPECT_EQ(linked.Results[0].outcome, FileOutcome::Arrived) << linked.Results[0].reason;
  EXPECT_TRUE(TestServers::ReadFile(target.string()) == v1) << "fetched whole, not continued through the link";
  EXPECT_TRUE(TestServers::ReadFile(victim.string()) == v1.substr(0, 5000)) << "the file outside is untouched";
  EXPECT_TRUE(fs::is_symlink(target.string() + ".part")) << "and the link stays as it was";

  // A link at the target's own name: neither written through nor replaced.
  const std::string atTarget = "/lying/honest/" + Id("target-link");
  const fs::path linkedTarget = Landing(atTarget);
  fs::create_directories(linkedTarget.parent_path());
  fs::create_symlink(victim, linkedTarget);
  FakeWindow overwriting;
  Run(overwriting, atTarget);
  ASSERT_EQ(overwriting.Results.size(), 1u);
  EXPECT_EQ(overwriting.Results[0].reason, "not requested: a symbolic link of that name is in the way");
  EXPECT_TRUE(fs::is_symlink(linkedTarget));
  EXPECT_TRUE(TestServers::ReadFile(victim.string()) == v1.substr(0, 5000));

  // A user's own "<name>.part" survives a cut transfer of <name>.
  const std::string cut = "/reset/" + Id("users");
  const fs::path cutTarget = Landing(cut);
  TestServers::WriteFile(cutTarget.string() + ".part", "the user's own file");
  FakeWindow cutting;
  Run(cutting, cut);
  ASSERT_EQ(cutting.Results.size(), 1u);
  EXPECT_NE(cutting.Results[0].outcome, FileOutcome::Arrived);
  EXPECT_EQ(TestServers::ReadFile(cutTarget.string() + ".part"), "the user's own file");
  EXPECT_EQ(cutting.LinesStartingWith("****" + cutTarget.string() + ".part is not Quarrow's").size(), 1u);

  // Every temporary name this process would try is taken: the message names
  // the folder, and what is in the way stays.
  const std::string crowded = "/lying/short/" + Id("crowded");
  const fs::path crowdedTarget = Landing(crowded);
  // The names to come follow the one a writer takes now.
  int next = 0;
  {
    TargetWriter probe;
    std::string error;
    ASSERT_TRUE(probe.Open((crowdedTarget.parent_path() / "probe").string(), false, false, error)) << error;
    for (const auto& entry : fs::directory_iterator(crowdedTarget.parent_path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(".probe:quarrow-", 0) == 0) next = std::stoi(name.substr(name.rfind('-') + 1)) + 1;
    }
  }
  ASSERT_GT(next, 0);
  const std::string stem = crowdedTarget.parent_path().string() + "/." + crowdedTarget.filename().string() +
                           ":quarrow-" + std::to_string(::getpid()) + "-";
  // Folders: no leftover file a sweep would take, and nothing a temporary file could be.
  for (int n = next; n < next + 200; ++n) fs::create_directory(stem + std::to_string(n));
  FakeWindow crowding;
  Run(crowding, crowded);
  ASSERT_EQ(crowding.Results.size(), 1u);
  EXPECT_EQ(crowding.Results[0].reason,
            "not requested: no free name for a temporary file in " + crowdedTarget.parent_path().string());
  for (int n = next; n < next + 200; ++n) EXPECT_TRUE(fs::exists(stem + std::to_string(n))) << n;
}

// What a run killed midway left (its hidden temporary files) is taken over
// as a partial file when it can be continued, and removed when not; what a
// live process, or anybody else, holds stays.
TEST_P(HostileServersTest, LeftoversOfAnEndedRun) {
  const std::string v1 = Version(3, 1);
  const std::string path = "/lying/honest/" + Id("left");
  const fs::path target = Landing(path);
  const fs::path folder = target.parent_path();
  fs::create_directories(folder);
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const auto leftover = [&](const std::string& name, long pid) {
    return folder / ("." + name + ":quarrow-" + std::to_string(pid) + "-7");
  };
  // Continued: it holds the first 5,000 bytes and their validator.
  const fs::path continued = leftover(target.filename().string(), ended);
  TestServers::WriteFile(continued.string(), v1.substr(0, 5000));
  ASSERT_EQ(::setxattr(continued.c_str(), "user.quarrow.validator", "\"v1\"", 4, 0), 0);
  // Removed: no validator to continue it by.
  const fs::path unmarked = leftover("other.bin", ended);
  TestServers::WriteFile(unmarked.string(), "bytes of nothing to continue");
  // Removed too: one of this process's own id that nobody holds (an ended process's id used again).
  const fs::path ownId = leftover("own.bin", ::getpid());
  TestServers::WriteFile(ownId.string(), "an ended process had this id");
  // Left alone: a live process's, one whose lock somebody holds, and a link to a file outside.
  const fs::path live = leftover("live.bin", 1);
  TestServers::WriteFile(live.string(), "still being written");
  const fs::path locked = leftover("locked.bin", ended);
  TestServers::WriteFile(locked.string(), "locked");
  const int lock = ::open(locked.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  const fs::path victim = fs::path(outside.Path()) / "victim.bin";
  TestServers::WriteFile(victim.string(), "outside");
  fs::create_symlink(victim, leftover("linked.bin", ended));

  FakeWindow window;
  Run(window, path);
  ::close(lock);
  ASSERT_EQ(window.Results.size(), 1u);
  EXPECT_EQ(window.Results[0].outcome, FileOutcome::Arrived) << window.Results[0].reason;
  EXPECT_TRUE(TestServers::ReadFile(target.string()) == v1);
  EXPECT_EQ(server->Requests("GET " + path + "|range=bytes=5000-|ifrange=\"v1\"").size(), 1u) << "continued, not fetched again";
  EXPECT_EQ(window.LinesStartingWith("Partial file " + target.string() + ".part taken over").size(), 1u);
  EXPECT_EQ(window.LinesStartingWith("Removed " + unmarked.string()).size(), 1u);
  EXPECT_FALSE(fs::exists(unmarked));
  EXPECT_FALSE(fs::exists(ownId));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(locked));
  EXPECT_TRUE(fs::is_symlink(leftover("linked.bin", ended)));
  EXPECT_EQ(TestServers::ReadFile(victim.string()), "outside");
}

// Two processes never write one partial file: the second leaves it as it is.
TEST_P(HostileServersTest, APartialFileInUseIsLeftAlone) {
  const std::string v1 = Version(3, 1);
  const std::string path = "/lying/honest/" + Id("busy");
  const fs::path target = Landing(path);
  Plant(target, v1.substr(0, 5000), "\"v1\"");
  const int lock = ::open((target.string() + ".part").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);  // as another process writing it holds it
  FakeWindow window;
  Run(window, path);
  ::close(lock);
  ASSERT_EQ(window.Results.size(), 1u);
  EXPECT_EQ(window.Results[0].outcome, FileOutcome::Failed);
  EXPECT_EQ(window.Results[0].reason, "not requested: another process is writing " + target.string() + ".part");
  EXPECT_TRUE(TestServers::ReadFile(target.string() + ".part") == v1.substr(0, 5000));
  EXPECT_TRUE(server->Requests("GET " + path + "|").empty());

  // A whole download of the same file (over an existing copy) leaves that partial file to its writer.
  TestServers::WriteFile(target.string(), "an earlier copy");
  const int stillLocked = ::open((target.string() + ".part").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(stillLocked, LOCK_EX), 0);
  FakeWindow overwriting;
  Run(overwriting, path);
  ::close(stillLocked);
  ASSERT_EQ(overwriting.Results.size(), 1u);
  EXPECT_EQ(overwriting.Results[0].outcome, FileOutcome::Arrived) << overwriting.Results[0].reason;
  EXPECT_TRUE(TestServers::ReadFile(target.string()) == v1);
  EXPECT_TRUE(fs::exists(target.string() + ".part")) << "another process's partial file is not removed";
}

// A sidecar counts only where the filesystem keeps no attributes, and only
// for the file it names: one planted beside a user's ".part" makes it no file of ours.
TEST_P(HostileServersTest, ASidecarBesideSomebodyElsesPartialFile) {
  const std::string path = "/reset/" + Id("sidecar");
  const fs::path target = Landing(path);
  fs::create_directories(target.parent_path());
  TestServers::WriteFile(target.string() + ".part", "a browser's own partial file");
  TestServers::WriteFile(TargetWriter::SidecarName(target.string() + ".part"), "\"v1\"");
  FakeWindow window;
  Run(window, path);
  ASSERT_EQ(window.Results.size(), 1u);
  EXPECT_EQ(TestServers::ReadFile(target.string() + ".part"), "a browser's own partial file");
  EXPECT_TRUE(server->Requests("GET " + path + "|range=-").size() == 1u) << "fetched from the start, not continued";
}

// Where the filesystem keeps no extended attributes, a cut file is still
// kept as ours, continued by the next run, and leaves nothing behind.
TEST_P(HostileServersTest, ResumesWhereNoAttributesAreKept) {
  const std::string path = "/reset/" + Id("ramfs");
  const fs::path target = Landing(path);
  TestServers::Mount noAttributes(target.parent_path().string(), "ramfs");
  if (!noAttributes.Mounted()) GTEST_SKIP() << "mounting a ramfs needs root";
  ASSERT_NE(::setxattr(target.parent_path().c_str(), "user.probe", "1", 1, 0), 0) << "a filesystem without attributes";
  FakeWindow cut;
  Run(cut, path);
  ASSERT_EQ(cut.Results.size(), 1u);
  EXPECT_EQ(cut.Results[0].outcome, FileOutcome::Partial) << cut.Results[0].reason;
  FakeWindow resumed;
  Run(resumed, path);
  ASSERT_EQ(resumed.Results.size(), 1u);
  EXPECT_EQ(resumed.Results[0].outcome, FileOutcome::Arrived) << resumed.Results[0].reason;
  EXPECT_EQ(fs::file_size(target), 100000u);
  EXPECT_EQ(server->Requests("GET " + path + "|range=bytes=40000-|ifrange=\"v1\"").size(), 1u);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(target.parent_path())) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{target.filename().string()}) << "no partial file, sidecar or temporary file";
}

// A full disk says so in the system's words, and leaves no empty partial file.
TEST_P(HostileServersTest, AFullDiskSaysSo) {
  const std::string path = "/lying/changed/" + Id("full");
  const fs::path folder = Landing(path).parent_path();
  TestServers::Mount disk(folder.string(), "tmpfs", "size=16k");
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  TestServers::WriteFile((folder / "filler").string(), std::string(16384, 'x'));
  FakeWindow window;
  Run(window, path);
  ASSERT_EQ(window.Results.size(), 1u);
  EXPECT_EQ(window.Results[0].outcome, FileOutcome::Failed);
  EXPECT_EQ(window.Results[0].reason, "the file could not be written: No space left on device");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"filler"}) << "no partial file of 0 bytes, no temporary file";
}

// A sink whose last flush fails says so, with the system's reason: the
// transfer fails with "the file could not be written: ..." (the full disk above).
TEST(FileSink, AFinalFlushThatFailsSaysWhy) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  FileSink sink(full);
  EXPECT_TRUE(sink.Write("held in the buffer", 18)) << "nothing is written yet";
  EXPECT_FALSE(sink.Finish());
  EXPECT_EQ(sink.WriteError(), ENOSPC);
  ::close(full);
}

// One rule for a URL's user information: the login sent, the masking and
// the local name all read the same text, dots, "@", ":" and escapes included.
TEST(UserInformation, OneRuleForLoginsMaskingAndNames) {
  struct Case {
    const char* url;
    const char* user;
    const char* password;
    const char* masked;
    const char* local;
  };
  const Case cases[] = {
      {"http://john.doe:s3cr.et@host/f.zip", "john.doe", "s3cr.et", "http://john.doe:****@host/f.zip", "host/f.zip"},
      {"http://a:p%40ss%3Aw@host.example/f.zip", "a", "p@ss:w", "http://a:****@host.example/f.zip", "host.example/f.zip"},
      {"http://u:pa:ss@host/f", "u", "pa:ss", "http://u:****@host/f", "host/f"},
      {"http://user:p@ss@host/f", "user", "p@ss", "http://user:****@host/f", "host/f"},
      {"https://first.last:x.y@h.example:8443/", "first.last", "x.y", "https://first.last:****@h.example:8443/",
       "h.example_8443/"},
      {"http://secret.word@host/f", "", "secret.word", "http://****@host/f", "host/f"},
      {"http://host/path@with.at/f", "", "", "http://host/path@with.at/f", "host/path@with.at/f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(LocalPaths::UserNameOf(c.url), c.user);
    EXPECT_EQ(LocalPaths::PasswordOf(c.url), c.password);
    EXPECT_EQ(LocalPaths::MaskPassword(c.url), c.masked);
    EXPECT_EQ(LocalPaths::RelativePathFor(c.url), c.local);
    if (*c.password) EXPECT_EQ(LocalPaths::MaskPassword(c.url).find(c.password), std::string::npos);
  }
}

// A dotted login is sent, and shows nowhere: not in the log, not in a folder's name.
TEST(UserInformation, ADottedLoginIsSentAndNeverShown) {
  TestServers::Nginx web;
  TestServers::TempDir downloads;
  FakeWindow window;
  window.Settings.downloadDirectory = downloads.Path();
  window.Settings.fileExistsAction = 0;
  const std::string url = "http://john.doe:s3cr.et%40x@127.0.0.1:" + std::to_string(web.Port()) + "/auth/secret.txt";
  window.AddRows({url});
  window.RunListed();
  ASSERT_EQ(window.Results.size(), 1u);
  EXPECT_EQ(window.Results[0].outcome, FileOutcome::Arrived) << window.Results[0].status << " " << window.Results[0].reason;
  for (const std::string& line : window.Log) EXPECT_EQ(line.find("s3cr"), std::string::npos) << line;
  for (const auto& entry : fs::recursive_directory_iterator(downloads.Path()))
    EXPECT_EQ(entry.path().string().find("s3cr"), std::string::npos) << entry.path();
}

TEST(Visible, ControlsAndDirectionOverridesAreShownNotObeyed) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain text, é and 名前", "plain text, é and 名前"},
      {"bell\x07 escape\x1b[2J del\x7f", "bell\\x07 escape\\x1b[2J del\\x7f"},
      {"csi \xc2\x9b" "31m osc \xc2\x9d" "0;title\x07", "csi \\x9b31m osc \\x9d0;title\\x07"},
      {"lone \x9b byte", "lone \\x9b byte"},
      {"name\xe2\x80\xaegpj.exe", "name\\u202egpj.exe"},
      {"isolate \xe2\x81\xa6x\xe2\x81\xa9", "isolate \\u2066x\\u2069"},
      {"bad \xff\xfe and overlong \xc0\xaf", "bad \\xff\\xfe and overlong \\xc0\\xaf"},
  };
  for (const auto& [raw, shown] : cases) EXPECT_EQ(TextBasics::Visible(raw), shown);

  TestServers::TempDir folder;
  ActivityLog log;
  ASSERT_TRUE(log.Create(folder.Path() + "/log.txt"));
  log.Append("Getting http://host/\xc2\x9b" "2J\xe2\x80\xae and enough text to be kept as a log");
  log.Close();
  EXPECT_EQ(TestServers::ReadFile(folder.Path() + "/log.txt"), "Getting http://host/\\x9b2J\\u202e and enough text to be kept as a log\r\n");
}

}  // namespace
