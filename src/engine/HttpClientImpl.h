// Inside the HTTP client: one transfer's state and libcurl callbacks, the
// throttle's byte budget, and what the client keeps between requests (the
// multi handle and its connections, the cookie share, session credentials,
// events waiting for the observer). Shared by the client and its transfer
// loop; no other part of the program includes it.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/HttpClient.h"

namespace HttpInternals {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

constexpr Milliseconds kPollInterval{50};  // no longer than the pump interval, so that each wait ends in a pump
constexpr Milliseconds kPumpInterval{50};
constexpr Milliseconds kWorkInterval{50};  // progress reports, at most this often a transfer
constexpr Milliseconds kExcusedQuestion{100};  // a shorter question is no pause
constexpr int kMaxCredentialPrompts = 3;
constexpr int kMostHostConnections = 16;  // however many transfers run at once
// What the read buffers of unthrottled transfers take together, and the
// least one gets (libcurl's own default).
constexpr long kReadBudget = 4L << 20;
constexpr long kSmallestRead = 16L << 10;
// Reads of 512 KiB (libcurl's largest) were no faster on a 1 GiB file and
// took the peak RSS from 13.7 to 17.5 MiB.
constexpr long kLargestRead = 256L << 10;
// A compressed page is refused once it decodes to more than this many times
// the bytes that came, beyond a first allowance, or past 1 GiB in all.
constexpr std::int64_t kDecodedRatio = 100;
constexpr std::int64_t kDecodedSlack = std::int64_t{4} << 20;
constexpr std::int64_t kLargestDecodedPage = std::int64_t{1} << 30;

bool SameText(std::string_view a, std::string_view b);
bool ContainsNoCase(std::string_view text, std::string_view part);
std::string TrimLine(std::string_view line);
// The URL as a request line can carry it, without its user information.
std::string RequestTarget(const std::string& url);
// What the credential dialog names: the path and query of a direct request.
std::string PathOf(const std::string& url);
std::string HostOf(const std::string& url);
// What a login given in the session is kept under: the scheme, host and
// port, so that a login given for https never goes to http in the clear.
std::string LoginKeyOf(const std::string& url);

// Sets libcurl options and keeps the first refusal, so that a request whose
// options did not all take fails with the reason instead of running half set up.
struct OptionSetter {
  CURL* easy;
  CURLcode refusal = CURLE_OK;
  CURLoption refused{};

  template <typename Value>
  void operator()(CURLoption option, Value value) {
    const CURLcode result = curl_easy_setopt(easy, option, value);
    if (result != CURLE_OK && refusal == CURLE_OK) {
      refusal = result;
      refused = option;
    }
  }
  std::string Refusal() const;
};

// A throttle's byte budget: it grows at the set rate from its start, with
// a small first allowance. One transfer owns it, or a parallel run shares
// it among its transfers so that the limit holds for their sum.
struct Throttle {
  std::int64_t Rate = 0;  // bytes a second; 0: no limit
  std::int64_t Burst = 0;
  std::int64_t MostCredit = 0;  // for a shared budget: what a pause may save up
  std::int64_t Spent = 0;
  bool Started = false;
  Clock::time_point Start;

  void Reset(std::int64_t rate, std::int64_t burst, std::int64_t block) {
    *this = Throttle{};
    Rate = rate;
    Burst = burst;
    MostCredit = burst + block;
  }
  void StartNow() {
    if (!Started) Start = Clock::now();
    Started = true;
  }
  bool Admits(std::int64_t more, Clock::time_point now) const;
  // When the budget will cover `more` bytes beyond what was spent.
  Clock::time_point DueFor(std::int64_t more) const;
  // A run's budget does not save up what went unused while no body came (a
  // question, a slow server): beyond a block and the first allowance, the
  // start moves on.
  void LimitCredit(Clock::time_point now);
};

// One request under way: its easy handle, the response it builds and where
// its body goes. libcurl's callbacks work on it.
struct Transfer {
  Transfer(HttpClient& owner, CURL* easy, HttpResponse& response) : Owner(owner), Easy(easy), Response(response) {}

  HttpClient& Owner;
  CURL* Easy;
  long BufferSize = 0;         // the handle's read size
  HttpResponse& Response;
  BodySink* Sink = nullptr;
  Throttle* Budget = nullptr;

  bool BodyWanted = false;  // the current response is a 2xx one
  bool HeadersDone = false;
  bool SinkFailed = false;
  bool SinkBegun = false;
  bool Paused = false;
  std::size_t PausedSize = 0;
  std::int64_t Received = 0;
  std::int64_t RangeAsked = 0;  // the byte the request asked its body from
  std::int64_t Held = 0;        // bytes before the body: the part a 206 continues
  Clock::time_point LastActivity;
  bool Requested = false;      // a connection took it: a read time-out may end it
  int Redirects = 0;           // redirects met in the request so far
  std::string PendingLocation;  // the Location of the response being read
  bool CarriesLogin = false;   // a server login goes with it
  bool InsecureRedirect = false;  // an https response sent it to http, and it was refused
  bool Compressed = false;     // encodings were offered (a page)
  bool Encoded = false;        // the current response is encoded
  bool BombRefused = false;    // it decoded to far more than came
  char ErrorText[CURL_ERROR_SIZE] = "";

  // Before each attempt of the request (a repeat after a login too).
  void BeginAttempt(BodySink* sink);
  // Whether `more` decoded bytes take the body past what its encoded size allows.
  bool DecodesTooLarge(std::size_t more) const;
  // Why the finished transfer failed, in words; empty when libcurl says it worked.
  std::string FailureText(CURLcode result) const;
  // A refusal of https while secure connections are off: a redirect to it, or an https URL asked for.
  bool RefusedSecureRedirect(CURLcode result) const;

  static std::size_t OnHeader(char* data, std::size_t, std::size_t size, void* self);
  static std::size_t OnBody(char* data, std::size_t, std::size_t size, void* self);

 private:
  bool LeavesSecureWithLogin() const;
};

bool IsSecureFailure(CURLcode result);

}  // namespace HttpInternals

struct HttpClient::Impl {
  explicit Impl(HttpClient& owner);
  ~Impl();

  HttpClient& Owner;
  CURLM* Multi = nullptr;  // drives every transfer; holds the open connections
  CURLSH* Share = nullptr;  // the session's cookies, for every handle
  // Handles of ended transfers, reset, kept for the next ones, with the size of their read buffer.
  std::vector<std::pair<CURL*, long>> SpareHandles;

  // Connection state, kept by the socket callbacks.
  int OpenSockets = 0;
  bool ConnectedReported = false;

  // Events noted inside libcurl's callbacks and delivered outside them, so
  // that an observer may call back into the client.
  enum class EventKind { Status, Connected, Disconnected, Redirect, RejectedRedirect };
  std::vector<std::tuple<EventKind, std::string, int>> Pending;
  bool Flushing = false;

  bool AbortRequested = false;
  TransferLoop* Loop = nullptr;  // the run of transfers under way, if any
  long HostConnections = 0;      // the multi handle's limit a host; 0: none
  int TransfersAtOnce = 1;       // the limit of the run under way

  // Credentials answered in the dialog, for this program session only.
  std::map<std::string, std::pair<std::string, std::string>> ServerCredentials;
  std::map<std::string, std::pair<std::string, std::string>> ProxyCredentials;

  void Note(EventKind kind, std::string text = {}, int count = 0) { Pending.emplace_back(kind, std::move(text), count); }
  void FlushEvents();
  void CloseConnections();

  // The read size a transfer gets now: by the throttle, or by how many run at once.
  long ReadBufferSize() const;
  // A handle with the cookie share and its read size (`bufferSize`) set,
  // nothing else: a spare of that size when there is one.
  CURL* NewHandle(long& bufferSize);
  // A transfer ended: every option goes back to libcurl's default, so that
  // no callback or range points at it, and the handle is spare.
  void ReleaseHandle(CURL* easy, long bufferSize);
  // Sets a request's options on its transfer's handle: the URL, the
  // protocols, the connection settings, the request fields; the header list
  // it returns lives until the transfer ends.
  curl_slist* SetRequestOptions(HttpInternals::Transfer& transfer, HttpInternals::OptionSetter& set,
                                const std::string& target, bool withBody, const HttpRequestFields& fields,
                                HttpInternals::Throttle& budget);
  // Sets the logins of one attempt: the server's and, through a proxy, the proxy's.
  void SetLogins(HttpInternals::Transfer& transfer, HttpInternals::OptionSetter& set, const std::string& target,
                 const std::pair<std::string, std::string>& server, const std::pair<std::string, std::string>& proxy);
  // The logins a request starts with: its own, else those given earlier in the session.
  std::pair<std::string, std::string> ServerLoginFor(const HttpRequestFields& fields, const std::string& target) const;
  std::pair<std::string, std::string> ProxyLogin() const;
  std::string ProxyKey() const;
  // A 401, or a proxy's 407, with a Basic challenge: a login can answer it.
  bool BasicChallenge(const HttpResponse& response) const;
  // After a 401 or 407 with a Basic challenge: asks the observer, and keeps
  // the answer for the session. False: no challenge to answer, or cancelled.
  bool AskLogin(const HttpResponse& response, const std::string& target, std::pair<std::string, std::string>& server,
                std::pair<std::string, std::string>& proxy);

  // libcurl's socket callbacks.
  static curl_socket_t OpenSocket(void* self, curlsocktype, curl_sockaddr* address);
  static int CloseSocket(void* self, curl_socket_t fd);
  // A connection is ready and the request about to go: for the transfer
  // whose data this is, its silence is counted from here.
  static int PrerequestReady(void* transfer, char*, char*, int, int);
};
