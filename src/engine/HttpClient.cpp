#include "engine/HttpClient.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "text/TextBasics.h"
#include "text/WebUrls.h"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

constexpr Milliseconds kPollInterval{50};  // no longer than the pump interval, so that each wait ends in a pump
constexpr Milliseconds kPumpInterval{50};
constexpr Milliseconds kWorkInterval{50};
constexpr int kMaxCredentialPrompts = 3;

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Fold(x) == Fold(y); });
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i)
    if (SameText(text.substr(i, part.size()), part)) return true;
  return false;
}

std::string TrimLine(std::string_view line) {
  while (!line.empty() && static_cast<unsigned char>(line.back()) <= 32) line.remove_suffix(1);
  while (!line.empty() && static_cast<unsigned char>(line.front()) <= 32) line.remove_prefix(1);
  return std::string(line);
}

// Splits "scheme://user:pass@host/path" into the URL without its user
// information, so that credentials travel only in the request fields.
std::string WithoutUserInfo(const std::string& url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return url;
  const std::size_t start = scheme + 3;
  const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
  const std::size_t at = url.rfind('@', end == 0 ? 0 : end - 1);
  if (at == std::string::npos || at < start) return url;
  return url.substr(0, start) + url.substr(at + 1);
}

// What the credential dialog names: the path and query of a direct request.
std::string PathOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  return path == std::string::npos ? std::string("/") : url.substr(path);
}

std::string HostOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const std::size_t end = std::min(url.find_first_of("/?#", start), url.size());
  std::string host = url.substr(start, end - start);
  for (char& c : host) c = Fold(c);
  return host;
}

// Digits only (no sign, no spaces), at most `maxDigits` of them.
std::optional<std::int64_t> ParseDecimal(std::string_view text, std::size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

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
};

// The URL as a request line can carry it: spaces, control bytes and bytes
// above 127 percent-encoded; everything else, "%" escapes included, as written.
std::string RequestUrl(const std::string& url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(url.size());
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 32 && byte < 127) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 15];
    }
  }
  return encoded;
}

// Why a secure connection failed, in the words a user acts on: the kind of
// failure first, then libcurl's own text.
std::string SecureFailureReason(CURLcode result, const std::string& detail) {
  const auto says = [&](const char* part) { return ContainsNoCase(detail, part); };
  std::string kind;
  if (says("expired"))
    kind = "certificate expired";
  else if (says("not yet valid"))
    kind = "certificate not yet valid";
  else if (says("subject name") || says("does not match") || says("hostname mismatch"))
    kind = "certificate name mismatch";
  else if (says("issuer") || says("self-signed") || says("self signed") || says("unknown ca"))
    kind = "certificate of an unknown issuer";
  else if (result == CURLE_SSL_CACERT_BADFILE)
    kind = "the CA bundle could not be read";
  else
    kind = "handshake failed";
  return "secure connection failed: " + kind + " (" + detail + ")";
}

bool IsSecureFailure(CURLcode result) {
  switch (result) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
      return true;
    default:
      return false;
  }
}

// The system's folder of trusted certificates as libcurl was built to use
// it, so that a further bundle adds to the system's store instead of
// replacing it.
std::string SystemCaPath(CURL* easy) {
  char* path = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_CAPATH, &path) == CURLE_OK && path) return path;
  return "/etc/ssl/certs";
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::string HttpResponse::Header(const std::string& name) const {
  for (const std::string& line : rawHeaders) {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos && SameText(TrimLine(std::string_view(line).substr(0, colon)), name))
      return TrimLine(std::string_view(line).substr(colon + 1));
  }
  return std::string();
}

bool HttpResponse::HasHeader(const std::string& name) const {
  for (const std::string& line : rawHeaders) {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos && SameText(TrimLine(std::string_view(line).substr(0, colon)), name)) return true;
  }
  return false;
}

struct HttpClient::Impl {
  explicit Impl(HttpClient& owner) : Owner(owner) {
    InitCurlOnce();
    Easy = curl_easy_init();
    Multi = curl_multi_init();
    curl_easy_setopt(Easy, CURLOPT_COOKIEFILE, "");  // the session's in-memory cookie store
  }
  ~Impl() {
    if (Multi) curl_multi_cleanup(Multi);
    if (Easy) curl_easy_cleanup(Easy);
  }

  HttpClient& Owner;
  CURL* Easy = nullptr;
  CURLM* Multi = nullptr;

  // Connection state, kept by the socket callbacks.
  int OpenSockets = 0;
  bool ConnectedReported = false;

  // Events noted inside libcurl's callbacks and delivered outside them, so
  // that an observer may call back into the client.
  enum class EventKind { Status, Connected, Disconnected, Redirect, RejectedRedirect };
  int Redirects = 0;             // redirects met in the request in progress
  std::string PendingLocation;   // the Location of the response being read
  std::vector<std::pair<EventKind, std::string>> Pending;
  bool Flushing = false;

  // The request in progress.
  bool InRequest = false;
  bool CarriesLogin = false;      // a server login goes with it
  bool InsecureRedirect = false;  // an https response sent it to http, and it was refused
  bool AbortRequested = false;
  BodySink* Sink = nullptr;
  bool BodyWanted = false;  // the current response is a 2xx one
  bool HeadersDone = false;
  bool SinkFailed = false;
  bool SinkBegun = false;
  bool WorkBegun = false;
  std::int64_t Received = 0;
  std::int64_t ReportedWork = -1;
  Clock::time_point LastWork;
  Clock::time_point LastActivity;
  Clock::time_point LastPump;
  char ErrorText[CURL_ERROR_SIZE] = "";

  // The throttle: a byte budget that grows at the set rate from the start
  // of the body, with a small first allowance.
  std::int64_t Rate = 0;
  std::int64_t Burst = 0;
  Clock::time_point BudgetStart;
  bool Paused = false;
  std::size_t PausedSize = 0;

  // Credentials answered in the dialog, for this program session only.
  std::map<std::string, std::pair<std::string, std::string>> ServerCredentials;
  std::map<std::string, std::pair<std::string, std::string>> ProxyCredentials;

  void Note(EventKind kind, std::string text = {}) { Pending.emplace_back(kind, std::move(text)); }

  void FlushEvents() {
    if (Flushing) return;
    Flushing = true;
    while (!Pending.empty()) {
      auto [kind, text] = Pending.front();
      Pending.erase(Pending.begin());
      HttpObserver& observer = Owner.Observer;
      if (kind == EventKind::Status) observer.OnStatus(text);
      if (kind == EventKind::Connected) observer.OnConnected();
      if (kind == EventKind::Disconnected) observer.OnDisconnected();
      if (kind == EventKind::Redirect || kind == EventKind::RejectedRedirect)
        observer.OnRedirect(Redirects, text, kind == EventKind::Redirect);
    }
    Flushing = false;
  }

  void CloseConnections() {
    curl_multi_cleanup(Multi);  // closes every cached connection
    Multi = curl_multi_init();
  }

  std::int64_t Allowance(Clock::time_point now) const {
    const auto elapsed = std::chrono::duration<double>(now - BudgetStart).count();
    return Burst + static_cast<std::int64_t>(static_cast<double>(Rate) * elapsed);
  }

  // ---- libcurl callbacks ----

  static curl_socket_t OpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
    auto* impl = static_cast<Impl*>(self);
    const curl_socket_t fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd == CURL_SOCKET_BAD) return fd;
    ++impl->OpenSockets;
    if (const int size = impl->Owner.Config.sendBufferSize; size > 0)
      ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    char host[64] = "";
    if (address->family == AF_INET || address->family == AF_INET6) {
      const void* raw =
          address->family == AF_INET
              ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_addr)
              : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(&address->addr)->sin6_addr);
      ::inet_ntop(address->family, raw, host, sizeof host);
    }
    impl->Note(EventKind::Status, std::string("Connecting to ") + host + ".");
    return fd;
  }

  static int CloseSocket(void* self, curl_socket_t fd) {
    auto* impl = static_cast<Impl*>(self);
    ::close(fd);
    if (impl->OpenSockets > 0 && --impl->OpenSockets == 0 && impl->ConnectedReported) {
      impl->ConnectedReported = false;
      impl->Note(EventKind::Disconnected);
    }
    return 0;
  }

  static int PrerequestReady(void* self, char*, char*, int, int) {
    auto* impl = static_cast<Impl*>(self);
    if (!impl->ConnectedReported) {
      impl->ConnectedReported = true;
      impl->Note(EventKind::Connected);
    }
    return CURL_PREREQFUNC_OK;
  }

  static std::size_t OnHeader(char* data, std::size_t, std::size_t size, void* self) {
    auto* impl = static_cast<Impl*>(self);
    HttpResponse& response = impl->Owner.Last;
    impl->LastActivity = Clock::now();
    const std::string line = TrimLine(std::string_view(data, size));
    if (line.rfind("HTTP/", 0) == 0) {
      // A new response (after a redirect, a 100 or a 401): only the last one counts.
      response.rawHeaders.clear();
      response.contentType.clear();
      response.contentLength = -1;
      response.statusLine = line;
      response.version = line.size() >= 8 ? line.substr(5, 3) : std::string();
      // The status code is the second word of the status line, -1 when it is no number.
      const std::size_t space = line.find(' ');
      const std::string_view code =
          space == std::string::npos ? std::string_view()
                                     : std::string_view(line).substr(space + 1, line.find(' ', space + 1) - space - 1);
      response.statusCode = static_cast<int>(ParseDecimal(code, 9).value_or(-1));
      impl->HeadersDone = false;
      impl->BodyWanted = false;
      impl->PendingLocation.clear();
    } else if (line.empty()) {
      impl->HeadersDone = true;
      if (response.statusCode >= 300 && response.statusCode < 400 && !impl->PendingLocation.empty()) {
        ++impl->Redirects;
        bool followed = impl->Owner.Config.handleRedirects && impl->Redirects <= impl->Owner.Config.redirectMaximum;
        if (followed && impl->LeavesSecureWithLogin()) {
          impl->InsecureRedirect = true;
          impl->Note(EventKind::RejectedRedirect, impl->PendingLocation);
          return 0;  // ends the transfer before libcurl follows
        }
        impl->Note(followed ? EventKind::Redirect : EventKind::RejectedRedirect, impl->PendingLocation);
      }
      impl->BodyWanted = response.statusCode >= 200 && response.statusCode < 300;
      if (impl->BodyWanted) impl->BudgetStart = Clock::now();
    } else {
      response.rawHeaders.push_back(line);
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos) {
        const std::string name = TrimLine(std::string_view(line).substr(0, colon));
        const std::string value = TrimLine(std::string_view(line).substr(colon + 1));
        if (SameText(name, "Content-Type")) response.contentType = value;
        if (SameText(name, "Location")) impl->PendingLocation = value;
        if (SameText(name, "Content-Length")) {
          response.contentLength = ParseDecimal(value, 18).value_or(-1);
        }
      }
    }
    return size;
  }

  // A login must not travel in the clear after an https request: such a
  // redirect is refused (libcurl is told so too, through the protocols it
  // may follow).
  bool LeavesSecureWithLogin() const {
    if (!CarriesLogin || !TextBasics::StartsWithNoCase(PendingLocation, "http://")) return false;
    char* scheme = nullptr;
    return curl_easy_getinfo(Easy, CURLINFO_SCHEME, &scheme) == CURLE_OK && scheme && SameText(scheme, "https");
  }

  static std::size_t OnBody(char* data, std::size_t, std::size_t size, void* self) {
    auto* impl = static_cast<Impl*>(self);
    if (!impl->BodyWanted || !impl->Sink) return size;  // error pages never reach the file
    if (!impl->SinkBegun) {
      impl->SinkBegun = true;
      if (!impl->Sink->Begin(impl->Owner.Last)) {
        impl->SinkFailed = true;
        return 0;
      }
    }
    if (impl->Rate > 0 && impl->Received + static_cast<std::int64_t>(size) > impl->Allowance(Clock::now())) {
      impl->Paused = true;
      impl->PausedSize = size;
      return CURL_WRITEFUNC_PAUSE;  // handed to us again once unpaused
    }
    if (!impl->Sink->Write(data, size)) {
      impl->SinkFailed = true;
      return 0;
    }
    impl->Received += static_cast<std::int64_t>(size);
    impl->LastActivity = Clock::now();
    return size;
  }
};

HttpClient::HttpClient(HttpObserver& observer) : Observer(observer), Self(std::make_unique<Impl>(*this)) {}

HttpClient::~HttpClient() = default;

bool HttpClient::Connected() const { return Self->OpenSockets > 0; }

void HttpClient::Disconnect() {
  if (Self->InRequest) {
    Self->AbortRequested = true;
    return;
  }
  Self->CloseConnections();
  Self->FlushEvents();
}

bool HttpClient::Head(const std::string& url) { return Perform(url, nullptr); }

bool HttpClient::Get(const std::string& url, BodySink& body) { return Perform(url, &body); }

bool HttpClient::GetText(const std::string& url, std::string& text) {
  text.clear();
  StringSink sink(text);
  return Perform(url, &sink);
}

bool HttpClient::Perform(const std::string& url, BodySink* body) {
  Impl& s = *Self;
  // One request at a time on one client; a refused nested call leaves the
  // running request and its response alone.
  if (s.InRequest) return false;
  Last = HttpResponse{};
  s.InRequest = true;
  s.AbortRequested = false;
  s.Redirects = 0;

  const std::string target = RequestUrl(WithoutUserInfo(url));
  const bool viaProxy = !Config.proxyServer.empty();
  const std::string serverKey = HostOf(target);
  const std::string proxyKey = Config.proxyServer + ":" + std::to_string(Config.proxyPort);

  CURL* easy = s.Easy;
  OptionSetter set{easy};
  set(CURLOPT_URL, target.c_str());
  // Plain HTTP only, for the request and for every redirect, unless secure
  // connections are allowed. Verification stays at libcurl's strict
  // defaults: the peer's chain and the host name.
  set(CURLOPT_PROTOCOLS_STR, Config.secureConnections ? "http,https" : "http");
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string caPath = Config.extraCaBundle.empty() ? std::string() : SystemCaPath(easy);
  set(CURLOPT_CAINFO, Config.extraCaBundle.empty() ? nullptr : Config.extraCaBundle.c_str());
  set(CURLOPT_CAPATH, caPath.empty() ? nullptr : caPath.c_str());
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_NOBODY, body ? 0L : 1L);
  if (body) set(CURLOPT_HTTPGET, 1L);
  set(CURLOPT_HTTP_VERSION, Config.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  set(CURLOPT_FOLLOWLOCATION, Config.handleRedirects ? 1L : 0L);
  set(CURLOPT_MAXREDIRS, static_cast<long>(Config.redirectMaximum));
  set(CURLOPT_USERAGENT, Config.userAgent.empty() ? nullptr : Config.userAgent.c_str());
  set(CURLOPT_REFERER, Fields.referer.empty() ? nullptr : Fields.referer.c_str());
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(Config.readTimeoutMs, 0)));

  s.Rate = Config.throttleBytesPerSecond > 0 ? Config.throttleBytesPerSecond : 0;
  long bufferSize = std::clamp<long>(Config.recvBufferSize, 1024, CURL_MAX_READ_SIZE);
  if (s.Rate > 0)
    bufferSize = std::clamp<long>(std::min<long>(bufferSize, static_cast<long>(s.Rate / 8)), 1024, bufferSize);
  s.Burst = std::min<std::int64_t>(bufferSize, s.Rate / 8);
  // A size only: libcurl refuses to change it while it still holds the
  // buffer of an earlier transfer, which then serves as it is.
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, bufferSize);

  // An empty proxy name connects directly, whatever the environment says.
  const std::string proxy = viaProxy ? Config.proxyServer + ":" + std::to_string(Config.proxyPort) : std::string();
  set(CURLOPT_PROXY, proxy.c_str());
  set(CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
  set(CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
  set(CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));

  const std::string range = Fields.rangeFrom > 0 ? std::to_string(Fields.rangeFrom) + "-" : std::string();
  set(CURLOPT_RANGE, range.empty() ? nullptr : range.c_str());
  s.ErrorText[0] = '\0';
  set(CURLOPT_ERRORBUFFER, s.ErrorText);

  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Accept: text/html, */*");
  headers = curl_slist_append(headers, "Content-Type: text/html");
  if (!range.empty() && !Fields.ifRange.empty())
    headers = curl_slist_append(headers, ("If-Range: " + Fields.ifRange).c_str());
  for (const auto& [name, value] : Fields.extraHeaders)
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
  set(CURLOPT_HTTPHEADER, headers);

  set(CURLOPT_OPENSOCKETFUNCTION, &Impl::OpenSocket);
  set(CURLOPT_OPENSOCKETDATA, &s);
  set(CURLOPT_CLOSESOCKETFUNCTION, &Impl::CloseSocket);
  set(CURLOPT_CLOSESOCKETDATA, &s);
  set(CURLOPT_PREREQFUNCTION, &Impl::PrerequestReady);
  set(CURLOPT_PREREQDATA, &s);
  set(CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
  set(CURLOPT_HEADERDATA, &s);
  set(CURLOPT_WRITEFUNCTION, &Impl::OnBody);
  set(CURLOPT_WRITEDATA, &s);

  // Credentials: the request's own (from the URL) first, then those the
  // user gave for this server or proxy earlier in the session.
  std::pair<std::string, std::string> server{Fields.username, Fields.password};
  if (server.first.empty() && server.second.empty())
    if (auto known = s.ServerCredentials.find(serverKey); known != s.ServerCredentials.end()) server = known->second;
  std::pair<std::string, std::string> proxyLogin;
  if (auto known = s.ProxyCredentials.find(proxyKey); known != s.ProxyCredentials.end()) proxyLogin = known->second;

  bool ok = false;
  int prompts = 0;
  s.Note(Impl::EventKind::Status, "Resolving hostname " + (viaProxy ? Config.proxyServer : serverKey) + ".");
  s.FlushEvents();
  for (;;) {
    const bool withServerLogin = !server.first.empty() || !server.second.empty();
    set(CURLOPT_USERNAME, withServerLogin ? server.first.c_str() : nullptr);
    s.CarriesLogin = withServerLogin;
    s.InsecureRedirect = false;
    // With a login, an https request may be sent on to https only.
    const bool secureOnly = withServerLogin && WebUrls::IsSecureUrl(target);
    set(CURLOPT_REDIR_PROTOCOLS_STR, !Config.secureConnections ? "http" : secureOnly ? "https" : "http,https");
    set(CURLOPT_PASSWORD, withServerLogin ? server.second.c_str() : nullptr);
    const bool withProxyLogin = viaProxy && (!proxyLogin.first.empty() || !proxyLogin.second.empty());
    set(CURLOPT_PROXYUSERNAME, withProxyLogin ? proxyLogin.first.c_str() : nullptr);
    set(CURLOPT_PROXYPASSWORD, withProxyLogin ? proxyLogin.second.c_str() : nullptr);

    // ---- one transfer ----
    Last = HttpResponse{};
    s.Sink = body;
    s.BodyWanted = s.HeadersDone = s.SinkFailed = s.SinkBegun = s.WorkBegun = s.Paused = false;
    s.Received = 0;
    s.ReportedWork = -1;
    const auto started = Clock::now();
    s.LastActivity = s.LastWork = s.LastPump = s.BudgetStart = started;
    bool timedOut = false;
    bool aborted = false;
    std::string multiFailure;  // the multi interface's own refusal, in words

    int running = 0;
    if (set.refusal != CURLE_OK) {
      multiFailure = "libcurl refused option " + std::to_string(static_cast<int>(set.refused)) + ": " +
                     curl_easy_strerror(set.refusal);
    } else if (const CURLMcode added = curl_multi_add_handle(s.Multi, easy); added != CURLM_OK) {
      multiFailure = std::string("libcurl could not start the transfer: ") + curl_multi_strerror(added);
    } else {
      running = 1;
    }
    while (running) {
      if (const CURLMcode performed = curl_multi_perform(s.Multi, &running); performed != CURLM_OK) {
        multiFailure = std::string("libcurl failed during the transfer: ") + curl_multi_strerror(performed);
        break;
      }
      s.FlushEvents();
      const auto now = Clock::now();
      if (body && s.HeadersDone && s.BodyWanted && !s.WorkBegun) {
        s.WorkBegun = true;
        Observer.OnWorkBegin(std::max<std::int64_t>(Last.contentLength, 0));
      }
      if (s.WorkBegun && s.Received != s.ReportedWork && now - s.LastWork >= kWorkInterval) {
        s.ReportedWork = s.Received;
        s.LastWork = now;
        Observer.OnWork(s.Received);
        if (Observer.WantsAbort(true)) s.AbortRequested = true;
      }
      if (!running) break;
      if (s.AbortRequested) {
        aborted = true;
        break;
      }
      if (Config.readTimeoutMs > 0 && !s.Paused && now - s.LastActivity > Milliseconds(Config.readTimeoutMs)) {
        timedOut = true;
        break;
      }
      if (s.Paused) {
        // Wait until the budget covers the held block, in short slices.
        const double needed = static_cast<double>(s.Received + static_cast<std::int64_t>(s.PausedSize) - s.Burst);
        const auto due = s.BudgetStart + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(needed / static_cast<double>(s.Rate)));
        if (now >= due) {
          s.Paused = false;
          s.LastActivity = now;
          curl_easy_pause(easy, CURLPAUSE_CONT);
        } else {
          std::this_thread::sleep_for(std::min<Clock::duration>(due - now, kPumpInterval));
        }
      } else if (const CURLMcode polled =
                     curl_multi_poll(s.Multi, nullptr, 0, static_cast<int>(kPollInterval.count()), nullptr);
                 polled != CURLM_OK) {
        multiFailure = std::string("libcurl failed while waiting: ") + curl_multi_strerror(polled);
        break;
      }
      if (Clock::now() - s.LastPump >= kPumpInterval) {
        s.LastPump = Clock::now();
        Observer.Pump();
        if (Observer.WantsAbort(s.WorkBegun)) s.AbortRequested = true;
      }
    }

    CURLcode result = multiFailure.empty() ? CURLE_OK : CURLE_FAILED_INIT;
    if (!aborted && !timedOut && multiFailure.empty()) {
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(s.Multi, &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) result = message->data.result;
    }
    curl_multi_remove_handle(s.Multi, easy);  // an unfinished transfer closes its connection
    if (aborted || timedOut || !multiFailure.empty()) {
      // Whatever is left of the connection must not be reused.
      s.CloseConnections();
    }
    s.FlushEvents();
    if (body && !body->Finish()) s.SinkFailed = true;
    // Every transfer of a body ends with its end event, a failed one too
    // (an error page, a refused connection), so that no display stays on it.
    if (body && !s.WorkBegun) {
      s.WorkBegun = true;
      Observer.OnWorkBegin(std::max<std::int64_t>(Last.contentLength, 0));
    }
    if (s.WorkBegun) {
      if (s.Received != s.ReportedWork) Observer.OnWork(s.Received);
      Observer.OnWorkEnd();
    }
    Last.aborted = aborted;
    Last.bodyBytes = s.Received;
    Last.transferError = static_cast<int>(result);
    if (!multiFailure.empty())
      Last.errorText = multiFailure;
    else if (timedOut)
      Last.errorText = "read time-out: no data for " + std::to_string(Config.readTimeoutMs) + " ms";
    else if (aborted)
      Last.errorText = "stopped";
    else if (s.SinkFailed)
      Last.errorText = "the file could not be written";
    else if (s.InsecureRedirect)
      Last.errorText = "redirect from https to http refused: the request carries a login";
    else if (result != CURLE_OK && IsSecureFailure(result))
      Last.errorText =
          SecureFailureReason(result, s.ErrorText[0] ? std::string(s.ErrorText) : curl_easy_strerror(result));
    else if (result != CURLE_OK)
      Last.errorText = s.ErrorText[0] ? std::string(s.ErrorText) : std::string(curl_easy_strerror(result));
    Last.secureFailure = result != CURLE_OK && IsSecureFailure(result);
    const bool success = Last.statusCode >= 200 && Last.statusCode < 300;
    ok = aborted ? success : (result == CURLE_OK && !timedOut && !s.SinkFailed && success);

    // ---- Basic credentials on 401 and 407 ----
    const bool askServer = Last.statusCode == 401 && !aborted;
    const bool askProxy = Last.statusCode == 407 && !aborted && viaProxy;
    if ((askServer || askProxy) && prompts < kMaxCredentialPrompts &&
        ContainsNoCase(Last.Header(askServer ? "WWW-Authenticate" : "Proxy-Authenticate"), "basic")) {
      ++prompts;
      AuthRequest request{askProxy, askProxy ? Config.proxyServer : (viaProxy ? target : PathOf(target))};
      auto& login = askProxy ? proxyLogin : server;
      std::string user = login.first, password = login.second;
      if (Observer.OnAuthorization(request, user, password)) {
        login = {user, password};
        (askProxy ? s.ProxyCredentials[proxyKey] : s.ServerCredentials[serverKey]) = login;
        continue;
      }
      s.CloseConnections();  // Cancel disconnects; the request fails with the challenge
      s.FlushEvents();
    }
    break;
  }

  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(easy, CURLOPT_RANGE, nullptr);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  curl_slist_free_all(headers);
  Fields.rangeFrom = 0;
  Fields.ifRange.clear();
  s.Sink = nullptr;
  s.InRequest = false;
  s.AbortRequested = false;
  return ok;
}
