// Several files at once against nginx: the order they finish in, Stop and
// Skip with transfers in flight, failures among successes, a question while
// others run, the throttle over the sum, and connections reused per host.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "FakeWindow.h"
#include "TestServers.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Measures elapsed time on the steady clock, as in the other timing tests.
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// One plain-http nginx serves the whole suite. Each test gets a fresh directory and a window set
// to four downloads at once.
class SimultaneousDownloadsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    web = new TestServers::Nginx;
    const std::string www = web->DocumentRoot();
    for (int i = 1; i <= 12; ++i) {
      char name[32];
      // %02d gives names from s01.bin to s12.bin, and each file holds 4096 copies of a single
      // letter.
      std::snprintf(name, sizeof name, "/series/s%02d.bin", i);
      TestServers::WriteFile(www + name, std::string(4096, static_cast<char>('a' + i)));
    }
    // 400 KB through /paced/ (400 KB/s): about a second.
    TestServers::WriteFile(www + "/files/second.bin", std::string(400 * 1024, 'p'));
    for (int i = 1; i <= 4; ++i)
      TestServers::WriteFile(www + "/files/q" + std::to_string(i) + ".bin", std::string(64 * 1024, static_cast<char>('0' + i)));
  }
  static void TearDownTestSuite() {
    delete web;
    web = nullptr;
  }

  // Starting with fileExistsAction 0 and four at once, a test only changes what it needs.
  void SetUp() override {
    dir = fs::path(downloads.Path());
    window.Settings.downloadDirectory = dir.string();
    window.Settings.fileExistsAction = 0;
    window.Settings.simultaneousDownloads = 4;
  }
  std::string url(const std::string& path) const { return web->Url(path); }
  fs::path hostDir() const { return dir / ("127.0.0.1_" + std::to_string(web->Port())); }
  std::string Served(const std::string& path) const { return TestServers::ReadFile(web->DocumentRoot() + path); }
  std::string Landed(const std::string& path) const { return TestServers::ReadFile((hostDir() / path).string()); }
  std::vector<std::string> Logged(const std::string& marker) const { return web->LoggedLines(marker); }

  static TestServers::Nginx* web;
  TestServers::TempDir downloads;
  fs::path dir;
  FakeWindow window;
};
TestServers::Nginx* SimultaneousDownloadsTest::web = nullptr;

TEST_F(SimultaneousDownloadsTest, FastFilesPassASlowOneAndAllLandWholeOverFourConnections) {
  window.AddRows({url("/paced/second.bin?slow"), url("/series/s{01-12}.bin?fast")});
  window.RunListed();
  ASSERT_EQ(window.Results.size(), 13u);
  // Results are recorded in the order files finish, so the slow file started first must come last.
  EXPECT_EQ(window.Results.back().url, url("/paced/second.bin?slow")) << "the slow file, started first, ends last";
  for (const FileResult& result : window.Results) EXPECT_EQ(result.outcome, FileOutcome::Arrived) << result.url;
  EXPECT_EQ(Landed("paced/second.bin_slow"), Served("/files/second.bin"));
  EXPECT_EQ(Landed("series/s07.bin_fast"), Served("/series/s07.bin"));
  EXPECT_EQ(window.Labels[RunLabel::Status], "Done");
  EXPECT_EQ(window.Labels[RunLabel::Count], "13/13");
  EXPECT_EQ(window.LinesStartingWith("Getting ").size(), 13u);
  EXPECT_TRUE(std::any_of(window.StatusShown.begin(), window.StatusShown.end(), [](const std::string& text) {
    return text.rfind("Downloading 4 at once: second.bin?slow, s", 0) == 0;
  })) << "the status line names the transfers in flight";
  ASSERT_FALSE(window.Progress.empty());
  // The run's total is 409600 + 12·4096 = 458752 bytes, and the final progress must show all of it
  // arrived.
  const std::int64_t total = 400 * 1024 + 12 * 4096;
  EXPECT_EQ(window.Progress.back(), std::make_pair(total, total)) << "the run's bytes, not one file's";
  // The peak number of transfers in flight reaches the setting of 4 and never goes above it.
  EXPECT_EQ(window.MostInFlight, 4);

  // Up to four connections for the host, each reused for several files.
  const std::vector<std::string> lines = Logged("?fast HTTP/1.1");
  ASSERT_EQ(lines.size(), 12u);
  std::set<std::string> connections;
  // Collects the distinct "|conn=" fields. At most four, and fewer than twelve, shows that
  // connections were both limited and reused.
  for (const std::string& line : lines)
    connections.insert(line.substr(line.find("|conn="), line.find("|reqs=") - line.find("|conn=")));
  EXPECT_LE(connections.size(), 4u);
  EXPECT_LT(connections.size(), 12u) << "connections are reused";
}

TEST_F(SimultaneousDownloadsTest, FailuresAmongSuccessesAreEachReported) {
  // Nothing listens on a free port, so that row fails with no HTTP status (-1).
  const int closedPort = TestServers::FreePort();
  window.AddRows({url("/series/s{01-03}.bin?mixed"), url("/status/404"),
                  "http://127.0.0.1:" + std::to_string(closedPort) + "/refused.bin", url("/series/s04.bin?mixed")});
  window.RunListed();
  ASSERT_EQ(window.Results.size(), 6u);
  int arrived = 0;
  for (const FileResult& result : window.Results) {
    if (result.outcome == FileOutcome::Arrived) ++arrived;
    if (result.url == url("/status/404")) EXPECT_EQ(result.reason, "HTTP status 404");
    if (result.url.find("refused") != std::string::npos) EXPECT_EQ(result.status, -1);
  }
  EXPECT_EQ(arrived, 4);
  EXPECT_EQ(window.LinesStartingWith("****Failed -> 404").size(), 1u);
  EXPECT_EQ(window.LinesStartingWith("****Failed -> -1").size(), 1u);
  EXPECT_EQ(window.Labels[RunLabel::Status], "Done, 2 failed");
  // Row images are counted per row, not per file. The 404 row gets image 2, while the row of three
  // files that all arrived gets image 1.
  EXPECT_EQ(window.Rows[1].image, 2) << "the 404 row";
  EXPECT_EQ(window.Rows[0].image, 1);
  // The body of the 404 response must not be saved as a file.
  EXPECT_FALSE(fs::exists(hostDir() / "status/404.txt")) << "an error page never lands";
}

TEST_F(SimultaneousDownloadsTest, SkipEndsEveryTransferInFlightAndTheRunGoesOn) {
  // Four paced files of about 8 s each fill every slot, and two small files wait behind them.
  window.AddRows({url("/paced/big.bin?skip{1-4}"), url("/series/s{01-02}.bin?after-skip")});
  const auto start = Clock::now();
  bool skipped = false;
  // Sets Skip once, after half a second. One Skip cuts all four transfers in flight, then the run
  // goes on with the two small files.
  window.OnPump = [&] {
    if (!skipped && SecondsSince(start) > 0.5) {
      skipped = true;
      window.Run.SkipRequested = true;
    }
  };
  window.RunListed();
  ASSERT_EQ(window.Results.size(), 6u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(window.Results[i].outcome, FileOutcome::Skipped) << i << ": the user's Skip is no failure";
    // Each cut file keeps its partial data on disk, and a "Partial file kept" line is logged for
    // each.
    EXPECT_TRUE(fs::exists(window.Results[i].path)) << window.Results[i].path;
  }
  EXPECT_EQ(window.Results[4].outcome, FileOutcome::Arrived);
  EXPECT_EQ(window.Results[5].outcome, FileOutcome::Arrived);
  EXPECT_EQ(window.LinesStartingWith("Partial file kept: ").size(), 4u);
  EXPECT_EQ(window.Labels[RunLabel::Status], "Done, 4 skipped");
  EXPECT_EQ(window.Rows[0].image, 2) << "its files are not on disk: no verified tick";
  EXPECT_EQ(window.Rows[1].image, 1);
  ASSERT_EQ(window.Summaries.size(), 1u);
  EXPECT_EQ(window.Summaries[0].skipped, 4);
  EXPECT_EQ(window.Summaries[0].Failures(), 0);
  ASSERT_FALSE(window.Progress.empty());
  // The total still counts the bytes of the cut files that never came, so the received count stays
  // below it.
  EXPECT_LT(window.Progress.back().first, window.Progress.back().second) << "the cut files' bytes that never came show";
  EXPECT_LT(SecondsSince(start), 5.0) << "a paced file takes 8 s: the Skip cut them";
}

TEST_F(SimultaneousDownloadsTest, StopEndsThemAllAndStartsNoMore) {
  window.AddRows({url("/paced/big.bin?stop{1-4}"), url("/series/s{01-08}.bin?after-stop")});
  const auto start = Clock::now();
  // Stop is set on every pump after half a second. Setting it again is harmless once the run is
  // stopping.
  window.OnPump = [&] {
    if (SecondsSince(start) > 0.5) window.Run.StopRequested = true;
  };
  window.RunListed();
  // Only the four transfers in flight are recorded, as Partial. The count "0/12" is out of the
  // twelve expanded files.
  ASSERT_EQ(window.Results.size(), 4u) << "the files after the Stop were never started";
  for (const FileResult& result : window.Results) EXPECT_EQ(result.outcome, FileOutcome::Partial);
  EXPECT_EQ(window.Labels[RunLabel::Status], "Stopped");
  EXPECT_EQ(window.Labels[RunLabel::Count], "0/12") << "no file was done";
  EXPECT_EQ(window.LinesStartingWith("Getting ").size(), 4u);
  // The series files were never started, so their directory was never created.
  EXPECT_FALSE(fs::exists(hostDir() / "series"));
  ASSERT_EQ(window.Summaries.size(), 1u);
  EXPECT_TRUE(window.Summaries[0].stopped);
}

TEST_F(SimultaneousDownloadsTest, OneFileNamedTwiceIsWrittenByOneTransferAtATime) {
  window.Settings.fileExistsAction = 2;  // skip a file that exists
  // The same URL appears twice. The second copy waits for the first to finish, then meets the
  // skip-if-exists rule and fetches nothing.
  window.AddRows({url("/paced/second.bin?twice"), url("/paced/second.bin?twice"), url("/series/s01.bin?twice")});
  window.RunListed();
  ASSERT_EQ(window.Results.size(), 3u);
  std::vector<FileOutcome> outcomes;
  for (const FileResult& result : window.Results)
    if (result.url == url("/paced/second.bin?twice")) outcomes.push_back(result.outcome);
  EXPECT_EQ(outcomes, (std::vector<FileOutcome>{FileOutcome::Arrived, FileOutcome::Skipped}))
      << "the second waits for the first and then meets the file-exists rule";
  EXPECT_EQ(Landed("paced/second.bin_twice"), Served("/files/second.bin"));
  // Only one GET for the duplicated URL reaches the server.
  EXPECT_EQ(Logged("GET /paced/second.bin?twice ").size(), 1u);
}

// Every transfer to a guarded server meets the 401; one question answers them all.
TEST_F(SimultaneousDownloadsTest, OneLoginQuestionForAllTransfersToAServer) {
  struct Answering : FakeWindow {
    int asked = 0;
    // Supplies the server's login on every request and counts the questions. One question for four
    // transfers shows the answer was shared.
    bool OnAuthorization(const AuthRequest&, std::string& user, std::string& password) override {
      ++asked;
      user = TestServers::Nginx::kUser;
      password = TestServers::Nginx::kPassword;
      return true;
    }
  } answering;
  answering.Settings = window.Settings;
  answering.AddRows({url("/auth/secret.txt?{1-4}")});
  answering.RunListed();
  EXPECT_EQ(answering.asked, 1);
  ASSERT_EQ(answering.Results.size(), 4u);
  for (const FileResult& result : answering.Results) EXPECT_EQ(result.outcome, FileOutcome::Arrived) << result.reason;
}

// A question (the file exists) holds new starts; the transfers already
// running go on and land whole.
TEST_F(SimultaneousDownloadsTest, AQuestionWhileOthersRun) {
  // Pre-writes an old copy so that the third file raises the file-exists question, since
  // fileExistsAction 1 asks.
  TestServers::WriteFile((hostDir() / "series/s03.bin_ask").string(), "old");
  window.Settings.fileExistsAction = 1;
  window.Client.Settings().readTimeoutMs = 400;
  struct Asking : FakeWindow {
    std::size_t gettingWhenAsked = 0;
    // Records how many transfers had started when asked. It then holds for 0.7 s, longer than the
    // 400 ms read time-out, keeping the running transfers moving meanwhile.
    FileExistsAnswer FileExistsPrompt(const std::string& path) override {
      gettingWhenAsked = LinesStartingWith("Getting ").size();
      // The user reads the question while, as in the window, the running transfers are kept moving.
      for (const auto asked = Clock::now(); SecondsSince(asked) < 0.7;) {
        Client.KeepTransfersMoving();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return FakeWindow::FileExistsPrompt(path);
    }
  } asking;
  asking.Settings = window.Settings;
  asking.Client.Settings().readTimeoutMs = 400;
  asking.Answers = {FileExistsAnswer::Yes};
  asking.AddRows({url("/paced/second.bin?ask"), url("/series/s02.bin?ask"), url("/series/s03.bin?ask"),
                  url("/series/s04.bin?ask")});
  asking.RunListed();
  EXPECT_EQ(asking.Asked.size(), 1u);
  // The slow file and s02 were started before s03 asked. s04 was held back until the answer came.
  EXPECT_EQ(asking.gettingWhenAsked, 2u) << "two transfers were running when the question came";
  ASSERT_EQ(asking.Results.size(), 4u);
  for (const FileResult& result : asking.Results) EXPECT_EQ(result.outcome, FileOutcome::Arrived) << result.reason;
  EXPECT_EQ(Landed("paced/second.bin_ask"), Served("/files/second.bin")) << "the slow file went on through the question";
  EXPECT_EQ(Landed("series/s03.bin_ask"), Served("/series/s03.bin")) << "Yes overwrites";
}

// More transfers than a host's connections: those that wait for one are
// not silent, and the time-out does not end them.
TEST_F(SimultaneousDownloadsTest, TransfersWaitingForAConnectionDoNotTimeOut) {
  // A 200 KiB file served paced; forty copies are fetched at once.
  TestServers::WriteFile(web->DocumentRoot() + "/files/half.bin", std::string(200 * 1024, 'h'));
  window.Settings.simultaneousDownloads = 40;
  // Forty transfers over 16 connections run in rounds of 16, 16 and 8. The later rounds wait
  // longer than the 600 ms time-out, so waiting must not count as silence.
  window.Client.Settings().readTimeoutMs = 600;  // the third round of 16 starts after a second
  window.AddRows({url("/paced/half.bin?{01-40}")});
  window.RunListed();
  ASSERT_EQ(window.Results.size(), 40u);
  for (const FileResult& result : window.Results) EXPECT_EQ(result.outcome, FileOutcome::Arrived) << result.reason;
  std::set<std::string> connections;
  for (const std::string& line : Logged("GET /paced/half.bin?"))
    connections.insert(line.substr(line.find("|conn="), line.find("|reqs=") - line.find("|conn=")));
  // Exactly 16 distinct connections show the per-host limit was reached and never exceeded.
  EXPECT_EQ(connections.size(), 16u) << "at most 16 connections a host";
}

// The time a question is open is no silence of the servers, once: a silent
// server's time-out still comes about one time-out after the question ends.
TEST_F(SimultaneousDownloadsTest, AQuestionIsExcusedFromTheTimeOutOnce) {
  TestServers::SilentServer silent;
  TestServers::WriteFile((hostDir() / "series/s05.bin_excuse").string(), "old");
  struct Asking : FakeWindow {
    Clock::time_point answered;
    FileExistsAnswer FileExistsPrompt(const std::string& path) override {
      // Holds the question for 1.5 s, longer than the 1000 ms read time-out, while keeping the
      // transfers moving.
      for (const auto asked = Clock::now(); SecondsSince(asked) < 1.5;) {
        Client.KeepTransfersMoving();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      answered = Clock::now();
      return FakeWindow::FileExistsPrompt(path);
    }
  } asking;
  asking.Settings = window.Settings;
  asking.Settings.fileExistsAction = 1;
  asking.Client.Settings().readTimeoutMs = 1000;
  asking.Answers = {FileExistsAnswer::No};
  // The silent server's file starts first, and the s05 row then raises the question, which is
  // answered No.
  asking.AddRows({"http://127.0.0.1:" + std::to_string(silent.Port()) + "/never.bin", url("/series/s05.bin?excuse")});
  asking.RunListed();
  ASSERT_EQ(asking.Results.size(), 2u);
  // The silent transfer finishes last, so it is the final result.
  const FileResult& timedOut = asking.Results.back();
  EXPECT_NE(timedOut.reason.find("read time-out"), std::string::npos) << timedOut.reason;
  // The time-out must come 0.5 to 2 s after the answer, about one 1 s time-out. Had the 1.5 s
  // question counted as silence, the time-out would already have passed; had it been excused
  // twice, it would come later.
  const double afterAnswer = SecondsSince(asking.answered);
  EXPECT_GT(afterAnswer, 0.5);
  EXPECT_LT(afterAnswer, 2.0) << "the question's 1.5 s were excused twice";
}

TEST_F(SimultaneousDownloadsTest, TheThrottleHoldsTheTotalRate) {
  // Four files of 64 KiB at 128 KiB/s in all take about 2 s; at 128 KiB/s
  // each they would take half a second.
  window.Client.Settings().throttleBytesPerSecond = 128 * 1024;
  // The range expands to q1 to q4, 256 KiB in all.
  window.AddRows({url("/files/q{1-4}.bin")});
  const auto start = Clock::now();
  window.RunListed();
  const double took = SecondsSince(start);
  ASSERT_EQ(window.Results.size(), 4u);
  for (const FileResult& result : window.Results) EXPECT_EQ(result.outcome, FileOutcome::Arrived) << result.reason;
  EXPECT_EQ(Landed("files/q3.bin"), Served("/files/q3.bin"));
  // Under a total limit of 128 KiB/s the files take about 2 s, so more than 1.5 s shows the limit
  // applies to the sum, not to each transfer.
  EXPECT_GT(took, 1.5);
  EXPECT_LT(took, 6.0);
}

}  // namespace
