// Secure connections against nginx serving http and https with certificates
// of a private CA: runs over https, links that mix the schemes, redirects
// between them, certificates that must be refused, CONNECT through a proxy,
// and the setting off.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "FakeWindow.h"
#include "TestServers.h"
#include "text/WebUrls.h"

namespace fs = std::filesystem;

namespace {

using Cert = TestServers::Nginx::Cert;

// One nginx with TLS on serves the whole suite. Each test gets a fresh temporary directory and its
// own window.
class SecureConnectionsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    web = new TestServers::Nginx(TestServers::Nginx::Tls::On);
    const std::string www = web->DocumentRoot();
    // Four small zip files plus a page whose links reach them in four ways: relative, absolute
    // http, absolute https, and from the root.
    for (const char* name : {"a", "b", "c", "d"})
      TestServers::WriteFile(www + "/mixed/" + name + ".zip", std::string("zip ") + name);
    TestServers::WriteFile(www + "/mixed/page.html",
                           "<a href=\"a.zip\">relative</a>\n"
                           "<a href=\"" + web->Url("/mixed/b.zip") + "\">absolute http</a>\n"
                           "<a href=\"" + web->SecureUrl("/mixed/c.zip") + "\">absolute https</a>\n"
                           "<a href=\"/mixed/d.zip\">from the root</a>\n");
  }
  static void TearDownTestSuite() {
    delete web;
    web = nullptr;
  }

  // Each test starts with secure connections on and with the private CA's file added as trusted.
  void SetUp() override {
    dir = fs::path(downloads.Path());
    window.Settings.downloadDirectory = dir.string();
    window.Settings.fileTypes = {".zip"};
    window.Settings.fileExistsAction = 0;
    HttpSettings& http = window.Client.Settings();
    http.secureConnections = true;
    http.extraCaBundle = web->CaFile();
  }
  static fs::path HostDir(const fs::path& root, int port) { return root / ("127.0.0.1_" + std::to_string(port)); }
  fs::path secureDir() const { return HostDir(dir, web->SecurePort()); }
  std::string Read(const fs::path& path) const { return TestServers::ReadFile(path.string()); }

  static TestServers::Nginx* web;
  TestServers::TempDir downloads;
  fs::path dir;
  FakeWindow window;
};
TestServers::Nginx* SecureConnectionsTest::web = nullptr;

TEST_F(SecureConnectionsTest, ListedFilesArriveOverOneReusedConnection) {
  // The query becomes part of the saved name, so big.bin?listed lands as big.bin_listed.
  window.AddRows({web->SecureUrl("/files/big.bin?listed"), web->SecureUrl("/files/a.txt?listed")});
  window.RunListed();
  EXPECT_EQ(window.Labels[RunLabel::Status], "Done");
  EXPECT_EQ(Read(secureDir() / "files/big.bin_listed"), Read(web->DocumentRoot() + "/files/big.bin"));
  EXPECT_EQ(Read(secureDir() / "files/a.txt_listed"), "hello from a\n");
  EXPECT_EQ(window.Log.at(0), "Getting " + web->SecureUrl("/files/big.bin?listed") + " TO " +
                                  (secureDir() / "files/big.bin_listed").string());

  // Both requests went over https on the first connection: one handshake.
  const std::string log = web->AccessLogWith("GET /files/a.txt?listed");
  // Returns the whole log line starting at the given request, or an empty string if the request is
  // absent.
  const auto line = [&](const std::string& request) {
    const std::size_t at = log.find(request);
    return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
  };
  const std::string first = line("GET /files/big.bin?listed"), second = line("GET /files/a.txt?listed");
  EXPECT_NE(first.find("|scheme=https|"), std::string::npos) << first;
  // Extracts the "|conn=…" field of the first request. The second request must show the same
  // connection with reqs=2, meaning one handshake served both.
  const std::string firstConnection = first.substr(first.find("|conn="), first.find("|reqs=") - first.find("|conn="));
  EXPECT_NE(second.find(firstConnection + "|reqs=2"), std::string::npos) << first << "\n" << second;
}

TEST_F(SecureConnectionsTest, LinksOfAnHttpsPageKeepItsSchemeUnlessTheyNameAnother) {
  window.AddRows({web->SecureUrl("/mixed/page.html")});
  window.RunLinks();
  EXPECT_EQ(window.Labels[RunLabel::Status], "Done");
  // A relative link inherits the https scheme and port of the page, which is why a.zip lands under
  // the secure port's directory.
  EXPECT_EQ(Read(secureDir() / "mixed/a.zip"), "zip a") << "relative: the page's scheme and port";
  EXPECT_EQ(Read(HostDir(dir, web->Port()) / "mixed/b.zip"), "zip b") << "an absolute http link stays http";
  EXPECT_EQ(Read(secureDir() / "mixed/c.zip"), "zip c");
  EXPECT_EQ(Read(secureDir() / "mixed/d.zip"), "zip d") << "from the root: the page's scheme and port";
}

TEST_F(SecureConnectionsTest, RedirectsIntoHttpsAndOutOfItWithoutALogin) {
  window.Client.Settings().handleRedirects = true;
  // The third row carries a user and password in the URL, and that row alone is expected to be
  // refused.
  window.AddRows({web->Url("/to-secure"), web->SecureUrl("/to-plain"),
                  "https://" + std::string(TestServers::Nginx::kUser) + ":" + TestServers::Nginx::kPassword + "@127.0.0.1:" +
                      std::to_string(web->SecurePort()) + "/to-plain"});
  window.RunListed();
  ASSERT_EQ(window.Results.size(), 3u);
  EXPECT_EQ(window.Results[0].outcome, FileOutcome::Arrived) << "http to https is followed";
  EXPECT_EQ(Read(window.Results[0].path), "hello from a\n");
  EXPECT_EQ(window.Results[1].outcome, FileOutcome::Arrived) << "https to http without a login is followed";
  EXPECT_EQ(window.Results[2].outcome, FileOutcome::Failed) << "a login never follows a redirect into plain http";
  EXPECT_EQ(window.Results[2].reason, "redirect from https to http refused: the request carries a login");
  // Every plain-http line in the access log must be free of Basic credentials, whichever redirect
  // produced it.
  std::istringstream log(web->AccessLog());
  for (std::string line; std::getline(log, line);)
    if (line.find("|scheme=http|") != std::string::npos)
      EXPECT_EQ(line.find("auth=Basic"), std::string::npos) << "a login sent in the clear: " << line;
}

TEST_F(SecureConnectionsTest, CertificatesThatMustNotBeTrustedAreRefusedWithTheirReason) {
  // The last case passes an empty CA file, so the private CA is not trusted and the issuer counts
  // as unknown.
  struct Case {
    std::string url, caFile, reason;
  } cases[] = {
      {web->SecureUrl("/files/a.txt", Cert::Expired), web->CaFile(), "certificate expired"},
      {web->SecureUrl("/files/a.txt", Cert::WrongHost), web->CaFile(), "certificate name mismatch"},
      {web->SecureUrl("/files/a.txt"), "", "certificate of an unknown issuer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    FakeWindow run;
    // Each case uses a fresh window with the suite's run settings, and sets the client settings
    // anew on that window's own client.
    run.Settings = window.Settings;
    run.Client.Settings().secureConnections = true;
    run.Client.Settings().extraCaBundle = c.caFile;
    run.AddRows({c.url});
    run.RunListed();
    ASSERT_EQ(run.Results.size(), 1u);
    EXPECT_EQ(run.Results[0].outcome, FileOutcome::Failed);
    // The rfind(…, 0) == 0 check is a prefix test: the reason must start "secure connection
    // failed: <reason> (", with some detail following.
    EXPECT_EQ(run.Results[0].reason.rfind("secure connection failed: " + c.reason + " (", 0), 0u)
        << run.Results[0].reason;
    ASSERT_FALSE(run.LinesStartingWith("****secure connection failed: " + c.reason).empty());
    EXPECT_EQ(run.Labels[RunLabel::Status], "Done, 1 failed");
    // A refused certificate must leave nothing on disk for the secure host.
    EXPECT_FALSE(fs::exists(HostDir(dir, web->SecurePort())));
  }
}

TEST_F(SecureConnectionsTest, WithTheSettingOffHttpsIsRefusedAsBefore) {
  window.Client.Settings().secureConnections = false;
  window.AddRows({web->SecureUrl("/files/a.txt"), web->Url("/files/a.txt")});
  window.RunListed();
  // Only the http row survives, because the https row is removed before the run starts.
  ASSERT_EQ(window.Rows.size(), 1u);
  EXPECT_EQ(window.Log.at(0), "Removed 1 row that are not http:// URLs");
  EXPECT_EQ(window.Log.at(1), WebUrls::kSecureConnectionsHint);
  EXPECT_EQ(window.Labels[RunLabel::Status], "Done; 1 row removed (not http:// URLs)");

  // A link or a redirect to https is refused by the client itself.
  std::string text;
  window.Client.Settings().handleRedirects = true;
  // Fetching an https URL directly fails without any HTTP status (-1). A redirect to https stops
  // at the 302 and carries the refusal text.
  EXPECT_FALSE(window.Client.GetText(web->SecureUrl("/files/a.txt"), text));
  EXPECT_EQ(window.Client.Response().statusCode, -1);
  EXPECT_FALSE(window.Client.GetText(web->Url("/to-secure"), text));
  EXPECT_EQ(window.Client.Response().statusCode, 302);
  EXPECT_EQ(window.Client.Response().errorText, WebUrls::kSecureRedirectRefused);

  // A listed file redirected there is told where https is turned on, as a removed https row is.
  FakeWindow redirected;
  // Copies the settings, in which secure connections are off, so this window's listed file is
  // redirected to https and refused.
  redirected.Settings = window.Settings;
  redirected.Client.Settings().handleRedirects = true;
  redirected.AddRows({web->Url("/to-secure")});
  redirected.RunListed();
  ASSERT_EQ(redirected.Results.size(), 1u);
  EXPECT_EQ(redirected.Results[0].reason, WebUrls::kSecureRedirectRefused);
  EXPECT_EQ(redirected.LinesStartingWith(WebUrls::kSecureConnectionsHint).size(), 1u);
}

// Through a proxy, https goes by CONNECT, and proxy credentials are asked for as for http.
TEST_F(SecureConnectionsTest, ThroughAProxyByConnect) {
  struct ProxyLogin : FakeWindow {
    int asked = 0;
    // Answers every credential request, counts how many there were, and checks that each one came
    // from the proxy.
    bool OnAuthorization(const AuthRequest& request, std::string& user, std::string& password) override {
      ++asked;
      EXPECT_TRUE(request.proxy);
      user = "proxyuser";
      password = "proxypass";
      return true;
    }
  } window;
  TestServers::Proxy guarded("proxyuser", "proxypass");
  HttpSettings& http = window.Client.Settings();
  http.secureConnections = true;
  http.extraCaBundle = web->CaFile();
  http.proxyServer = "127.0.0.1";
  http.proxyPort = guarded.Port();
  std::string text;
  ASSERT_TRUE(window.Client.GetText(web->SecureUrl("/files/a.txt?tunnelled"), text)) << window.Client.Response().errorText;
  EXPECT_EQ(text, "hello from a\n");
  // The proxy asks for credentials only once for the whole tunnelled fetch.
  EXPECT_EQ(window.asked, 1);
  // The origin's log shows the request in its ordinary form, which shows it travelled inside the
  // CONNECT tunnel.
  EXPECT_NE(web->AccessLogWith("tunnelled").find("GET /files/a.txt?tunnelled HTTP/1.1|HTTP/1.1|"), std::string::npos)
      << "the origin server saw the request itself, not a proxy's";
}

}  // namespace
