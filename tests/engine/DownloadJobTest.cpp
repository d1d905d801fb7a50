// Download runs against nginx: the three modes, naming, the file-exists
// policy, Stop and Skip, failures, credentials, and paths that try to leave
// the download directory.
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "FakeWindow.h"
#include "TestServers.h"
#include "engine/ActivityLog.h"
#include "engine/LocalPaths.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path) { return TestServers::ReadFile(path.string()); }

using TestServers::FilesBelow;

class DownloadJobTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    web = new TestServers::Nginx;
    const std::string www = web->DocumentRoot();
    for (int i = 1; i <= 12; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/series/p%02d.txt", i);
      TestServers::WriteFile(www + name, "file " + std::to_string(i) + "\n");
    }
    TestServers::WriteFile(www + "/files/readme", "no extension\n");
    TestServers::WriteFile(www + "/files/index.html", "<html>index</html>\n");
    TestServers::WriteFile(www + "/site/d/page.html",
                           "<html><body>\n"
                           "<a href=\"a.zip\">a</a> <a href=\"A.ZIP\">A</a>\n"
                           "<a href='/site/root.zip'>root</a> <a href=\"../up.zip\">up</a>\n"
                           "<a href=\"javascript:void(0)\">js</a> <a href=\"JavaScript:go()\">js2</a>\n"
                           "<a href=\"a.zip\">again</a> <a href=\"a.zip\">and again</a>\n"
                           "<a href=\"page2.html\">html</a> <a href=\"get.zip?id=3\">query</a>\n"
                           "<a href=\"missing.zip\">404</a>\n"
                           "<img src=\"logo.gif\"> <img src='/pics/a.gif'> <img src=\"logo.gif\">\n"
                           "</body></html>\n");
    for (const char* file : {"/site/d/a.zip", "/site/d/A.ZIP", "/site/root.zip", "/site/up.zip",
                             "/site/d/logo.gif", "/pics/a.gif"})
      TestServers::WriteFile(www + file, std::string("content of ") + file);
    TestServers::WriteFile(www + "/site/hostile.html",
                           "<a href=\"../../../../../../escape1.zip\">x</a>\n"
                           "<a href=\"/../../escape2.zip\">x</a>\n"
                           "<a href=\"/site/./../../escape3.zip\">x</a>\n"
                           "<a href=\"http://../escape4.zip\">x</a>\n"
                           "<a href=\"..\">x</a> <a href=\".\">x</a> <a href=\"x/../../..\">x</a>\n");
  }
  static void TearDownTestSuite() {
    delete web;
    web = nullptr;
  }

  void SetUp() override {
    dir = fs::path(downloads.Path());
    window.Settings.downloadDirectory = dir.string();
    window.Settings.fileTypes = {".zip"};
  }
  std::string url(const std::string& path) const { return web->Url(path); }
  // The folder nginx's files land in: "127.0.0.1_port" ("_" for ":").
  fs::path hostDir() const { return dir / ("127.0.0.1_" + std::to_string(web->Port())); }

  static TestServers::Nginx* web;
  TestServers::TempDir downloads;
  fs::path dir;
  FakeWindow window;
};
TestServers::Nginx* DownloadJobTest::web = nullptr;

TEST_F(DownloadJobTest, ListedSeriesWithPaddingAndTheirLog) {
  window.AddRows({url("/series/p{01-03}.txt"), "ftp://host/a.zip", " http://leading.space/", url("/files/a.txt")});
  window.RunListed();
  ASSERT_EQ(window.Rows.size(), 2u) << "rows that are no http:// URL are removed";
  EXPECT_EQ(window.Rows[0].items, "3");
  EXPECT_EQ(window.Rows[1].items, "1");
  EXPECT_EQ(Read(hostDir() / "series/p02.txt"), "file 2\n");
  EXPECT_EQ(Read(hostDir() / "files/a.txt"), "hello from a\n");
  ASSERT_EQ(window.LinesStartingWith("Getting ").size(), 4u);
  EXPECT_EQ(window.Log[0], "Removed 2 rows that are not http:// URLs") << "the user learns where two rows went";
  EXPECT_EQ(window.Log[1], "Getting " + url("/series/p01.txt") + " TO " + (hostDir() / "series/p01.txt").string());
  EXPECT_EQ(window.Labels[RunLabel::Status], "Done; 2 rows removed (not http:// URLs)");
  EXPECT_EQ(window.Rows[0].image, 1) << "every file of the row arrived";
  EXPECT_EQ(window.Labels[RunLabel::Count], "4/4");
  EXPECT_EQ(window.BusyCalls, (std::vector<bool>{true, false}));
  EXPECT_TRUE(window.Run.DownloadQueue.Empty()) << "the end of a run empties the queue";
}

TEST_F(DownloadJobTest, ListedSectionsTooLargeOrLiteral) {
  window.Settings.maxExpand = 5;
  window.AddRows({url("/series/p{01-12}.txt"), url("/series/p{5-1}.txt"), url("/series/{abc{1-2}-99999}"),
                  url("/series/p{01-05}.txt")});
  window.RunListed();
  for (int row : {0, 1, 2}) {
    EXPECT_EQ(window.Rows[static_cast<std::size_t>(row)].items, "Expansion Too Large") << row;
    EXPECT_EQ(window.Rows[static_cast<std::size_t>(row)].image, 2);
  }
  EXPECT_EQ(window.Rows[3].items, "5");
  EXPECT_EQ(window.LinesStartingWith("Getting ").size(), 5u);

  FakeWindow literal;
  literal.Settings = window.Settings;
  literal.Settings.expandSections = false;
  literal.AddRows({url("/series/p{01-03}.txt")});
  literal.RunListed();
  EXPECT_EQ(literal.Rows[0].items, "1");
  EXPECT_EQ(literal.LinesStartingWith("****Failed -> 404").size(), 1u) << "the braces are requested as they stand";
}

TEST_F(DownloadJobTest, ListedNamingIndexAndTextRules) {
  window.AddRows({url("/files/"), url("/files/readme"), url("/files/a.txt?x=1")});
  window.RunListed();
  EXPECT_EQ(FilesBelow(hostDir()), (std::vector<std::string>{"files/a.txt_x=1", "files/index.html", "files/readme.txt"}));
}

TEST_F(DownloadJobTest, FailuresAreLoggedAsEachVariantSays) {
  window.AddRows({url("/status/404"), url("/status/500"), "http://127.0.0.1:1/refused.zip"});
  window.RunListed();
  EXPECT_EQ(window.LinesStartingWith("****Failed -> "),
            (std::vector<std::string>{"****Failed -> 404", "****Failed -> 500", "****Failed -> -1"}));
  EXPECT_FALSE(fs::exists(hostDir() / "status")) << "a failed file leaves neither a file nor its folder";

  // In the page variant only a 404 is logged.
  TestServers::WriteFile(web->DocumentRoot() + "/site/failing.html",
                         "<a href=\"/status/404\">a</a><a href=\"/status/500\">b</a>");
  FakeWindow pages;
  pages.Settings = window.Settings;
  pages.Settings.allFileTypes = true;
  pages.AddRows({url("/site/failing.html")});
  pages.RunLinks();
  EXPECT_EQ(pages.LinesStartingWith("**Error"), (std::vector<std::string>{"**Error 404 Not Found: " + url("/status/404")}));
}

TEST_F(DownloadJobTest, FileExistsPolicies) {
  const fs::path target = hostDir() / "files/a.txt";
  const auto runWith = [&](int action, std::deque<FileExistsAnswer> answers = {}) {
    TestServers::WriteFile(target.string(), "old");
    fs::remove(hostDir() / "files/page.html");
    auto run = std::make_unique<FakeWindow>();
    run->Settings = window.Settings;
    run->Settings.fileExistsAction = action;
    run->Answers = std::move(answers);
    run->AddRows({url("/files/a.txt"), url("/files/page.html")});
    run->RunListed();
    return run;
  };
  EXPECT_TRUE(runWith(0)->Asked.empty());
  EXPECT_EQ(Read(target), "hello from a\n");

  const auto skipping = runWith(2);
  EXPECT_EQ(Read(target), "old");
  EXPECT_EQ(skipping->LinesStartingWith("Getting ").size(), 1u) << "a skipped entry is neither requested nor logged";

  const auto yes = runWith(1, {FileExistsAnswer::Yes});
  ASSERT_EQ(yes->Asked.size(), 1u);
  EXPECT_EQ(yes->Asked[0], target.string());
  EXPECT_EQ(Read(target), "hello from a\n");

  runWith(1, {FileExistsAnswer::No});
  EXPECT_EQ(Read(target), "old");

  const auto cancelled = runWith(1, {FileExistsAnswer::Cancel});
  EXPECT_EQ(Read(target), "old");
  EXPECT_FALSE(fs::exists(hostDir() / "files/page.html")) << "Cancel ends the run";
  EXPECT_EQ(cancelled->BusyCalls, (std::vector<bool>{true, false}));
  EXPECT_EQ(cancelled->Run.DownloadQueue.Size(), 2u) << "left for the next run's start to empty";
}

TEST_F(DownloadJobTest, FailedRequestsLeaveNothingNewAndKeepAnEarlierFile) {
  window.Settings.fileExistsAction = 0;  // "Always overwrite": the case that used to lose data
  struct Case {
    std::string url;
    fs::path target;  // where an earlier run left a good copy; empty when none
  };
  const std::vector<Case> cases = {
      {url("/status/404"), hostDir() / "status/404.txt"},
      {url("/status/500"), {}},
      {"http://127.0.0.1:1/refused.zip", dir / "127.0.0.1_1/refused.zip"},
      {"http://nonexistent.invalid/x.zip", {}},
  };
  for (const Case& c : cases) {
    if (!c.target.empty()) TestServers::WriteFile(c.target.string(), "the good copy");
    window.AddRows({c.url});
  }
  window.RunListed();
  EXPECT_EQ(FilesBelow(dir), (std::vector<std::string>{"127.0.0.1_1/refused.zip",
                                                       "127.0.0.1_" + std::to_string(web->Port()) + "/status/404.txt"}))
      << "no empty file, no temporary file, and no folder for the failures";
  for (const Case& c : cases)
    if (!c.target.empty()) EXPECT_EQ(Read(c.target), "the good copy") << c.url;
  EXPECT_FALSE(fs::exists(dir / "nonexistent.invalid"));
  ASSERT_EQ(window.Results.size(), 4u);
  for (const FileResult& result : window.Results) {
    EXPECT_EQ(result.outcome, FileOutcome::Failed) << result.url;
    EXPECT_FALSE(result.reason.empty()) << result.url;
  }
  EXPECT_EQ(window.Results[0].status, 404);
  for (const FakeRow& row : window.Rows) EXPECT_EQ(row.image, 2) << row.caption;
  EXPECT_EQ(window.Labels[RunLabel::Status], "Done, 4 failed");
}

// A link that names a folder ("…/") or a target where a folder stands can
// never become a file: the run says so in the log and asks nothing.
TEST_F(DownloadJobTest, AFolderInTheWayIsNoFileToAskAbout) {
  TestServers::WriteFile(web->DocumentRoot() + "/site/dirs.html", "<a href=\"sub/\">folder</a><a href=\"a.zip\">a</a>");
  TestServers::WriteFile(web->DocumentRoot() + "/site/sub/index.html", "<html>index</html>");
  fs::create_directories(hostDir() / "site/a.zip");  // a folder where the file should go
  FakeWindow run;
  run.Settings = window.Settings;
  run.Settings.allFileTypes = true;
  run.Settings.fileExistsAction = 1;  // "Ask": must not be asked about folders
  run.AddRows({url("/site/dirs.html")});
  run.RunLinks();
  EXPECT_TRUE(run.Asked.empty());
  EXPECT_EQ(run.LinesStartingWith("Could'nt Access file "),
            (std::vector<std::string>{"Could'nt Access file " + (hostDir() / "site/sub/").string() + " : it may be in use",
                                      "Could'nt Access file " + (hostDir() / "site/a.zip").string() + " : it may be in use"}));
  EXPECT_EQ(run.Labels[RunLabel::Status], "Done, 2 failed");
  EXPECT_EQ(run.LinesStartingWith("Getting ").size(), 0u) << "neither is requested";
}

// An expansion that would take more than 256 MiB of URL text fails its row,
// whatever the count limit allows, and the run goes on.
TEST_F(DownloadJobTest, AnExpansionIsBoundedInBytesToo) {
  window.Settings.maxExpand = 16777216;
  window.AddRows({url("/series/" + std::string(2048, 'x') + "{1-9999999}.txt"), url("/files/a.txt")});
  window.RunListed();
  EXPECT_EQ(window.Rows[0].items, "Expansion Too Large");
  EXPECT_EQ(window.Rows[0].image, 2);
  EXPECT_EQ(Read(hostDir() / "files/a.txt"), "hello from a\n");
  EXPECT_EQ(window.Labels[RunLabel::Status], "Done, 1 failed");
}

// An "@" in the path is a path character: no credentials come from it, and
// the file stays under its own host.
TEST_F(DownloadJobTest, AnAtSignInThePathIsNoUserInformation) {
  TestServers::WriteFile(web->DocumentRoot() + "/x@victim.example/pwn.zip", "zip");
  window.AddRows({url("/x@victim.example/pwn.zip")});
  window.RunListed();
  EXPECT_EQ(Read(hostDir() / "x@victim.example/pwn.zip"), "zip");
  EXPECT_FALSE(fs::exists(dir / "victim.example"));
  const std::string line = web->AccessLogWith("/x@victim.example/pwn.zip");
  EXPECT_NE(line.find("/x@victim.example/pwn.zip HTTP/1.1|"), std::string::npos) << line;
  EXPECT_EQ(line.find("auth=Basic"), std::string::npos) << "no Authorization header: " << line;
}

// Stop during the scan of a slow page ends it at once, not when the page has come.
TEST_F(DownloadJobTest, StopEndsTheScanOfASlowPage) {
  std::string page = "<html>";
  while (page.size() < 400 * 1024) page += "<a href=\"x.zip\">x</a> filler filler filler\n";
  TestServers::WriteFile(web->DocumentRoot() + "/files/slowpage.html", page);
  window.AddRows({url("/slow/slowpage.html")});
  const auto started = std::chrono::steady_clock::now();
  window.OnPump = [&] {
    if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(300)) window.Run.StopRequested = true;
  };
  window.RunLinks();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300 + 250 + 200))
      << "the page takes ten seconds to come";
  EXPECT_EQ(window.Labels[RunLabel::Status], "Stopped");
}

// A part of a resource is written only where it belongs: a 206 nobody asked
// for, or one that starts elsewhere than the partial file ends, is refused.
TEST_F(DownloadJobTest, APartThatDoesNotFitIsNeverWritten) {
  window.AddRows({url("/wrong-part")});
  window.RunListed();
  ASSERT_EQ(window.Results.size(), 1u);
  EXPECT_EQ(window.Results[0].outcome, FileOutcome::Failed);
  EXPECT_FALSE(fs::exists(hostDir() / "wrong-part.txt"));

  const std::string partial = (hostDir() / "wrong-part.txt.part").string();
  TestServers::WriteFile(partial, "abcde");
  ASSERT_EQ(::setxattr(partial.c_str(), "user.quarrow.validator", "\"v1\"", 4, 0), 0);
  FakeWindow resuming;
  resuming.Settings = window.Settings;
  resuming.AddRows({url("/wrong-part")});
  resuming.RunListed();
  // A part that starts elsewhere cannot continue it: the file starts over,
  // and the server's next answer is a part nobody asked for.
  EXPECT_FALSE(fs::exists(partial)) << "it could not be continued";
  EXPECT_FALSE(fs::exists(hostDir() / "wrong-part.txt"));
  EXPECT_EQ(resuming.LinesStartingWith(partial + ": the server does not honour ranges").size(), 1u);
  ASSERT_EQ(resuming.Results.size(), 1u);
  EXPECT_EQ(resuming.Results[0].reason, "the server sent a part of the file nobody asked for");
}

// Partial files that cannot be continued never linger or mislead: one kept
// without a validator is replaced by the next whole download; one the server
// refuses to continue (416) is removed; a changed resource that is now empty
// leaves an empty file, not the old bytes.
TEST_F(DownloadJobTest, PartialFilesThatCannotBeContinued) {
  const auto partialOf = [&](const std::string& name, const std::string& content, const std::string& validator) {
    const std::string partial = (hostDir() / "files" / (name + ".part")).string();
    TestServers::WriteFile(partial, content);
    EXPECT_EQ(::setxattr(partial.c_str(), "user.quarrow.validator", validator.data(), validator.size(), 0), 0);
    return partial;
  };
  const auto run = [&](const std::string& path) {
    FakeWindow once;
    once.Settings = window.Settings;
    once.AddRows({url(path)});
    once.RunListed();
    return once.Results.empty() ? FileResult{} : once.Results[0];
  };
  // No validator: not continued, and gone once the file has arrived whole.
  const std::string unmarked = partialOf("a.txt", "hel", "");
  EXPECT_EQ(run("/files/a.txt").outcome, FileOutcome::Arrived);
  EXPECT_EQ(Read(hostDir() / "files/a.txt"), "hello from a\n");
  EXPECT_FALSE(fs::exists(unmarked));

  // Already whole (the server answers 416 to its range, and its total is
  // the partial file's size): it takes the target's name.
  const std::string source = web->DocumentRoot() + "/files/whole.txt";
  TestServers::WriteFile(source, "12345");
  std::string etag;
  {
    FakeWindow probe;
    probe.Client.Head(url("/files/whole.txt"));
    etag = probe.Client.Response().Header("ETag");
  }
  const std::string full = partialOf("whole.txt", "12345", etag);
  const FileResult completed = run("/files/whole.txt");
  EXPECT_EQ(completed.status, 416);
  EXPECT_EQ(completed.outcome, FileOutcome::Arrived) << completed.reason;
  EXPECT_EQ(Read(hostDir() / "files/whole.txt"), "12345");
  EXPECT_FALSE(fs::exists(full));
  // One longer than the resource cannot be continued: removed, and the next run starts afresh.
  fs::remove(hostDir() / "files/whole.txt");
  const std::string longer = partialOf("whole.txt", "1234567", etag);
  const FileResult refused = run("/files/whole.txt");
  EXPECT_EQ(refused.status, 416);
  EXPECT_NE(refused.reason.find("removed"), std::string::npos) << refused.reason;
  EXPECT_FALSE(fs::exists(longer));
  EXPECT_EQ(run("/files/whole.txt").outcome, FileOutcome::Arrived) << "the next run starts afresh";

  // The resource changed and is now empty: an empty file, not the old bytes.
  TestServers::WriteFile(web->DocumentRoot() + "/files/emptied.txt", "");
  partialOf("emptied.txt", "old bytes", "\"stale\"");
  EXPECT_EQ(run("/files/emptied.txt").outcome, FileOutcome::Arrived);
  EXPECT_EQ(Read(hostDir() / "files/emptied.txt"), "");
}

// A name with no room left for ".part": what arrived cannot be kept, and
// the run says so instead of claiming a partial file.
TEST_F(DownloadJobTest, APartialFileThatCannotBeNamedIsAFailure) {
  const std::string name = std::string(248, 'n') + ".bin";  // 252 bytes; with ".part" 257
  TestServers::WriteFile(web->DocumentRoot() + "/files/" + name, std::string(400 * 1024, 'z'));
  window.AddRows({url("/slow/" + name)});
  window.OnProgress = [&](std::int64_t bytes) {
    if (bytes > 20 * 1024) window.Run.StopRequested = true;
  };
  window.RunListed();
  ASSERT_EQ(window.Results.size(), 1u);
  EXPECT_EQ(window.Results[0].outcome, FileOutcome::Failed);
  EXPECT_NE(window.Results[0].reason.find("could not be kept"), std::string::npos)
      << window.Results[0].reason << " status " << window.Results[0].status;
  EXPECT_TRUE(window.LinesStartingWith("Partial file kept").empty());
  EXPECT_FALSE(fs::exists(hostDir() / "slow")) << "nothing left behind";
}

// Skip is for files: pressed while a page is read, it does not cut the page.
TEST_F(DownloadJobTest, SkipDoesNotCutAPageScan) {
  std::string page = "<html>";
  for (int i = 0; page.size() < 120 * 1024; ++i) page += "<a href=\"f" + std::to_string(i) + ".zip\">x</a> filler\n";
  page += "<a href=\"last.tar\">the last link</a></html>";
  TestServers::WriteFile(web->DocumentRoot() + "/files/skippage.html", page);
  window.Settings.fileTypes = {".tar"};
  window.AddRows({url("/slow/skippage.html")});
  window.OnProgress = [&](std::int64_t bytes) {
    if (bytes > 10 * 1024) window.Run.SkipRequested = true;
  };
  window.RunLinks();
  EXPECT_EQ(window.Rows[0].items, "1") << "the page's last link was found: the whole page was read";
}

// A log under 55 bytes goes at its end; one of 55 bytes stays.
TEST(ActivityLog, TheSmallestLogKeptIs55Bytes) {
  TestServers::TempDir folder;
  for (const std::size_t length : {std::size_t{52}, std::size_t{53}}) {  // plus CR LF: 54 and 55 bytes
    const std::string path = folder.Path() + "/log_" + std::to_string(length) + ".txt";
    {
      ActivityLog log;
      ASSERT_TRUE(log.Create(path));
      log.Append(std::string(length, 'x'));
    }
    EXPECT_EQ(fs::exists(path), length == 53) << length + 2 << " bytes";
  }
}

// A name longer than a file may have: the failure says so, and nothing is made.
TEST_F(DownloadJobTest, ATargetThatCannotBeOpenedIsAFailureWithItsReason) {
  window.AddRows({url("/files/" + std::string(300, 'n') + ".txt")});
  window.RunListed();
  ASSERT_EQ(window.Results.size(), 1u);
  EXPECT_EQ(window.Results[0].outcome, FileOutcome::Failed);
  EXPECT_NE(window.Results[0].reason.find("too long"), std::string::npos) << window.Results[0].reason;
  EXPECT_EQ(window.LinesStartingWith("Could'nt Access file ").size(), 1u);
  EXPECT_TRUE(window.LinesStartingWith("Getting ").empty()) << "never requested";
  EXPECT_FALSE(fs::exists(hostDir() / "files")) << "no folder left for it";
}

// A file where a folder should be: the failure keeps the system's reason.
TEST_F(DownloadJobTest, AFolderThatCannotBeMadeGivesItsReason) {
  TestServers::WriteFile((hostDir() / "series").string(), "a file, not a folder");
  window.AddRows({url("/series/p01.txt")});
  window.RunListed();
  ASSERT_EQ(window.Results.size(), 1u);
  EXPECT_EQ(window.Results[0].outcome, FileOutcome::Failed);
  EXPECT_NE(window.Results[0].reason.find("Not a directory"), std::string::npos) << window.Results[0].reason;
  EXPECT_EQ(window.LinesStartingWith("Could'nt Access file ").size(), 1u);
}

// Stop or Skip in the middle of a slow file: the part that came is kept
// under "<name>.part", the name itself stays free, and the log says so.
TEST_F(DownloadJobTest, StopAndSkipKeepWhatArrivedAsAPartialFile) {
  const std::string content(400 * 1024, 'x');
  TestServers::WriteFile(web->DocumentRoot() + "/files/slow1.bin", content);
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "Stop" : "Skip");
    FakeWindow run;
    run.Settings = window.Settings;
    run.AddRows({url("/slow/slow1.bin"), url("/files/a.txt")});
    run.OnProgress = [&](std::int64_t bytes) {
      if (bytes > 20 * 1024) (stop ? run.Run.StopRequested : run.Run.SkipRequested) = true;
    };
    run.RunListed();
    const fs::path partial = hostDir() / "slow/slow1.bin.part";
    EXPECT_FALSE(fs::exists(hostDir() / "slow/slow1.bin"));
    const std::string kept = Read(partial);
    EXPECT_GT(kept.size(), 20u * 1024);
    EXPECT_LT(kept.size(), content.size());
    EXPECT_EQ(kept, content.substr(0, kept.size()));
    EXPECT_EQ(run.LinesStartingWith("Partial file kept: "),
              (std::vector<std::string>{"Partial file kept: " + partial.string() + " holds " + std::to_string(kept.size()) +
                                        " bytes"}));
    ASSERT_FALSE(run.Results.empty());
    // A Stop leaves a partial file; the user's Skip is no failure, the file is skipped.
    EXPECT_EQ(run.Results[0].outcome, stop ? FileOutcome::Partial : FileOutcome::Skipped);
    EXPECT_EQ(run.Rows[0].image, 2) << "not on disk: no verified tick";
    // Skip goes on with the next file; Stop ends the run there.
    EXPECT_EQ(fs::exists(hostDir() / "files/a.txt"), !stop);
    EXPECT_EQ(run.Labels[RunLabel::Status], stop ? "Stopped" : "Done, 1 skipped");
    EXPECT_EQ(run.BusyCalls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(run.Client.Connected());
    ASSERT_EQ(run.Summaries.size(), 1u);
    EXPECT_EQ(run.Summaries[0].stopped, stop);
    EXPECT_EQ(run.Summaries[0].partial, stop ? 1 : 0);
    EXPECT_EQ(run.Summaries[0].skipped, stop ? 0 : 1);
    fs::remove_all(hostDir());
  }
}

// A stopped file is continued by the next run from where it stopped, and
// only while the server's copy is the one it started from.
TEST_F(DownloadJobTest, APartialFileResumesOnlyFromTheSameVersion) {
  std::string content;
  for (int i = 0; content.size() < 200 * 1024; ++i) content += std::to_string(i) + ",";
  const std::string source = web->DocumentRoot() + "/files/resume.bin";
  const fs::path target = hostDir() / "paced/resume.bin";
  const auto stopAfter = [&](const std::string& path, std::int64_t bytes) {
    FakeWindow run;
    run.Settings = window.Settings;
    run.AddRows({url(path)});
    run.OnProgress = [&](std::int64_t received) {
      if (received > bytes) run.Run.StopRequested = true;
    };
    run.RunListed();
  };
  const auto runAgain = [&](const std::string& path) {
    FakeWindow run;
    run.Settings = window.Settings;
    run.AddRows({url(path)});
    run.RunListed();
    return run.Results.empty() ? FileResult{} : run.Results[0];
  };

  TestServers::WriteFile(source, content);
  stopAfter("/paced/resume.bin", 40 * 1024);
  const auto keptBytes = fs::file_size(target.string() + ".part");
  ASSERT_GT(keptBytes, 40u * 1024);
  const FileResult resumed = runAgain("/paced/resume.bin");
  EXPECT_EQ(resumed.outcome, FileOutcome::Arrived);
  EXPECT_EQ(Read(target), content) << "byte for byte the source";
  EXPECT_EQ(resumed.bytes, static_cast<std::int64_t>(content.size() - keptBytes)) << "only the rest was fetched";
  EXPECT_FALSE(fs::exists(target.string() + ".part"));
  EXPECT_NE(web->AccessLogWith("range=bytes=" + std::to_string(keptBytes) + "-").find("status=206"), std::string::npos);

  // The server's file changes between the runs: the next run starts over.
  fs::remove(target);
  stopAfter("/paced/resume.bin", 40 * 1024);
  ASSERT_TRUE(fs::exists(target.string() + ".part"));
  std::string changed = content;
  std::reverse(changed.begin(), changed.end());
  TestServers::WriteFile(source, changed);
  fs::last_write_time(source, fs::file_time_type::clock::now() + std::chrono::hours(1));
  EXPECT_EQ(runAgain("/paced/resume.bin").outcome, FileOutcome::Arrived);
  EXPECT_EQ(Read(target), changed) << "never a splice of two versions";

  // A server that ignores ranges sends the whole file, which replaces the part.
  const fs::path plain = hostDir() / "paced-noranges/resume.bin";
  stopAfter("/paced-noranges/resume.bin", 40 * 1024);
  ASSERT_TRUE(fs::exists(plain.string() + ".part"));
  EXPECT_EQ(runAgain("/paced-noranges/resume.bin").outcome, FileOutcome::Arrived);
  EXPECT_EQ(Read(plain), changed);
}

TEST_F(DownloadJobTest, HyperlinkedFilesScanFilterAndDeduplicate) {
  window.AddRows({url("/site/d/page.html"), url("/files/a.txt"), url("/status/404")});
  window.RunLinks();
  EXPECT_EQ(window.Rows[0].items, "7") << "a.zip three times, A.ZIP, root.zip, up.zip and missing.zip";
  EXPECT_EQ(window.Rows[1].items, "Error: Wrong content type: text/plain");
  EXPECT_EQ(window.Rows[2].items, "Error: 404");
  EXPECT_EQ(window.Labels[RunLabel::Duplicates], "3");
  EXPECT_EQ(FilesBelow(hostDir()), (std::vector<std::string>{"site/d/a.zip", "site/root.zip", "site/up.zip"}))
      << "a.zip and A.ZIP are one file without regard to case; the last one is kept; a 404 leaves nothing";
  EXPECT_EQ(window.Labels[RunLabel::Count], "4/4");
  EXPECT_EQ(window.LinesStartingWith("**Error"), (std::vector<std::string>{"**Error 404 Not Found: " + url("/site/d/missing.zip")}));
}

TEST_F(DownloadJobTest, FileTypeFilterRules) {
  window.Run = RunState{};
  FakeWindow probe;
  DownloadJob job(probe.Client, probe, probe.Run);
  probe.Settings.fileTypes = {".zip"};
  probe.Settings.downloadDirectory = dir.string();
  probe.AddRows({"x"});
  ASSERT_TRUE(job.PrepareRun("no rows"));
  EXPECT_TRUE(job.IsWantedFileType(".zip"));
  EXPECT_TRUE(job.IsWantedFileType(".ZIP"));
  EXPECT_FALSE(job.IsWantedFileType(".zip?id=3"));
  probe.Settings.fileTypes = {".ZIP", ".Rar"};
  ASSERT_TRUE(job.PrepareRun("no rows"));
  EXPECT_TRUE(job.IsWantedFileType(".zip")) << "an upper-case entry wants lower-case links too";
  EXPECT_TRUE(job.IsWantedFileType(".RAR"));
  probe.Settings.fileTypes = {".zip"};
  probe.Settings.caseSensitiveTypes = true;
  ASSERT_TRUE(job.PrepareRun("no rows"));
  EXPECT_FALSE(job.IsWantedFileType(".ZIP"));
  probe.Settings.allFileTypes = true;
  ASSERT_TRUE(job.PrepareRun("no rows"));
  EXPECT_TRUE(job.IsWantedFileType(""));
  EXPECT_EQ(LocalPaths::LinkExtension("http://host/get.zip?id=3"), ".zip?id=3");
  EXPECT_EQ(LocalPaths::LinkExtension("http://host.example/page"), ".example/page");
  EXPECT_EQ(LocalPaths::LinkExtension("http://host/page"), "");
}

TEST_F(DownloadJobTest, EmbeddedImagesUseThePageAsRefererAndNoCache) {
  window.AddRows({url("/site/d/page.html")});
  window.RunImages();
  EXPECT_EQ(window.Rows[0].items, "3");
  EXPECT_EQ(window.Labels[RunLabel::Duplicates], "1");
  EXPECT_EQ(FilesBelow(hostDir()), (std::vector<std::string>{"pics/a.gif", "site/d/logo.gif"}));
  const std::string log = web->AccessLogWith("GET /pics/a.gif");
  EXPECT_NE(log.find("GET /site/d/page.html HTTP/1.1|HTTP/1.1|ua=-|ref=" + url("/site/d/page.html")), std::string::npos);
  EXPECT_NE(log.find("GET /pics/a.gif HTTP/1.1|HTTP/1.1|ua=-|ref=-|accept=text/html, */*|ct=text/html|cc=no-cache|pragma=no-cache"),
            std::string::npos)
      << "the no-cache fields stay once set";
}

TEST_F(DownloadJobTest, CredentialsInTheUrlAreSentAndMaskedInTheLog) {
  const std::string withLogin = "http://" + std::string(TestServers::Nginx::kUser) + ":" +
                                TestServers::Nginx::kPassword + "@127.0.0.1:" + std::to_string(web->Port()) +
                                "/auth/secret.txt";
  window.AddRows({withLogin});
  window.RunListed();
  EXPECT_EQ(Read(hostDir() / "auth/secret.txt"), "the secret\n");
  ASSERT_EQ(window.LinesStartingWith("Getting ").size(), 1u);
  const std::string line = window.Log[0];
  EXPECT_EQ(line.find(TestServers::Nginx::kPassword), std::string::npos) << line;
  EXPECT_NE(line.find(std::string(TestServers::Nginx::kUser) + ":****@"), std::string::npos) << line;
  for (const std::string& status : window.StatusShown)
    EXPECT_EQ(status.find(TestServers::Nginx::kPassword), std::string::npos) << "the status line masks it too: " << status;
  const std::string log = web->AccessLogWith("HEAD /auth/secret.txt");
  EXPECT_NE(log.find("HEAD /auth/secret.txt"), std::string::npos) << "a HEAD goes before the GET";
}

TEST_F(DownloadJobTest, NothingIsWrittenOutsideTheDownloadDirectory) {
  window.Settings.allFileTypes = true;
  window.Settings.fileExistsAction = 0;
  window.AddRows({url("/site/hostile.html"), "http://../../escape5.txt", "http://./x/../../escape6.txt"});
  window.RunLinks();
  window.Rows = {{"http://../../escape5.txt", "", 0}, {"http://./x/../../escape6.txt", "", 0}};
  window.RunListed();
  const fs::path outside = dir.parent_path();
  for (const auto& entry : fs::directory_iterator(outside))
    EXPECT_EQ(entry.path().filename().string().find("escape"), std::string::npos) << entry.path();
  for (const auto& file : FilesBelow(dir))
    EXPECT_EQ(file.find("/../"), std::string::npos) << file;
  EXPECT_EQ(LocalPaths::RelativePathFor("http://../../x"), "_../_../x");
  EXPECT_EQ(LocalPaths::RelativePathFor("http://host/./a/../b"), "host/_./a/_../b");
}

TEST_F(DownloadJobTest, PrepareRunChecksAndResets) {
  window.Settings.downloadDirectory = (dir / "missing").string();
  window.AddRows({url("/files/a.txt")});
  window.Rows[0].items = "7";
  window.Labels[RunLabel::Status] = "old";
  window.RunListed();
  ASSERT_EQ(window.Errors.size(), 1u);
  EXPECT_EQ(window.Errors[0].first, "Bad Output Directory");
  EXPECT_EQ(window.Errors[0].second, "The directory \"" + (dir / "missing").string() + "\" does not exist. Cancelling download.");
  EXPECT_EQ(window.Rows[0].items, "") << "the reset happens before the checks";
  EXPECT_EQ(window.Labels[RunLabel::Status], "-");
  EXPECT_TRUE(window.MainTabShown);
  EXPECT_TRUE(window.BusyCalls.empty());

  FakeWindow empty;
  empty.Settings.downloadDirectory = dir.string();
  empty.RunLinks();
  ASSERT_EQ(empty.Errors.size(), 1u);
  EXPECT_EQ(empty.Errors[0], (std::pair<std::string, std::string>{"Error", "You have not specified any URLs to scan."}));
}

TEST(LocalPaths, NamingTable) {
  const std::pair<std::string, std::string> page[] = {
      {"http://host/a/b.zip", "host/a/b.zip"},
      {"http://host:8080/a/b.zip", "host_8080/a/b.zip"},
      {"http://user:pw@host.example/f.zip", "host.example/f.zip"},
      {"http://host/a/", "host/a/"},
      {"http://host/q?x=1:2", "host/q_x=1_2"},
      {"http://host:80/a", "host_80/a"},
      // https shares the tree; its default port is left out of the folder name.
      {"https://host/a/b.zip", "host/a/b.zip"},
      {"HTTPS://host:443/a", "host/a"},
      {"https://host:8443/a", "host_8443/a"},
      {"https://user:pw@host.example:443/f.zip", "host.example/f.zip"},
      {"https://host:4430/a", "host_4430/a"},
  };
  for (const auto& [url, path] : page) EXPECT_EQ(LocalPaths::RelativePathFor(url), path) << url;
  const std::pair<std::string, std::string> listed[] = {
      {"http://host", "host/index.html"},
      {"http://host/", "host/index.html"},
      {"http://host/dir/", "host/dir/index.html"},
      {"http://host/readme", "host/readme.txt"},
      {"http://host/cgi?a=1", "host/cgi_a=1.txt"},
      {"http://host/a.html?x=1", "host/a.html_x=1"},
      {"http://host/page.htm", "host/page.htm"},
  };
  for (const auto& [url, path] : listed)
    EXPECT_EQ(LocalPaths::WithTextExtension(LocalPaths::ListedRelativePathFor(url), url), path) << url;
  EXPECT_EQ(LocalPaths::MaskPassword("http://joe:secret@host.example/a"), "http://joe:****@host.example/a");
  EXPECT_EQ(LocalPaths::MaskPassword("http://secret@host.example/a"), "http://****@host.example/a");
  EXPECT_EQ(LocalPaths::MaskPassword("http://host.example/a"), "http://host.example/a");
  EXPECT_EQ(LocalPaths::MaskPassword("https://joe:secret@host.example/a"), "https://joe:****@host.example/a");
  EXPECT_EQ(LocalPaths::UserNameOf("https://joe:secret@host.example/a"), "joe");
  EXPECT_EQ(LocalPaths::PasswordOf("https://joe:secret@host.example/a"), "secret");
  EXPECT_EQ(LocalPaths::WithoutUserInfo("https://joe:secret@host.example/a"), "https://host.example/a");
  EXPECT_EQ(LocalPaths::ListedRelativePathFor("https://host"), "host/index.html");
}

}  // namespace
