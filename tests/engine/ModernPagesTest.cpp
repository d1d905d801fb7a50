// Runs with "Read pages as a browser does": what a page of today gives, at
// one transfer and at several, how files are named from the URL and from
// the server's answer, and names that try to leave the download folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "FakeWindow.h"
#include "TestServers.h"
#include "engine/LocalPaths.h"
#include "engine/TargetWriter.h"

namespace fs = std::filesystem;

namespace {

using TestServers::FilesBelow;

// Parameterised by the count of simultaneous downloads (1 or 4). Nginx serves the static pages and
// the scripted server gives answers with chosen headers.
class ModernPagesTest : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    web = new TestServers::Nginx;
    scripted = new TestServers::ScriptedServer;
    const std::string www = web->DocumentRoot();
    // The page mixes forms a browser does and does not show: an img inside the title, one written
    // by a script, srcset candidates, a picture source, lazy-load attributes with a `data:`
    // placeholder, and an `&amp;` in a query.
    TestServers::WriteFile(www + "/gallery/index.html",
                           "<!DOCTYPE html><html><head><title>Gallery <img src=no.jpg></title>\n"
                           "<script>document.write('<img src=\"script.jpg\">')</script></head><body>\n"
                           "<img srcset=\"a.jpg 1x, b.jpg 2x\" src=\"c.jpg\">\n"
                           "<picture><source srcset=\"p-480.webp 480w, p-960.webp 960w\"><img src=\"p.jpg\"></picture>\n"
                           "<img data-src=\"lazy1.jpg\" src=\"data:image/gif;base64,R0lGODlh\">\n"
                           "<img class=lazy data-original=\"lazy2.jpg\"><img data-lazy-src=lazy3.jpg>\n"
                           "<img data-srcset=\"l-1.jpg 1x, l-2.jpg 2x\">\n"
                           "<img src=\"pic.php?id=1&amp;size=2\">\n"
                           "</body></html>\n");
    for (const char* image : {"a.jpg", "b.jpg", "c.jpg", "p-480.webp", "p-960.webp", "p.jpg", "lazy1.jpg", "lazy2.jpg",
                              "lazy3.jpg", "l-1.jpg", "l-2.jpg", "pic.php"})
      TestServers::WriteFile(www + "/gallery/" + image, std::string("image ") + image);
    // Links resolve against the base href /files/. They use an escaped name, a raw name with `+`
    // and a space, and a UTF-8 name, beside mailto, javascript and area links.
    TestServers::WriteFile(www + "/based/page.html",
                           "<html><head><base href=\"/files/\"></head><body>\n"
                           "<a href=\"Beta%20Copy.zip\">Beta</a> <a href=\"c++ notes.zip\">notes</a>\n"
                           "<a href=\"r\xC3\xA9sum\xC3\xA9.zip\" title=\"\xC3\xA9t\xC3\xA9\">CV</a>\n"
                           "<a href=\"mailto:x@example.com\">mail</a> <a href=\"javascript:void(0)\">js</a>\n"
                           "<area href=\"map.zip\"></body></html>\n");
    for (const char* file : {"Beta Copy.zip", "c++ notes.zip", "r\xC3\xA9sum\xC3\xA9.zip", "map.zip", "alpha.zip"})
      TestServers::WriteFile(www + "/files/" + file, std::string("content of ") + file);
    // Each link tries to climb out of the download folder by a different route: plain, rooted,
    // percent-encoded and mixed-case dot-dots, a `..` host, and bare relative paths.
    TestServers::WriteFile(www + "/site/hostile.html",
                           "<a href=\"../../../../../../escape1.zip\">x</a>\n"
                           "<a href=\"/../../escape2.zip\">x</a>\n"
                           "<a href=\"..%2F..%2F..%2Fescape3.zip\">x</a>\n"
                           "<a href=\"%2e%2e/%2e%2e/escape4.zip\">x</a>\n"
                           "<a href=\"/a/%2e%2e%2f%2e%2e%2fescape5.zip\">x</a>\n"
                           "<a href=\"http://../escape6.zip\">x</a>\n"
                           "<a href=\"..\">x</a> <a href=\".\">x</a> <a href=\"x/../../..\">x</a>\n");
  }
  static void TearDownTestSuite() {
    delete web;
    delete scripted;
  }
  void SetUp() override {
    dir = fs::path(downloads.Path());
    window.Settings.downloadDirectory = dir.string();
    window.Settings.modernPages = true;
    // The test parameter sets how many transfers run at once.
    window.Settings.simultaneousDownloads = GetParam();
    window.Settings.fileTypes = {".zip"};
  }
  fs::path hostDir() const { return dir / ("127.0.0.1_" + std::to_string(web->Port())); }

  static TestServers::Nginx* web;
  static TestServers::ScriptedServer* scripted;
  TestServers::TempDir downloads;
  fs::path dir;
  FakeWindow window;
};
TestServers::Nginx* ModernPagesTest::web = nullptr;
TestServers::ScriptedServer* ModernPagesTest::scripted = nullptr;

TEST_P(ModernPagesTest, AGalleryGivesWhatABrowserShows) {
  window.AddRows({web->Url("/gallery/index.html")});
  window.RunImages();
  // The 9 items match the 9 files listed below: the largest srcset candidates, the picture source,
  // the lazy images and pic.php.
  EXPECT_EQ(window.Rows[0].items, "9");
  EXPECT_EQ(FilesBelow(hostDir()),
            (std::vector<std::string>{"gallery/b.jpg", "gallery/c.jpg", "gallery/l-2.jpg", "gallery/lazy1.jpg",
                                      "gallery/lazy2.jpg", "gallery/lazy3.jpg", "gallery/p-960.webp", "gallery/p.jpg",
                                      "gallery/pic.php_id=1&size=2"}))
      << "the largest candidates, the picture's source, the lazy images; nothing from the title or the script";
  const std::string log = web->AccessLogWith("GET /gallery/pic.php");
  // "set=" would appear if srcset text were sent as part of a URL.
  EXPECT_EQ(log.find("set="), std::string::npos) << "no garbled request";
  EXPECT_EQ(log.find("GET /gallery/a.jpg"), std::string::npos) << "the smaller candidate is not fetched";
  EXPECT_EQ(window.LinesStartingWith("**"), std::vector<std::string>{});
}

TEST_P(ModernPagesTest, LinksResolveAgainstTheBaseAndLandDecoded) {
  // Only `.zip` links count here; with mailto and javascript dropped, 4 remain.
  window.Settings.allFileTypes = false;
  window.AddRows({web->Url("/based/page.html")});
  window.RunLinks();
  EXPECT_EQ(window.Rows[0].items, "4") << "mailto and javascript are dropped";
  EXPECT_EQ(FilesBelow(hostDir()), (std::vector<std::string>{"files/Beta Copy.zip", "files/c++ notes.zip", "files/map.zip",
                                                             "files/r\xC3\xA9sum\xC3\xA9.zip"}));
}

TEST_P(ModernPagesTest, AnHttpsLinkWhileSecureConnectionsAreOffSaysWhere) {
  TestServers::WriteFile(web->DocumentRoot() + "/secure-links.html",
                         "<a href=\"https://127.0.0.1:1/x.zip\">x</a><a href=\"https://127.0.0.1:1/y.zip\">y</a>");
  window.AddRows({web->Url("/secure-links.html")});
  window.RunLinks();
  ASSERT_EQ(window.Results.size(), 2u);
  EXPECT_TRUE(window.Results[0].secureRefused) << window.Results[0].reason;
  // Two refused links, but the hint line appears once in the run's log.
  EXPECT_EQ(window.LinesStartingWith(WebUrls::kSecureConnectionsHint).size(), 1u) << "said once a run";
}

TEST_P(ModernPagesTest, ARedirectedFileIsNamedWhereItCameFrom) {
  window.Client.Settings().handleRedirects = true;
  // /go/alpha redirects and lands under the name from the answer, keeping its own folder.
  window.AddRows({web->Url("/go/alpha"), web->Url("/files/Beta%20Copy.zip")});
  window.RunListed();
  EXPECT_EQ(FilesBelow(hostDir()), (std::vector<std::string>{"files/Beta Copy.zip", "go/alpha.zip"}));
  ASSERT_EQ(window.Results.size(), 2u);
  EXPECT_EQ(window.LinesStartingWith("Saved as "),
            std::vector<std::string>{"Saved as " + (hostDir() / "go/alpha.zip").string() + ", the name the server gave"});
  // A redirect to a signed address: the path names the file, not its query.
  window.Rows = {{web->Url("/sig/alpha"), "", 0}, {web->Url("/files/a.txt?x=1"), "", 0}};
  window.RunListed();
  EXPECT_TRUE(fs::exists(hostDir() / "sig/alpha.zip"));
  EXPECT_TRUE(fs::exists(hostDir() / "files/a.txt_x=1")) << "no redirect: the name is the URL's, query and all";
  // The name it lands under is one more file that may exist: the choice applies to it.
  window.Settings.fileExistsAction = 2;
  window.Rows = {{web->Url("/go/alpha"), "", 0}};
  window.RunListed();
  ASSERT_EQ(window.Summaries.size(), 3u);
  EXPECT_EQ(window.Summaries[2].skipped, 1);
  EXPECT_EQ(window.Summaries[2].bytes, 0) << "skipped at the answer's headers, before its body";
  EXPECT_FALSE(fs::exists(hostDir() / "go/alpha.txt"));
  // Asked, the answer decides for that name.
  window.Settings.fileExistsAction = 1;
  window.Answers = {FileExistsAnswer::No};
  window.RunListed();
  EXPECT_EQ(window.Asked, std::vector<std::string>{(hostDir() / "go/alpha.zip").string()});
  EXPECT_EQ(window.Summaries.back().skipped, 1);
  TestServers::WriteFile((hostDir() / "go/alpha.zip").string(), "older");
  window.Answers = {FileExistsAnswer::Yes};
  window.RunListed();
  EXPECT_EQ(TestServers::ReadFile((hostDir() / "go/alpha.zip").string()), "content of alpha.zip");
  // A symbolic link of that name stays, and so does what it points at.
  TestServers::WriteFile((dir / "outside.txt").string(), "mine");
  fs::remove(hostDir() / "go/alpha.zip");
  // Replaces the landed file with a symbolic link pointing outside the host folder.
  fs::create_symlink(dir / "outside.txt", hostDir() / "go/alpha.zip");
  window.Settings.fileExistsAction = 0;
  window.Rows = {{web->Url("/go/alpha"), "", 0}};
  window.RunListed();
  EXPECT_TRUE(fs::is_symlink(hostDir() / "go/alpha.zip"));
  EXPECT_EQ(TestServers::ReadFile((dir / "outside.txt").string()), "mine");
  // The link is neither followed nor replaced, and the row counts as failed.
  EXPECT_EQ(window.Summaries.back().failed, 1);
}

TEST_P(ModernPagesTest, NothingIsWrittenOutsideTheDownloadDirectory) {
  window.Settings.allFileTypes = true;
  window.Settings.fileExistsAction = 0;
  window.AddRows({web->Url("/site/hostile.html"), web->Url("/files/..%2F..%2F..%2Fescape7.txt")});
  window.RunLinks();
  // Hostile URLs typed as rows, not only found on pages, go through the same checks.
  window.Rows = {{web->Url("/files/%2e%2e%2f%2e%2e%2fescape8.txt"), "", 0}, {"http://../../escape9.txt", "", 0}};
  window.RunListed();
  // Looks one level above the download folder, where a single climbing `..` would land.
  for (const auto& entry : fs::directory_iterator(dir.parent_path()))
    EXPECT_EQ(entry.path().filename().string().find("escape"), std::string::npos) << entry.path();
  for (const auto& file : FilesBelow(dir)) EXPECT_EQ(file.find("/../"), std::string::npos) << file;
}

TEST_P(ModernPagesTest, TheServersFileNameIsAPlainName) {
  window.Settings.fileExistsAction = 0;
  const std::pair<std::string, std::string> cases[] = {
      {"attachment; filename=\"report.pdf\"", "report.pdf"},
      {"attachment; filename=\"../../escape.txt\"", "escape.txt"},
      {"attachment; filename=\"/etc/passwd\"", "passwd"},
      {"attachment; filename=\"..\\\\..\\\\win.txt\"", "win.txt"},
      {"attachment; filename=\"..\"", "dot"},
      {"attachment; filename=\"\"", "empty"},
      {"attachment; filename=\"a\x01" "b\x1b[2J.txt\"", "a_b_[2J.txt"},
      {"attachment; filename*=UTF-8''na%C3%AFve%20cv.txt; filename=\"f.txt\"", "na\xC3\xAFve cv.txt"},
      {"attachment; filename*=UTF-8''..%2F..%2Fdeep.txt", "deep.txt"},
      {"attachment; filename=x:y?.txt", "x_y_.txt"},
      {"inline", "plain"},
  };
  std::vector<std::string> expected;
  int n = 0;
  for (const auto& [header, name] : cases) {
    std::string query;
    for (const unsigned char c : header) {
      char escaped[4];
      // The header goes in the query with every byte percent-escaped, for example `;` as `%3B`, so
      // control characters and quotes reach the server intact.
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      query += escaped;
    }
    // A name the header cannot give leaves the URL's own.
    const bool urlsOwn = name == "dot" || name == "empty" || name == "plain";
    const std::string own = "case" + std::to_string(++n);
    window.Rows.push_back({scripted->Url("/disposition/" + own + "?" + query), "", 0});
    // Case 5 (filename "..") expects `case5_<escaped query>.txt`: the URL's own name with the
    // query after an underscore, plus the `.txt` extension.
    expected.push_back(urlsOwn ? own + "_" + query + ".txt" : name);
  }
  // A name too long for a file system keeps the URL's own too.
  window.Rows.push_back({scripted->Url("/disposition/long?long"), "", 0});
  expected.push_back("long_long.txt");
  window.RunListed();
  // Takes the text after the last colon of the scripted server's base URL as the port for its host
  // folder.
  const fs::path folder = dir / ("127.0.0.1_" + scripted->Url("").substr(scripted->Url("").rfind(':') + 1)) / "disposition";
  // The expected list is sorted before being compared with FilesBelow's result.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesBelow(folder), expected);
  for (const auto& entry : fs::recursive_directory_iterator(dir.parent_path() / dir.filename()))
    EXPECT_EQ(fs::relative(entry.path(), dir).string().find(".."), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.parent_path() / "escape.txt"));
}

// Names the instances AtOnce1 and AtOnce4 after the parameter.
INSTANTIATE_TEST_SUITE_P(Transfers, ModernPagesTest, ::testing::Values(1, 4),
                         [](const auto& info) { return "AtOnce" + std::to_string(info.param); });

// Two transfers of one run may be named alike by their servers: without
// leave to replace, the second never overwrites what the first landed.
TEST(TargetWriter, ALandingNameTakenMeanwhileIsNotReplaced) {
  TestServers::TempDir folder;
  const std::string target = folder.Path() + "/planned.zip", landing = folder.Path() + "/named.zip";
  // The landing name is taken before the writer finishes.
  TestServers::WriteFile(landing, "landed first");
  TargetWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Open(target, false, true, error)) << error;
  ASSERT_TRUE(writer.Sink().Write("second", 6));
  ASSERT_TRUE(writer.Sink().Finish());
  errno = 0;
  // Completing to a name that exists, without leave to replace, fails with EEXIST, and the written
  // temporary file is removed.
  EXPECT_FALSE(writer.CompleteAs(landing, false));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(TestServers::ReadFile(landing), "landed first");
  EXPECT_EQ(FilesBelow(folder.Path()), std::vector<std::string>{"named.zip"}) << "no temporary file is left";
}

TEST(LocalPaths, DecodedNamesStayInTheirFolder) {
  const std::pair<std::string, std::string> cases[] = {
      {"http://h/files/Beta%20Copy.zip", "h/files/Beta Copy.zip"},
      {"http://h/caf%C3%A9.jpg", "h/caf\xC3\xA9.jpg"},
      {"http://h/a/..%2F..%2Fx", "h/a/.._.._x"},
      {"http://h/%2e%2e/%2E/x", "h/_../_./x"},
      {"http://h/a%00b%0Ac%7F", "h/a_b_c_"},
      {"http://h/q%3Ax%3Fy?z=%20/w", "h/q_x_y_z=%20/w"},
      {"http://h/%/%zz/%4", "h/%/%zz/%4"},
      {"http://h:8080/a%2fb", "h_8080/a_b"},
      {"http://u:p%40@h/%41", "h/A"},
  };
  for (const auto& [url, path] : cases) EXPECT_EQ(LocalPaths::DecodedRelativePathFor(url), path) << url;
  // Without escapes the names are today's, hostile ones included.
  for (const char* url : {"http://host/a/b.zip", "http://host:8080/a/b.zip", "http://host/q?x=1:2", "http://../../x",
                          "http://host/./a/../b", "https://host:443/a", "http://host/a/"})
    EXPECT_EQ(LocalPaths::DecodedRelativePathFor(url), LocalPaths::RelativePathFor(url)) << url;
  // A listed URL ending in `/` gets `index.html` as its file name.
  EXPECT_EQ(LocalPaths::DecodedListedRelativePathFor("http://h/dir/"), "h/dir/index.html");
  // From these cases: a query is dropped, `readme` without extension gets `.txt`, and a directory
  // URL or a 300-character name gives no name. With the second argument false there is no new name
  // at all.
  EXPECT_EQ(LocalPaths::NameFromAnswer("http://h/files/alpha.zip", true, "", true), "alpha.zip");
  EXPECT_EQ(LocalPaths::NameFromAnswer("http://h/files/alpha.zip?sig=abc&t=1", true, "", false), "alpha.zip");
  EXPECT_EQ(LocalPaths::NameFromAnswer("http://h/files/readme", true, "", true), "readme.txt");
  EXPECT_EQ(LocalPaths::NameFromAnswer("http://h/dir/", true, "", false), "");
  EXPECT_EQ(LocalPaths::NameFromAnswer("http://h/list.php?id=3", false, "", true), "") << "no redirect, no new name";
  EXPECT_EQ(LocalPaths::NameFromAnswer("http://h/" + std::string(300, 'x'), true, "", false), "");
}

}  // namespace
