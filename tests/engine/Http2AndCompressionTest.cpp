// HTTP/2 over https and compressed pages, against nginx with http2 and gzip
// on: many files as streams of one connection, resume and Stop over
// HTTP/2, the HTTP 1.0 setting, a gzip page scanned to the links of the
// plain one, files fetched byte-exact, and a compression bomb refused.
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

using Cert = TestServers::Nginx::Cert;

// Fixture for every test below: one TLS-enabled nginx shared by the whole suite through the static
// pointer, plus a fresh temporary download folder and FakeWindow for each test.
class Http2AndCompressionTest : public ::testing::Test {
 protected:
  // Builds the suite's documents once, before any test runs. The thousand files are 4096 bytes
  // each, filled with one letter chosen by `i % 26`: h1.bin is all 'b', h26.bin all 'a', h27.bin
  // 'b' again.
  static void SetUpTestSuite() {
    web = new TestServers::Nginx(TestServers::Nginx::Tls::On);
    const std::string www = web->DocumentRoot();
    for (int i = 1; i <= 1000; ++i)
      TestServers::WriteFile(www + "/files/h" + std::to_string(i) + ".bin", std::string(4096, static_cast<char>('a' + i % 26)));
    std::string page = "<html><body>\n";
    // Each of the 40 entries links to `h(i % 24 + 1).bin`, so i=23 gives h24.bin and i=24 gives
    // h1.bin. The 40 links point at only 24 distinct files, and the repeated text lets the page
    // compress well, which the size comparison in AGzipPageGivesTheLinksOfThePlainOne depends on.
    for (int i = 1; i <= 40; ++i) page += "<p>An entry that repeats itself.</p><a href=\"h" + std::to_string(i % 24 + 1) + ".bin\">" + std::to_string(i) + "</a>\n";
    TestServers::WriteFile(www + "/files/list.html", page + "</body></html>\n");
    std::string resume;
    // Decimal counters joined by commas, appended until the text reaches at least 200 KiB. The
    // bytes differ by position, so a resume at the wrong offset shows up as a mismatch in the
    // byte-for-byte comparison.
    for (int i = 0; resume.size() < 200 * 1024; ++i) resume += std::to_string(i) + ",";
    TestServers::WriteFile(www + "/files/resume2.bin", resume);
    // A page whose gzip form decodes to 64 MB of nothing: about 64 KB on the wire.
    fs::create_directories(www + "/bomb");
    TestServers::WriteFile(www + "/bomb/page.html", "<html></html>");
    const std::string gz = www + "/bomb/page.html.gz";
    // 67108864 is 64 × 1024 × 1024 zero bytes, piped through gzip into page.html.gz beside the
    // plain page. The program's output goes to bomb.out.
    const pid_t maker = TestServers::StartProgram(
        {"/bin/sh", "-c", "head -c 67108864 /dev/zero | gzip -1 > '" + gz + "'"}, {}, "", www + "/bomb.out");
    // ASSERT inside a static setup returns from it, so if the archive could not be made the suite
    // fails here and does not test against a missing file.
    ASSERT_EQ(TestServers::WaitForExit(maker), 0);
  }
  static void TearDownTestSuite() {
    delete web;
    web = nullptr;
  }

  // Each test gets its own download folder and the `.bin` file type. Secure() runs last so the
  // window's client trusts the suite's certificate.
  void SetUp() override {
    dir = fs::path(downloads.Path());
    window.Settings.downloadDirectory = dir.string();
    window.Settings.fileExistsAction = 0;
    window.Settings.fileTypes = {".bin"};
    Secure(window);
  }
  // These are the client's own settings, separate from the window's Settings. Copying `Settings`
  // from one window to another does not carry them, so every extra FakeWindow must call this
  // itself.
  static void Secure(FakeWindow& w) {
    w.Client.Settings().secureConnections = true;
    w.Client.Settings().extraCaBundle = web->CaFile();
  }
  std::string h2(const std::string& path) const { return web->SecureUrl(path, Cert::Http2); }
  fs::path secureHostDir() const { return dir / ("127.0.0.1_" + std::to_string(web->SecurePort(Cert::Http2))); }
  std::vector<std::string> Logged(const std::string& marker) const { return web->LoggedLines(marker); }
  // Reads one `|name=value` field from an access-log line, returning an empty string when the
  // field is absent. With name "conn", `from` skips the 6 characters of `|conn=`. If no closing
  // '|' follows, `npos - from` is large and the rest of the line is taken.
  static std::string Field(const std::string& line, const std::string& name) {
    const std::size_t start = line.find("|" + name + "=");
    if (start == std::string::npos) return std::string();
    const std::size_t from = start + name.size() + 2;
    return line.substr(from, line.find('|', from) - from);
  }

  static TestServers::Nginx* web;
  TestServers::TempDir downloads;
  fs::path dir;
  FakeWindow window;
};
TestServers::Nginx* Http2AndCompressionTest::web = nullptr;

// With 100 transfers at once and a 5 s read time-out, any stream the client starves would fail.
// The `{1-1000}` range expands to the 1000 rows the result count checks.
TEST_F(Http2AndCompressionTest, ManyFilesAreStreamsOfOneConnection) {
  // A hundred at once, with the client's default (small) send-buffer setting.
  window.Settings.simultaneousDownloads = 100;
  window.Client.Settings().readTimeoutMs = 5000;
  window.AddRows({h2("/files/h{1-1000}.bin?streams")});
  window.RunListed();
  ASSERT_EQ(window.Results.size(), 1000u);
  for (const FileResult& result : window.Results) EXPECT_EQ(result.outcome, FileOutcome::Arrived) << result.reason;
  // The query is kept in the local name after an underscore, so `h7.bin?streams` lands as
  // `h7.bin_streams`.
  EXPECT_EQ(TestServers::ReadFile((secureHostDir() / "files/h7.bin_streams").string()),
            TestServers::ReadFile(web->DocumentRoot() + "/files/h7.bin"));
  std::set<std::string> connections;
  // Samples every 37th request (1, 38, … 1000), which is 28 requests. Each must be logged exactly
  // once, so none was retried, and over HTTP/2.
  for (int i = 1; i <= 1000; i += 37) {
    const std::vector<std::string> lines = Logged("GET /files/h" + std::to_string(i) + ".bin?streams ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("|HTTP/2.0|"), std::string::npos) << lines[0];
    connections.insert(Field(lines[0], "conn"));
  }
  EXPECT_LE(connections.size(), 2u) << "streams share a connection";
}

TEST_F(Http2AndCompressionTest, PlainHttpAndTheHttp10SettingStayOnHttp1) {
  std::string text;
  // Plain http on the same server always answers 1.1, since HTTP/2 here is reached only over TLS.
  ASSERT_TRUE(window.Client.GetText(web->Url("/files/a.txt?plain-h1"), text));
  EXPECT_EQ(window.Client.Response().version, "1.1");
  window.Client.Settings().http10 = true;
  // The http10 switch wins over the server's HTTP/2 offer on the secure port.
  ASSERT_TRUE(window.Client.GetText(h2("/files/a.txt?forced-h10"), text));
  EXPECT_EQ(text, "hello from a\n");
  EXPECT_NE(Logged("?forced-h10").at(0).find("|HTTP/1.0|"), std::string::npos);
  window.Client.Settings().http10 = false;
  ASSERT_TRUE(window.Client.GetText(h2("/files/a.txt?h2"), text));
  // The trailing space ends the match at the end of the request target, so `?h2` cannot match a
  // longer query.
  EXPECT_NE(Logged("?h2 ").at(0).find("|HTTP/2.0|"), std::string::npos);
}

// A file stopped over HTTP/2 is kept as a partial file and continued by the next run.
TEST_F(Http2AndCompressionTest, StopAndResumeOverHttp2) {
  // Runs once with a single transfer slot and once with four, so the stop and resume work is
  // exercised both alone and among parallel transfers.
  for (const int width : {1, 4}) {
    SCOPED_TRACE(width);
    const std::string name = "/paced/resume2.bin?w" + std::to_string(width);
    FakeWindow stopping;
    Secure(stopping);
    stopping.Settings = window.Settings;
    stopping.Settings.simultaneousDownloads = width;
    stopping.AddRows({h2(name)});
    // Both hooks request Stop once more than 40960 bytes have arrived. Stop therefore comes
    // whether the count is seen in the progress callback or in the recorded Progress list during a
    // pump.
    stopping.OnProgress = [&](std::int64_t received) {
      if (received > 40 * 1024) stopping.Run.StopRequested = true;
    };
    stopping.OnPump = [&] {
      if (!stopping.Progress.empty() && stopping.Progress.back().first > 40 * 1024) stopping.Run.StopRequested = true;
    };
    stopping.RunListed();
    // `/` binds tighter than `+=`, so the width is appended to the file name itself: width 4 gives
    // `<host>/paced/resume2.bin_w4`, not a subfolder.
    const fs::path target = secureHostDir() / "paced/resume2.bin_w" += std::to_string(width);
    ASSERT_TRUE(fs::exists(target.string() + ".part"));
    // The size of the `.part` file is the offset the second run must ask to resume from.
    const auto kept = fs::file_size(target.string() + ".part");
    EXPECT_EQ(stopping.Labels[RunLabel::Status], "Stopped");

    FakeWindow resuming;
    Secure(resuming);
    resuming.Settings = stopping.Settings;
    resuming.AddRows({h2(name)});
    resuming.RunListed();
    ASSERT_EQ(resuming.Results.size(), 1u);
    EXPECT_EQ(resuming.Results[0].outcome, FileOutcome::Arrived) << resuming.Results[0].reason;
    // The /paced/ location serves the same document as /files/, so the joined result must equal
    // the original byte for byte.
    EXPECT_EQ(TestServers::ReadFile(target.string()), TestServers::ReadFile(web->DocumentRoot() + "/files/resume2.bin"));
    // nginx logs a stream broken off by the client when it gets to it: wait for both lines.
    std::vector<std::string> requests = Logged("GET " + name + " ");
    // Polls at most 40 × 50 ms = 2 s for the broken-off stream's log line.
    for (int wait = 0; requests.size() < 2 && wait < 40; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      requests = Logged("GET " + name + " ");
    }
    ASSERT_EQ(requests.size(), 2u);
    // The lines come in the order nginx ended the streams: the resumed one is the one with a range.
    const std::string& resumed = Field(requests[0], "range") != "-" ? requests[0] : requests[1];
    EXPECT_NE(resumed.find("|HTTP/2.0|"), std::string::npos) << resumed;
    // If 45056 bytes were kept, the resumed request must carry `bytes=45056-` and get 206 Partial
    // Content back.
    EXPECT_EQ(Field(resumed, "range"), "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(Field(resumed, "status"), "206");
  }
}

// Pages are asked for compressed and scanned after decoding; files never are.
TEST_F(Http2AndCompressionTest, AGzipPageGivesTheLinksOfThePlainOne) {
  for (const int width : {1, 4}) {
    SCOPED_TRACE(width);
    FakeWindow run;
    run.Settings = window.Settings;
    run.Settings.simultaneousDownloads = width;
    // The same page is fetched twice: once from the plain location and once from the compressing
    // /gz/ location.
    run.AddRows({web->Url("/files/list.html?w" + std::to_string(width)), web->Url("/gz/list.html?w" + std::to_string(width))});
    run.RunLinks();
    // Both rows count all 40 links, repeats included, so decoding the compressed page lost none of
    // them.
    EXPECT_EQ(run.Rows[0].items, "40");
    EXPECT_EQ(run.Rows[1].items, "40");
    EXPECT_EQ(run.Labels[RunLabel::Status], "Done");
    const std::string gzPage = Logged("GET /gz/list.html?w" + std::to_string(width) + " ").at(0);
    const std::string plainPage = Logged("GET /files/list.html?w" + std::to_string(width) + " ").at(0);
    // `ae` is the logged Accept-Encoding; "-" would mean the request offered none.
    EXPECT_NE(Field(gzPage, "ae"), "-") << "a page offers encodings";
    // The compressed answer must be under a quarter of the plain one's bytes sent.
    EXPECT_LT(std::stoll(Field(gzPage, "sent")) * 4, std::stoll(Field(plainPage, "sent"))) << "and comes compressed";
  }
  // A file asked for through the compressing location comes as the server has it.
  FakeWindow file;
  file.Settings = window.Settings;
  file.AddRows({web->Url("/gz/list.html?asfile")});
  // Listed as a file rather than scanned as a page, it must arrive unencoded and equal the stored
  // page.
  file.RunListed();
  ASSERT_EQ(file.Results.size(), 1u);
  EXPECT_EQ(TestServers::ReadFile(file.Results[0].path), TestServers::ReadFile(web->DocumentRoot() + "/files/list.html"));
  EXPECT_EQ(Field(Logged("GET /gz/list.html?asfile ").at(0), "ae"), "-");
}

TEST_F(Http2AndCompressionTest, ACompressionBombIsAPageError) {
  for (const int width : {1, 4}) {
    SCOPED_TRACE(width);
    // Keeps the last reason a row failed with, for the message check below.
    struct Noting : FakeWindow {
      std::string reason;
      void OnRowFailed(int, const std::string& why) override { reason = why; }
    } noting;
    noting.Settings = window.Settings;
    noting.Settings.simultaneousDownloads = width;
    noting.AddRows({web->Url("/bomb/page.html?w" + std::to_string(width))});
    noting.RunLinks();
    EXPECT_EQ(noting.Rows[0].image, 2);
    // The refusal is driven by the ratio of decoded to received size, not by the decoded total
    // alone.
    EXPECT_NE(noting.reason.find("refused: the page decodes to more than 100 times"), std::string::npos) << noting.reason;
  }
  std::int64_t decoded = 0;
  // Counts decoded body bytes without keeping them, so a failure cannot use 64 MiB of memory.
  struct Counting : BodySink {
    std::int64_t& bytes;
    explicit Counting(std::int64_t& b) : bytes(b) {}
    bool Write(const char*, std::size_t size) override {
      bytes += static_cast<std::int64_t>(size);
      return true;
    }
  } counting(decoded);
  // Asks the client directly for compressed transfer, bypassing the page logic above, to show the
  // limit lives in the client.
  window.Client.Request().compressed = true;
  EXPECT_FALSE(window.Client.Get(web->Url("/bomb/page.html?direct"), counting));
  // 16 << 20 is 16 MiB, a quarter of the 64 MiB the archive would decode to.
  EXPECT_LT(decoded, std::int64_t{16} << 20) << "the body was given up long before its end";
}

}  // namespace
