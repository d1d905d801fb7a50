// The same cases one transfer at a time and four at once, through the one
// transfer loop: resuming a partial file (Range and If-Range sent, a changed
// resource, a refused range), a login asked once, and pages read while
// their files download.
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "FakeWindow.h"
#include "TestServers.h"
#include "engine/TargetWriter.h"

namespace fs = std::filesystem;

namespace {

using TestServers::FilesBelow;

// A window that notes, in order, each file that finished and each row's count.
struct OrderedWindow : FakeWindow {
  std::vector<std::string> Events;
  void OnFileFinished(const FileResult& result) override {
    FakeWindow::OnFileFinished(result);
    Events.push_back("file " + result.url.substr(result.url.rfind('/') + 1));
  }
  void SetRowItems(int row, const std::string& value) override {
    FakeWindow::SetRowItems(row, value);
    if (!value.empty()) Events.push_back("row " + std::to_string(row));
  }
};

class TransferWidthsTest : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    web = new TestServers::Nginx;
    const std::string www = web->DocumentRoot();
    TestServers::WriteFile(www + "/site/d/page.html",
                           "<html><body>\n"
                           "<a href=\"a.zip\">a</a> <a href=\"A.ZIP\">A</a>\n"
                           "<a href='/site/root.zip'>root</a> <a href=\"../up.zip\">up</a>\n"
                           "<a href=\"javascript:void(0)\">js</a>\n"
                           "<a href=\"a.zip\">again</a> <a href=\"a.zip\">and again</a>\n"
                           "<a href=\"page2.html\">html</a> <a href=\"missing.zip\">404</a>\n"
                           "<img src=\"logo.gif\"> <img src='/pics/a.gif'> <img src=\"logo.gif\">\n"
                           "</body></html>\n");
    for (const char* file : {"/site/d/a.zip", "/site/d/A.ZIP", "/site/root.zip", "/site/up.zip", "/site/d/logo.gif",
                             "/pics/a.gif"})
      TestServers::WriteFile(www + file, std::string("content of ") + file);
    TestServers::WriteFile(www + "/files/plain.txt", "no page\n");
    // A page that takes about 1.5 s through /slow/ (40 KB/s), with one link at its end.
    std::string slow = "<html>";
    while (slow.size() < 60 * 1024) slow += "<p>filler text of a slow page</p>\n";
    slow += "<a href=\"/site/late.zip\">late</a></html>";
    TestServers::WriteFile(www + "/files/slowpage.html", slow);
    TestServers::WriteFile(www + "/site/late.zip", "late file");
  }
  static void TearDownTestSuite() {
    delete web;
    web = nullptr;
  }

  void SetUp() override {
    dir = fs::path(downloads.Path());
    window.Settings.downloadDirectory = dir.string();
    window.Settings.fileTypes = {".zip"};
    window.Settings.simultaneousDownloads = GetParam();
  }
  std::string url(const std::string& path) const { return web->Url(path); }
  fs::path hostDir() const { return dir / ("127.0.0.1_" + std::to_string(web->Port())); }
  std::vector<std::string> Logged(const std::string& marker) const { return web->LoggedLines(marker); }
  std::string Suffix() const { return "w" + std::to_string(GetParam()); }

  static TestServers::Nginx* web;
  TestServers::TempDir downloads;
  fs::path dir;
  FakeWindow window;
};
TestServers::Nginx* TransferWidthsTest::web = nullptr;

INSTANTIATE_TEST_SUITE_P(OneAndFourAtOnce, TransferWidthsTest, ::testing::Values(1, 4),
                         [](const ::testing::TestParamInfo<int>& info) { return "N" + std::to_string(info.param); });

// A header value as nginx's access log writes it: quotes escaped.
std::string LoggedText(const std::string& value) {
  std::string logged;
  for (const char c : value) logged += c == '"' ? std::string("\\x22") : std::string(1, c);
  return logged;
}

// A partial file as a cut transfer leaves it: its bytes and the validator
// of the version they came from.
void PlantPartial(const fs::path& target, const std::string& bytes, const std::string& validator) {
  TestServers::WriteFile(target.string() + ".part", bytes);
  ASSERT_EQ(::setxattr((target.string() + ".part").c_str(), "user.quarrow.validator", validator.data(), validator.size(), 0), 0)
      << "the test folder's filesystem must hold user extended attributes";
}

TEST_P(TransferWidthsTest, ResumeTable) {
  std::string content;
  for (int i = 0; content.size() < 100 * 1024; ++i) content += std::to_string(i) + ";";
  const auto size = static_cast<std::int64_t>(content.size());
  struct Case {
    const char* name;
    std::int64_t kept;      // bytes of the partial file
    bool sameVersion;       // its validator is the server's
    int status;             // what the server must answer
    FileOutcome outcome;
  };
  const Case cases[] = {
      {"continues", 30000, true, 206, FileOutcome::Arrived},
      {"changed", 30000, false, 200, FileOutcome::Arrived},
      {"refused", size + 5, true, 416, FileOutcome::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("/files/resume_") + c.name + Suffix() + ".bin";
    TestServers::WriteFile(web->DocumentRoot() + name, content);
    ASSERT_TRUE(window.Client.Head(url(name)));
    const std::string validator = TargetWriter::ValidatorOf(window.Client.Response());
    ASSERT_FALSE(validator.empty());
    const fs::path target = hostDir() / name.substr(1);
    // A partial file of another version holds other bytes.
    const std::string held =
        c.sameVersion ? content.substr(0, static_cast<std::size_t>(std::min(c.kept, size))) + std::string(5, ';')
                      : std::string(static_cast<std::size_t>(c.kept), '#');
    PlantPartial(target, held.substr(0, static_cast<std::size_t>(c.kept)), c.sameVersion ? validator : "\"another\"");

    FakeWindow run;
    run.Settings = window.Settings;
    run.AddRows({url(name)});
    run.RunListed();
    ASSERT_EQ(run.Results.size(), 1u);
    const FileResult& result = run.Results[0];
    EXPECT_EQ(result.outcome, c.outcome) << result.reason;
    EXPECT_EQ(run.LinesStartingWith("Partial file " + target.string() + ".part: resuming at ").size(), 1u);
    const std::vector<std::string> requests = Logged("GET " + name);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].find("range=bytes=" + std::to_string(c.kept) + "-|"), std::string::npos) << requests[0];
    EXPECT_NE(requests[0].find("ifrange=" + LoggedText(c.sameVersion ? validator : "\"another\"") + "|"), std::string::npos)
        << requests[0];
    EXPECT_NE(requests[0].find("status=" + std::to_string(c.status)), std::string::npos) << requests[0];
    EXPECT_FALSE(fs::exists(target.string() + ".part")) << "continued, replaced or dropped";
    if (c.outcome == FileOutcome::Arrived) {
      EXPECT_EQ(TestServers::ReadFile(target.string()), content) << "byte for byte the server's version";
      EXPECT_EQ(result.bytes, c.status == 206 ? size - c.kept : size) << "only the rest was fetched";
      // The progress shown counts the whole file, what was held included.
      if (GetParam() == 1) {
        EXPECT_EQ(run.WorkTotals, (std::vector<std::int64_t>{size}));
        EXPECT_EQ(run.LastWork, size);
      } else {
        ASSERT_FALSE(run.Progress.empty());
        EXPECT_EQ(run.Progress.back(), std::make_pair(size, size));
      }
    } else {
      EXPECT_FALSE(fs::exists(target));
      EXPECT_NE(result.reason.find("416"), std::string::npos) << result.reason;
    }
  }
}

TEST_P(TransferWidthsTest, ALoginIsAskedOnceForAServer) {
  struct Answering : FakeWindow {
    int asked = 0;
    bool OnAuthorization(const AuthRequest&, std::string& user, std::string& password) override {
      ++asked;
      user = TestServers::Nginx::kUser;
      password = TestServers::Nginx::kPassword;
      return true;
    }
  } answering;
  answering.Settings = window.Settings;
  answering.AddRows({url("/auth/secret.txt?" + Suffix() + "{1-4}")});
  answering.RunListed();
  EXPECT_EQ(answering.asked, 1);
  ASSERT_EQ(answering.Results.size(), 4u);
  for (const FileResult& result : answering.Results) EXPECT_EQ(result.outcome, FileOutcome::Arrived) << result.reason;

  struct Cancelling : FakeWindow {
    int asked = 0;
    bool OnAuthorization(const AuthRequest&, std::string&, std::string&) override {
      ++asked;
      return false;
    }
  } cancelling;
  cancelling.Settings = window.Settings;
  cancelling.Settings.fileExistsAction = 0;
  cancelling.AddRows({url("/auth/secret.txt?no" + Suffix() + "{1-3}")});
  cancelling.RunListed();
  EXPECT_EQ(cancelling.asked, GetParam() == 1 ? 3 : 1) << "one at a time each file asks; at once, a cancel holds for the run";
  ASSERT_EQ(cancelling.Results.size(), 3u);
  for (const FileResult& result : cancelling.Results) EXPECT_EQ(result.status, 401);
}

// A file the user keeps at the file-exists question counts as handled, and
// while the question is open the status line names that file.
TEST_P(TransferWidthsTest, FiguresCountAFileKeptAtTheQuestion) {
  struct Asking : FakeWindow {
    std::string statusWhenAsked;
    FileExistsAnswer FileExistsPrompt(const std::string& path) override {
      statusWhenAsked = Labels[RunLabel::Status];
      return FakeWindow::FileExistsPrompt(path);
    }
  } asking;
  asking.Settings = window.Settings;
  asking.Settings.fileExistsAction = 1;
  asking.Answers = {FileExistsAnswer::No};
  const std::string kept = (hostDir() / ("site/root.zip_" + Suffix())).string();
  TestServers::WriteFile(kept, "mine");
  asking.AddRows({url("/site/up.zip?" + Suffix()), url("/site/root.zip?" + Suffix())});
  asking.RunListed();
  EXPECT_EQ(asking.statusWhenAsked, "File Already Exists: " + kept);
  EXPECT_EQ(asking.Labels[RunLabel::Count], "2/2");
  EXPECT_EQ(asking.Labels[RunLabel::Status], "Done");
  EXPECT_EQ(asking.Rows[1].image, 1) << "the kept file is on disk";
  EXPECT_EQ(TestServers::ReadFile(kept), "mine");
}

// The page scan gives the same rows, files and duplicates either way.
TEST_P(TransferWidthsTest, PagesGiveTheSameOutcome) {
  window.AddRows({url("/site/d/page.html?" + Suffix()), url("/files/plain.txt"), url("/status/404")});
  window.RunLinks();
  EXPECT_EQ(window.Rows[0].items, "7");
  EXPECT_EQ(window.Rows[1].items, "Error: Wrong content type: text/plain");
  EXPECT_EQ(window.Rows[2].items, "Error: 404");
  EXPECT_EQ(window.Labels[RunLabel::Duplicates], "3");
  EXPECT_EQ(FilesBelow(hostDir()), (std::vector<std::string>{"site/d/a.zip", "site/root.zip", "site/up.zip"}));
  EXPECT_EQ(window.Labels[RunLabel::Count], "4/4");
  EXPECT_EQ(window.Labels[RunLabel::Status], "Done, 3 failed") << "missing.zip, and the two rows";
  EXPECT_EQ(window.Rows[0].image, 2) << "one of its files failed";
  EXPECT_EQ(window.Rows[1].image, 2);

  FakeWindow images;
  images.Settings = window.Settings;
  images.AddRows({url("/site/d/page.html?img" + Suffix())});
  images.RunImages();
  EXPECT_EQ(images.Rows[0].items, "3");
  EXPECT_EQ(images.Rows[0].image, 1) << "every image arrived";
  const std::vector<std::string> image = Logged("GET /pics/a.gif");
  ASSERT_FALSE(image.empty());
  EXPECT_NE(image.back().find("|cc=no-cache|pragma=no-cache|"), std::string::npos) << image.back();
  EXPECT_NE(Logged("GET /site/d/page.html?img" + Suffix()).at(0).find("ref=" + url("/site/d/page.html?img" + Suffix())),
            std::string::npos)
      << "an image scan presents the page itself";
  // One at a time a HEAD judges each page first; at once its GET does.
  const std::string log = web->AccessLog();
  EXPECT_EQ(log.find("HEAD /site/d/page.html?" + Suffix() + " ") != std::string::npos, GetParam() == 1);
}

// With several at once, a page's files start while a slower page is still
// on its way; one at a time, every page is read before the first file.
TEST_P(TransferWidthsTest, FilesOfAReadPageDoNotWaitForTheOtherPages) {
  OrderedWindow run;
  run.Settings = window.Settings;
  run.AddRows({url("/site/d/page.html?order" + Suffix()), url("/slow/slowpage.html")});
  run.RunLinks();
  EXPECT_EQ(run.Rows[1].items, "1");
  EXPECT_TRUE(fs::exists(hostDir() / "site/late.zip"));
  const auto slowPageRead = std::find(run.Events.begin(), run.Events.end(), "row 1");
  const auto firstFile = std::find(run.Events.begin(), run.Events.end(), "file a.zip");
  ASSERT_NE(slowPageRead, run.Events.end());
  ASSERT_NE(firstFile, run.Events.end());
  EXPECT_EQ(firstFile < slowPageRead, GetParam() > 1);
}

// Stop ends the pages in flight and starts no file; Skip never cuts a page.
TEST_P(TransferWidthsTest, StopAndSkipWhilePagesAreRead) {
  FakeWindow skipping;
  skipping.Settings = window.Settings;
  skipping.AddRows({url("/slow/slowpage.html?skip" + Suffix())});
  skipping.OnPump = [&] { skipping.Run.SkipRequested = true; };
  skipping.RunLinks();
  EXPECT_EQ(skipping.Rows[0].items, "1") << "the page's last link was found: the whole page was read";

  FakeWindow stopping;
  stopping.Settings = window.Settings;
  stopping.AddRows({url("/slow/slowpage.html?stopA" + Suffix()), url("/slow/slowpage.html?stopB" + Suffix())});
  stopping.OnPump = [&] { stopping.Run.StopRequested = true; };
  stopping.RunLinks();
  EXPECT_EQ(stopping.Labels[RunLabel::Status], "Stopped");
  EXPECT_TRUE(stopping.Results.empty());
  EXPECT_TRUE(stopping.LinesStartingWith("Getting ").empty());

  // A Stop during the last page ends the run as stopped too.
  FakeWindow last;
  last.Settings = window.Settings;
  last.AddRows({url("/slow/slowpage.html?last" + Suffix())});
  last.OnPump = [&] { last.Run.StopRequested = true; };
  last.RunLinks();
  ASSERT_EQ(last.Summaries.size(), 1u);
  EXPECT_TRUE(last.Summaries[0].stopped);
  EXPECT_EQ(last.Labels[RunLabel::Status], "Stopped");
}

}  // namespace
