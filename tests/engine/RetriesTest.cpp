// Retries of passing failures against a scripted server: statuses that
// clear up, Retry-After, a connection broken in a body and continued with a
// range, failures that are never retried, and Stop during the wait.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "FakeWindow.h"
#include "TestServers.h"
#include "engine/Retries.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Measures elapsed time on the steady clock, so the timing checks below cannot be thrown off by a
// change of the system clock.
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Every test in this suite runs once for each parameter value, and the parameter is the number of
// simultaneous downloads.
class RetriesTest : public ::testing::TestWithParam<int> {
 protected:
  // One scripted server serves the whole suite. It is created before the first test and deleted
  // after the last, and the pointer is reset so that it does not dangle.
  static void SetUpTestSuite() { server = new TestServers::ScriptedServer; }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  // A run of the listed files with up to `retries` further tries.
  void Run(FakeWindow& window, int retries, std::initializer_list<std::string> paths) {
    window.Settings.downloadDirectory = downloads.Path();
    window.Settings.fileExistsAction = 0;
    window.Settings.retries = retries;
    // The parameter sets how many files are fetched at once, so each retry rule is checked both
    // with a single transfer and with four.
    window.Settings.simultaneousDownloads = GetParam();
    // Each path becomes one row, in the order given, pointing at the shared scripted server.
    for (const std::string& path : paths) window.AddRows({server->Url(path)});
    window.RunListed();
  }
  // Makes each run's paths distinct, e.g. Id("stop") is "stopw1" or "stopw4". The server is
  // shared, so the request counts filtered by path then see only this run's requests.
  std::string Id(const std::string& name) const { return name + "w" + std::to_string(GetParam()); }

  static TestServers::ScriptedServer* server;
  TestServers::TempDir downloads;
};
TestServers::ScriptedServer* RetriesTest::server = nullptr;

// Instantiates the suite with 1 and 4 downloads at once, and names the instances N1 and N4.
INSTANTIATE_TEST_SUITE_P(OneAndFourAtOnce, RetriesTest, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return "N" + std::to_string(info.param); });

TEST_P(RetriesTest, PassingFailuresAreTriedAgainAndOthersNever) {
  struct Case {
    const char* name;
    const char* script;
    int retries;
    FileOutcome outcome;
    std::size_t requests;
  };
  // The query string scripts the server's status for each request in turn. For example,
  // "503,503,200" with 3 retries arrives on the third request, while with only 1 retry it fails
  // after two 503s. A 404 or 403 is never tried again, and 0 retries allow exactly one request.
  const Case cases[] = {
      {"twice503", "503,503,200", 3, FileOutcome::Arrived, 3},
      {"once503", "503,503,200", 1, FileOutcome::Failed, 2},
      {"notfound", "404,200", 3, FileOutcome::Failed, 1},
      {"forbidden", "403,200", 3, FileOutcome::Failed, 1},
      {"none", "503,200", 0, FileOutcome::Failed, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = "/seq/" + Id(c.name) + "?" + c.script;
    FakeWindow window;
    Run(window, c.retries, {path});
    ASSERT_EQ(window.Results.size(), 1u);
    EXPECT_EQ(window.Results[0].outcome, c.outcome) << window.Results[0].reason;
    EXPECT_EQ(server->Requests("GET /seq/" + Id(c.name) + "?").size(), c.requests);
    // One "retrying in " line is expected per retry, so twice503 logs two lines and notfound logs
    // none.
    EXPECT_EQ(window.LinesStartingWith("retrying in ").size(), c.requests - 1) << "a log line each retry";
    ASSERT_EQ(window.Summaries.size(), 1u);
    EXPECT_EQ(window.Summaries[0].retries, static_cast<int>(c.requests) - 1);
  }
}

TEST_P(RetriesTest, RetryAfterIsHonoured) {
  FakeWindow window;
  const auto start = Clock::now();
  // "429:2" scripts a 429 that asks for a two-second wait, followed by a 200.
  Run(window, 2, {"/seq/" + Id("after") + "?429:2,200"});
  ASSERT_EQ(window.Results.size(), 1u);
  EXPECT_EQ(window.Results[0].outcome, FileOutcome::Arrived) << window.Results[0].reason;
  // The bound is 1.9 rather than 2 to leave slack for timer rounding.
  EXPECT_GE(SecondsSince(start), 1.9) << "the server asked for two seconds";
  EXPECT_EQ(window.LinesStartingWith("retrying in 2 s (429): ").size(), 1u);
}

// A connection broken in the body: the retry asks for the rest, and the file is whole.
TEST_P(RetriesTest, ABrokenBodyIsContinuedWithARange) {
  FakeWindow window;
  const std::string path = "/reset/" + Id("cut");
  Run(window, 2, {path});
  ASSERT_EQ(window.Results.size(), 1u);
  EXPECT_EQ(window.Results[0].outcome, FileOutcome::Arrived) << window.Results[0].reason;
  // Each request line carries its headers after '|' separators, so the range headers of the retry
  // can be found in it.
  const std::vector<std::string> requests = server->Requests("GET " + path + "|");
  ASSERT_EQ(requests.size(), 2u);
  // The retry must resume at byte 40000, the amount the first attempt kept, with If-Range "v1" so
  // that a changed file would not be joined to the old part.
  EXPECT_NE(requests[1].find("|range=bytes=40000-|ifrange=\"v1\""), std::string::npos) << requests[1];
  std::string expected;
  // Rebuilds the full 100000-byte body. Only an exact match shows that the kept 40000 bytes and
  // the added rest join with no gap and no overlap.
  for (int i = 0; i < 100000; ++i) expected += static_cast<char>((i * 7 + i / 251) % 256);
  EXPECT_EQ(TestServers::ReadFile(window.Results[0].path), expected) << "byte for byte";
  // Only the second transfer is counted: 100000 minus the 40000 already on disk.
  EXPECT_EQ(window.Results[0].bytes, 60000) << "only the rest came the second time";
}

TEST_P(RetriesTest, StopEndsTheWait) {
  // Stop is set both from ProcessMessages and from OnPump, so it takes effect whichever of the two
  // the engine calls while waiting to retry.
  struct Stopping : FakeWindow {
    void ProcessMessages() override {
      if (!LinesStartingWith("retrying in ").empty()) Run.StopRequested = true;
    }
  } stopping;
  stopping.OnPump = [&] {
    if (!stopping.LinesStartingWith("retrying in ").empty()) stopping.Run.StopRequested = true;
  };
  const auto start = Clock::now();
  Run(stopping, 5, {"/seq/" + Id("stop") + "?503,503,503,503,503,503"});
  // With no jitter, the first wait is DelayBefore(1) = 1000 ms, so finishing in under 0.9 s proves
  // the wait was cut short.
  EXPECT_LT(SecondsSince(start), 0.9) << "the first wait alone is a second";
  EXPECT_EQ(stopping.Labels[RunLabel::Status], "Stopped");
  ASSERT_EQ(stopping.Results.size(), 1u) << "the waiting file is recorded, not lost";
  EXPECT_EQ(stopping.Results[0].outcome, FileOutcome::Failed);
  EXPECT_EQ(stopping.Results[0].reason, "stopped while waiting to try again");
}

TEST_P(RetriesTest, SkipSkipsAFileWaitingToBeTriedAgain) {
  // The done flag limits the Skip to the first file seen waiting, so the second file runs
  // undisturbed.
  struct Skipping : FakeWindow {
    void ProcessMessages() override { Mark(); }
    void Mark() {
      if (!LinesStartingWith("retrying in ").empty() && !done) {
        done = true;
        Run.SkipRequested = true;
      }
    }
    bool done = false;
  } skipping;
  skipping.OnPump = [&] { skipping.Mark(); };
  // Only the first file is scripted to keep failing. The second is answered 200 at once.
  Run(skipping, 5, {"/seq/" + Id("skip") + "?503,503,503,503,503,503", "/seq/" + Id("after") + "?200"});
  ASSERT_EQ(skipping.Results.size(), 2u);
  for (const FileResult& result : skipping.Results)
    EXPECT_EQ(result.outcome, result.url.find(Id("skip")) != std::string::npos ? FileOutcome::Skipped : FileOutcome::Arrived)
        << result.url;
  EXPECT_EQ(skipping.Labels[RunLabel::Status], "Done, 1 skipped");
}

TEST(RetryPolicy, WaitsGrowWithJitterAndHonourTheServer) {
  HttpResponse busy;
  busy.statusCode = 503;
  using std::chrono::milliseconds;
  // Attempt n waits 1000·2^(n-1) ms with zero jitter, so attempt 1 waits 1 s and attempt 3 waits 4
  // s. A jitter of 0.999 adds 999 ms at attempt 3, and attempt 12 is capped at 60 s.
  EXPECT_EQ(Retries::DelayBefore(1, busy, 0.0), milliseconds(1000));
  EXPECT_EQ(Retries::DelayBefore(3, busy, 0.0), milliseconds(4000));
  EXPECT_EQ(Retries::DelayBefore(3, busy, 0.999), milliseconds(4999));
  EXPECT_EQ(Retries::DelayBefore(12, busy, 0.5), milliseconds(60000)) << "at most a minute";
  busy.rawHeaders = {"Retry-After: 7200"};
  // A Retry-After of 7200 s would be two hours. It is capped at 600000 ms.
  EXPECT_EQ(Retries::DelayBefore(1, busy, 0.0), milliseconds(600000)) << "a server's wait, at most ten minutes";
  busy.rawHeaders = {"Retry-After: Wed, 21 Oct 2026 07:28:30 GMT"};
  const auto now = std::chrono::system_clock::from_time_t(curl_getdate("Wed, 21 Oct 2026 07:28:00 GMT", nullptr));
  // The date in the header is 30 s after the given "now", which gives 30000 ms. Passing "now"
  // explicitly keeps the result independent of the real clock.
  EXPECT_EQ(Retries::DelayBefore(1, busy, 0.0, now), milliseconds(30000));
  busy.rawHeaders = {"Retry-After: soon"};
  // A Retry-After that cannot be parsed falls back to the growing wait, which is 2000 ms for
  // attempt 2.
  EXPECT_EQ(Retries::DelayBefore(2, busy, 0.0), milliseconds(2000)) << "a word is no wait";
  HttpResponse cut;
  cut.statusCode = 200;
  cut.aborted = true;
  // An aborted transfer is not transient even with status 200. A write error is not transient
  // either, while a receive error is.
  EXPECT_FALSE(Retries::IsTransient(cut)) << "the user's Stop or Skip";
  cut.aborted = false;
  cut.transferError = CURLE_WRITE_ERROR;
  EXPECT_FALSE(Retries::IsTransient(cut)) << "a full disk stays full";
  cut.transferError = CURLE_RECV_ERROR;
  EXPECT_TRUE(Retries::IsTransient(cut));
}

}  // namespace
