// The HTTP client against real servers on 127.0.0.1: requests and
// responses, what goes on the wire, redirects, cookies, credentials,
// proxies, the time-out, the throttle and breaking off a transfer.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "TestServers.h"
#include "engine/HttpClient.h"

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed steady-clock time as fractional seconds, unaffected by wall-clock changes.
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Records the client's events and answers its credential questions from a script.
struct RecordingObserver : HttpObserver {
  // Filled by the On* callbacks below with "connected", "disconnected", "begin <total>" and "end";
  // Saw() searches it.
  std::vector<std::string> events;
  std::vector<AuthRequest> asked;
  std::vector<std::pair<std::string, std::string>> answers;  // none left: Cancel
  // The user and password the client had put in before the observer answered, one pair per
  // question, in order.
  std::vector<std::pair<std::string, std::string>> prefilled;
  // Lets a test act in the middle of a transfer, for example by calling Disconnect or starting a
  // nested request.
  std::function<void(std::int64_t)> onWork;
  std::function<bool()> wantsAbort;
  // The first gap is measured from the observer's construction, so a slow start of the request
  // counts too.
  Clock::time_point lastPump = Clock::now();
  double longestPumpGap = 0;
  int pumps = 0;

  void OnStatus(const std::string&) override {}
  void OnConnected() override { events.push_back("connected"); }
  void OnDisconnected() override { events.push_back("disconnected"); }
  void OnWorkBegin(std::int64_t total) override { events.push_back("begin " + std::to_string(total)); }
  void OnWork(std::int64_t bytes) override {
    if (onWork) onWork(bytes);
  }
  void OnWorkEnd() override { events.push_back("end"); }
  // Each question is recorded with its pre-filled pair. Scripted answers are used first in, first
  // out; when none is left it returns false, which the client treats as Cancel.
  bool OnAuthorization(const AuthRequest& request, std::string& user, std::string& password) override {
    asked.push_back(request);
    prefilled.emplace_back(user, password);
    if (answers.empty()) return false;
    std::tie(user, password) = answers.front();
    answers.erase(answers.begin());
    return true;
  }
  void Pump() override {
    longestPumpGap = std::max(longestPumpGap, SecondsSince(lastPump));
    lastPump = Clock::now();
    ++pumps;
  }
  // Ignores its argument and requests an abort only when a test has set `wantsAbort` and it
  // returns true.
  bool WantsAbort(bool) override { return wantsAbort && wantsAbort(); }
  bool Saw(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
};

// `observer` is declared before `client`, so it is constructed first and already exists when the
// client takes a reference to it.
class HttpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { web = new TestServers::Nginx; }
  static void TearDownTestSuite() {
    delete web;
    web = nullptr;
  }
  // The access-log line of the last request for `path`.
  static std::string LoggedRequest(const std::string& path) {
    // Fetches the log filtered to lines containing the path, then picks the last such line, so
    // repeated requests yield the newest.
    const std::string log = web->AccessLogWith(" " + path + " ");
    const std::size_t at = log.rfind(" " + path + " ");
    if (at == std::string::npos) return "<not logged>";
    const std::size_t start = log.rfind('\n', at);
    // When no newline precedes `at`, `start` is npos. The length `find - npos - 1` then wraps in
    // unsigned arithmetic to exactly the newline's position, so the substring runs from 0 to the
    // end of that line.
    return log.substr(start == std::string::npos ? 0 : start + 1, log.find('\n', at) - start - 1);
  }

  static TestServers::Nginx* web;
  RecordingObserver observer;
  // Every test gets a new client, so no cookies, credentials or open connection carry over between
  // tests.
  HttpClient client{observer};
};
TestServers::Nginx* HttpClientTest::web = nullptr;

// big.bin is 200 × 1024 × 16 = 3276800 bytes; the "begin" event carries that total from
// Content-Length.
TEST_F(HttpClientTest, GetStreamsTheBodyWithTransferEvents) {
  std::string body;
  StringSink sink(body);
  ASSERT_TRUE(client.Get(web->Url("/files/big.bin"), sink));
  EXPECT_EQ(body.size(), 200u * 1024 * 16);
  EXPECT_EQ(client.Response().statusCode, 200);
  EXPECT_EQ(client.Response().statusLine, "HTTP/1.1 200 OK");
  EXPECT_EQ(client.Response().version, "1.1");
  EXPECT_EQ(client.Response().contentLength, 200 * 1024 * 16);
  EXPECT_TRUE(observer.Saw("connected"));
  EXPECT_TRUE(observer.Saw("begin 3276800"));
  EXPECT_TRUE(observer.Saw("end"));
  EXPECT_TRUE(client.Connected()) << "HTTP/1.1 keeps the connection";
  client.Disconnect();
  EXPECT_FALSE(client.Connected());
  EXPECT_TRUE(observer.Saw("disconnected"));
}

// HEAD carries no body, so no "end" transfer event is sent.
TEST_F(HttpClientTest, HeadReadsHeadersWithoutBodyEvents) {
  ASSERT_TRUE(client.Head(web->Url("/files/page.html")));
  EXPECT_EQ(client.Response().statusCode, 200);
  EXPECT_EQ(client.Response().contentType, "text/html");
  EXPECT_GT(client.Response().contentLength, 0);
  EXPECT_FALSE(client.Response().Header("Server").empty());
  EXPECT_FALSE(observer.Saw("end"));
}

TEST_F(HttpClientTest, FailuresKeepTheirStatusAndReasonAndNeverReachTheSink) {
  struct Case {
    std::string url;
    int status;
    std::string reason;  // a part of the reason given; empty: an HTTP status, no transfer error
  };
  // `FreePort()` gives a port nothing listens on, so the connect is refused. `.invalid` names
  // never resolve. Each reason fragment drops its first letter so it matches whether the client's
  // text is capitalised or not.
  const Case cases[] = {
      {web->Url("/status/404"), 404, ""},
      {web->Url("/status/500"), 500, ""},
      {"http://127.0.0.1:" + std::to_string(TestServers::FreePort()) + "/x", -1, "onnect"},  // refused
      {"http://no-such-host.invalid/x", -1, "resolve"},
      {"https://127.0.0.1:" + std::to_string(web->Port()) + "/files/a.txt", -1, "rotocol"},  // before any connection
      {"ftp://127.0.0.1/x", -1, "rotocol"},
  };
  for (const auto& c : cases) {
    std::string body;
    StringSink sink(body);
    // Cleared per case so the "end" check below sees only this request's events.
    observer.events.clear();
    EXPECT_FALSE(client.Get(c.url, sink)) << c.url;
    EXPECT_EQ(client.Response().statusCode, c.status) << c.url;
    EXPECT_EQ(body, "") << c.url;
    if (c.reason.empty()) {
      EXPECT_EQ(client.Response().transferError, 0) << c.url;
    } else {
      EXPECT_NE(client.Response().transferError, 0) << c.url;
      EXPECT_NE(client.Response().errorText.find(c.reason), std::string::npos)
          << c.url << ": \"" << client.Response().errorText << "\"";
    }
    // Even a refused connection or an unknown scheme ends with an "end" event, so observers can
    // always close their progress display.
    EXPECT_TRUE(observer.Saw("end")) << c.url << ": a failed transfer ends like any other";
  }
}

TEST_F(HttpClientTest, StopEndsARequestThatReceivesNothing) {
  TestServers::SilentServer silent;
  // A read time-out of 0 means no time-out, so only the abort request can end a server that never
  // answers.
  client.Settings().readTimeoutMs = 0;  // no time-out: only Stop can end it
  const auto start = Clock::now();
  // From 0.3 s on, every abort poll says yes.
  observer.wantsAbort = [&] { return SecondsSince(start) > 0.3; };
  std::string text;
  client.GetText("http://127.0.0.1:" + std::to_string(silent.Port()) + "/", text);
  EXPECT_TRUE(client.Response().aborted);
  // The bound is 0.3 s until abort, 0.25 s to react and 0.2 s of margin, 0.75 s in all.
  EXPECT_LT(SecondsSince(start), 0.3 + 0.25 + 0.2) << "within a quarter of a second of the Stop (and a margin)";
  EXPECT_FALSE(client.Connected());
}

TEST_F(HttpClientTest, ANestedRequestIsRefusedAndLeavesTheRunningOneAlone) {
  std::string body;
  StringSink sink(body);
  bool nestedResult = true;
  // On the first progress of the outer GET, a HEAD is tried from inside the callback, then the
  // outer transfer is broken off.
  observer.onWork = [&](std::int64_t) {
    nestedResult = client.Head(web->Url("/files/a.txt"));
    client.Disconnect();
  };
  // The outer Get returns true because a transfer broken off by Disconnect counts as no failure.
  ASSERT_TRUE(client.Get(web->Url("/slow/big.bin?nested"), sink));
  EXPECT_TRUE(client.Response().aborted);
  EXPECT_FALSE(nestedResult);
  // A refused nested call must not overwrite the running request's Response.
  EXPECT_EQ(client.Response().statusCode, 200) << "the running request's response survives the refused call";
  EXPECT_EQ(client.Response().contentLength, 3276800);
}

TEST_F(HttpClientTest, AUrlWithSpacesIsSentEncoded) {
  TestServers::WriteFile(web->DocumentRoot() + "/files/with space.txt", "spaced\n");
  std::string text;
  ASSERT_TRUE(client.GetText(web->Url("/files/with space.txt"), text)) << client.Response().errorText;
  EXPECT_EQ(text, "spaced\n");
  // The space goes out as `%20`, and the log shows the encoded target with a 200 status.
  EXPECT_NE(LoggedRequest("/files/with%20space.txt").find("status=200"), std::string::npos);
}

TEST_F(HttpClientTest, RedirectsFollowedOnlyWhenAllowedAndNeverToHttps) {
  std::string text;
  // With redirects off by default, a 302 is a failure that keeps its Location for the caller.
  EXPECT_FALSE(client.GetText(web->Url("/redirect"), text));
  EXPECT_EQ(client.Response().statusCode, 302);
  EXPECT_EQ(client.Response().Header("Location"), web->Url("/files/a.txt"));

  client.Settings().handleRedirects = true;
  ASSERT_TRUE(client.GetText(web->Url("/moved"), text));
  EXPECT_EQ(text, "hello from a\n");

  // /loop keeps redirecting; after 3 hops the client stops and reports the last 302.
  client.Settings().redirectMaximum = 3;
  EXPECT_FALSE(client.GetText(web->Url("/loop"), text));
  EXPECT_EQ(client.Response().statusCode, 302);

  // Even with redirects on, a hop from http to https is not taken, and no body is delivered.
  EXPECT_FALSE(client.GetText(web->Url("/to-https"), text));
  EXPECT_EQ(text, "");
}

TEST_F(HttpClientTest, WhatGoesOnTheWire) {
  std::string text;
  // The log fields show the request headers as nginx received them, "-" for any the request did
  // not carry.
  client.Settings().http10 = true;
  ASSERT_TRUE(client.GetText(web->Url("/files/a.txt?plain"), text));
  const std::string plain = LoggedRequest("/files/a.txt?plain");
  EXPECT_NE(plain.find("|HTTP/1.0|"), std::string::npos) << plain;
  EXPECT_NE(plain.find("|ua=-|"), std::string::npos) << "no User-Agent when it is empty: " << plain;
  EXPECT_NE(plain.find("|ref=-|"), std::string::npos) << plain;
  EXPECT_NE(plain.find("|accept=text/html, */*|"), std::string::npos) << plain;
  EXPECT_NE(plain.find("|ct=text/html|"), std::string::npos) << plain;
  EXPECT_NE(plain.find("|cc=-|pragma=-|"), std::string::npos) << plain;

  client.Settings().http10 = false;
  client.Settings().userAgent = "Quarrow Test Agent";
  // The referer and extra headers are per request; the user agent is a client setting.
  client.Request().referer = "http://ref.example/dir/";
  client.Request().extraHeaders["Cache-Control"] = "no-cache";
  client.Request().extraHeaders["Pragma"] = "no-cache";
  ASSERT_TRUE(client.Head(web->Url("/files/a.txt?dressed")));
  const std::string dressed = LoggedRequest("/files/a.txt?dressed");
  // Checks the request line, protocol, user agent and referer together, in the order the log
  // format writes them.
  EXPECT_NE(dressed.find("HEAD /files/a.txt?dressed HTTP/1.1|HTTP/1.1|ua=Quarrow Test Agent|ref=http://ref.example/dir/|"),
            std::string::npos)
      << dressed;
  EXPECT_NE(dressed.find("|cc=no-cache|pragma=no-cache|"), std::string::npos) << dressed;
}

TEST_F(HttpClientTest, CookiesLastForTheSessionWhateverTheSwitch) {
  std::string text;
  // Turning cookies off does not drop the session's cookie store: the cookie set by /cookie/set is
  // still sent to /echo.
  client.Settings().allowCookies = false;
  ASSERT_TRUE(client.GetText(web->Url("/cookie/set"), text));
  ASSERT_TRUE(client.GetText(web->Url("/echo"), text));
  EXPECT_EQ(text, "cookie=session=abc123\n");
  // A second client on the same observer starts with an empty cookie store.
  HttpClient other(observer);
  ASSERT_TRUE(other.GetText(web->Url("/echo"), text));
  EXPECT_EQ(text, "cookie=\n") << "cookies belong to one client";
}

TEST_F(HttpClientTest, BasicCredentialsFromTheRequestOrTheQuestion) {
  std::string text;
  // From the request fields (the URL's user info): no question.
  client.Request().username = TestServers::Nginx::kUser;
  client.Request().password = TestServers::Nginx::kPassword;
  ASSERT_TRUE(client.GetText(web->Url("/auth/secret.txt"), text));
  EXPECT_EQ(text, "the secret\n");
  EXPECT_TRUE(observer.asked.empty());

  // Without: asked once with the path, then remembered for the session.
  HttpClient fresh(observer);
  // The first answer is rejected with a 401, so the client asks a second time; the second answer
  // succeeds.
  observer.answers = {{"wrong", "guess"}, {TestServers::Nginx::kUser, TestServers::Nginx::kPassword}};
  ASSERT_TRUE(fresh.GetText(web->Url("/auth/secret.txt?q=1"), text));
  ASSERT_EQ(observer.asked.size(), 2u);
  EXPECT_FALSE(observer.asked[0].proxy);
  EXPECT_EQ(observer.asked[0].target, "/auth/secret.txt?q=1");
  // The second question opens with the rejected pair, so a retry dialog shows what was last tried.
  EXPECT_EQ(observer.prefilled[1], (std::pair<std::string, std::string>{"wrong", "guess"}))
      << "the dialog opens with what the client holds";
  // The accepted login is reused for the same server without another question.
  ASSERT_TRUE(fresh.GetText(web->Url("/auth/secret.txt"), text));
  EXPECT_EQ(observer.asked.size(), 2u);

  // Cancel: the request fails with the 401 and the connection is closed.
  HttpClient cancelling(observer);
  observer.asked.clear();
  // `answers` is empty here, so the only question is cancelled.
  EXPECT_FALSE(cancelling.GetText(web->Url("/auth/secret.txt"), text));
  EXPECT_EQ(cancelling.Response().statusCode, 401);
  EXPECT_EQ(observer.asked.size(), 1u);
  EXPECT_FALSE(cancelling.Connected());
  EXPECT_EQ(text, "");

  // Rejected answers are asked again a bounded number of times.
  observer.asked.clear();
  // All five answers are wrong, yet only three questions are asked. The last two answers stay
  // unused in the observer.
  observer.answers = {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}};
  EXPECT_FALSE(cancelling.GetText(web->Url("/auth/secret.txt"), text));
  EXPECT_EQ(cancelling.Response().statusCode, 401);
  EXPECT_EQ(observer.asked.size(), 3u);
}

// A login the URL carries is the user's choice: when the server refuses it,
// the question decides, not a login given earlier for that server. A
// challenge no login can answer asks nothing and keeps the connection.
TEST_F(HttpClientTest, AUrlsOwnLoginIsNeverSwappedSilently) {
  std::string text;
  // The first request gets its login through the question; that login becomes the session's.
  observer.answers = {{TestServers::Nginx::kUser, TestServers::Nginx::kPassword}};
  ASSERT_TRUE(client.GetText(web->Url("/auth/secret.txt?first"), text));
  ASSERT_EQ(observer.asked.size(), 1u);

  client.Request().username = "someone";
  client.Request().password = "else";
  // The request's own login is refused. The client asks again, pre-filled with that login, instead
  // of trying the remembered one; with no answers left the question is cancelled.
  EXPECT_FALSE(client.GetText(web->Url("/auth/secret.txt?own"), text));
  EXPECT_EQ(client.Response().statusCode, 401);
  ASSERT_EQ(observer.asked.size(), 2u) << "asked, not answered with the session's login";
  EXPECT_EQ(observer.prefilled[1], (std::pair<std::string, std::string>{"someone", "else"}));

  observer.asked.clear();
  // A Digest challenge gets no question, and the connection survives the 401.
  EXPECT_FALSE(client.GetText(web->Url("/digest"), text));
  EXPECT_EQ(client.Response().statusCode, 401);
  EXPECT_TRUE(observer.asked.empty());
  EXPECT_TRUE(client.Connected()) << "nothing was cancelled; the connection stays for the next request";
}

TEST_F(HttpClientTest, ThroughAProxyWithAndWithoutCredentials) {
  TestServers::Proxy open;
  std::string text;
  client.Settings().proxyServer = "127.0.0.1";
  client.Settings().proxyPort = open.Port();
  ASSERT_TRUE(client.GetText(web->Url("/files/a.txt?proxied"), text));
  EXPECT_EQ(text, "hello from a\n");

  TestServers::Proxy guarded("proxyuser", "proxypass");
  // Drops the kept connection through the first proxy, so the next request connects anew to the
  // guarded one.
  client.Disconnect();
  client.Settings().proxyPort = guarded.Port();
  observer.answers = {{"proxyuser", "proxypass"}};
  ASSERT_TRUE(client.GetText(web->Url("/files/a.txt?guarded"), text));
  ASSERT_EQ(observer.asked.size(), 1u);
  EXPECT_TRUE(observer.asked[0].proxy);
  // For proxy questions the target is the proxy's host name, not a path.
  EXPECT_EQ(observer.asked[0].target, "127.0.0.1");

  // An empty server name connects directly again.
  client.Settings().proxyServer.clear();
  ASSERT_TRUE(client.GetText(web->Url("/files/a.txt?direct"), text));
}

TEST_F(HttpClientTest, ReadTimeOutEndsASilentRequest) {
  TestServers::SilentServer silent;
  // 600 ms of silence ends the request, so `took` must be at least about half a second and far
  // below 5 s.
  client.Settings().readTimeoutMs = 600;
  const auto start = Clock::now();
  std::string text;
  EXPECT_FALSE(client.GetText("http://127.0.0.1:" + std::to_string(silent.Port()) + "/", text));
  const double took = SecondsSince(start);
  EXPECT_EQ(client.Response().statusCode, -1);
  EXPECT_GE(took, 0.5);
  EXPECT_LT(took, 5.0);
  // The client pumps every 50 to 100 ms; the bound leaves room for a loaded machine.
  EXPECT_LE(observer.longestPumpGap, 0.35) << "the window is served while the request waits";
  EXPECT_GT(observer.pumps, 5);
}

// The throttle's own pauses are no silence of the server: a read time-out
// shorter than a pause does not end a throttled transfer.
TEST_F(HttpClientTest, ThrottlePausesDoNotCountAsSilence) {
  // At 2048 bytes/s with reads of 1024 bytes, each read is followed by about 0.5 s of pause,
  // longer than the 300 ms time-out. Reaching 4096 bytes takes about 2 s.
  client.Settings().throttleBytesPerSecond = 2048;
  client.Settings().recvBufferSize = 1024;
  client.Settings().readTimeoutMs = 300;
  std::string body;
  StringSink sink(body);
  // About 4 KiB at 2 KiB/s, in pauses of half a second each; then enough.
  observer.onWork = [&](std::int64_t bytes) {
    // Breaking off by hand marks the response aborted, which tells it apart from a time-out
    // failure.
    if (bytes >= 4096) client.Disconnect();
  };
  EXPECT_TRUE(client.Get(web->Url("/files/big.bin?paced"), sink));
  EXPECT_TRUE(client.Response().aborted) << "ended by us, not by the time-out: " << client.Response().errorText;
  EXPECT_GE(body.size(), 4096u);
}

TEST_F(HttpClientTest, ThrottleHoldsItsRateFromTheFirstSecond) {
  // The file is 3.2 MB; the transfer is broken off after 160 KiB, which at
  // 64 KiB/s takes about 2.5 s (an unpaced loopback transfer takes milliseconds).
  client.Settings().throttleBytesPerSecond = 64 * 1024;
  std::string body;
  StringSink sink(body);
  // Timing starts before the first byte, so a throttle that let the first second through unpaced
  // would finish early.
  const auto second = Clock::now();
  observer.onWork = [&](std::int64_t bytes) {
    if (bytes >= 160 * 1024) client.Disconnect();
  };
  ASSERT_TRUE(client.Get(web->Url("/files/big.bin?throttled2"), sink));
  const double took = SecondsSince(second);
  EXPECT_TRUE(client.Response().aborted);
  EXPECT_GE(body.size(), 160u * 1024);
  // 160 KiB at 64 KiB/s is 2.5 s; the bounds 1.8–4.5 s allow for scheduling.
  EXPECT_GT(took, 1.8) << "160 KiB at 64 KiB/s takes about 2.5 s";
  EXPECT_LT(took, 4.5);
}

TEST_F(HttpClientTest, DisconnectBreaksOffATransferAndKeepsWhatArrived) {
  std::string body;
  StringSink sink(body);
  // Breaks off the paced /slow/ transfer once 50 KiB have arrived.
  observer.onWork = [&](std::int64_t bytes) {
    if (bytes > 50 * 1024) client.Disconnect();
  };
  const auto start = Clock::now();
  EXPECT_TRUE(client.Get(web->Url("/slow/big.bin"), sink)) << "a broken-off transfer is no failure";
  EXPECT_TRUE(client.Response().aborted);
  EXPECT_EQ(client.Response().statusCode, 200);
  // The body keeps what arrived before the break, more than 50 KiB but less than the whole file.
  EXPECT_GT(body.size(), 50u * 1024);
  EXPECT_LT(body.size(), 3276800u);
  EXPECT_LT(SecondsSince(start), 10.0);
  EXPECT_FALSE(client.Connected());
  EXPECT_TRUE(observer.Saw("end"));

  observer.onWork = nullptr;
  std::string text;
  // After a Disconnect the client must open a new connection without any other call.
  ASSERT_TRUE(client.GetText(web->Url("/files/a.txt"), text)) << "the next request starts a new connection";
  EXPECT_EQ(text, "hello from a\n");
}

}  // namespace
