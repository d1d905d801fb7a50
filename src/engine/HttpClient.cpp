#include "engine/HttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/HttpClientImpl.h"
#include "text/TextBasics.h"
#include "text/WebUrls.h"

using namespace HttpInternals;

namespace {

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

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

// The system's trusted certificates as libcurl was built to find them: a
// bundle file and a folder. Handles are reused, so each request sets them
// again; a further bundle takes the file's place while the folder stays, so
// that it adds to the system's store instead of replacing it.
struct SystemCertificates {
  std::string bundle, folder;
};

const SystemCertificates& SystemStore() {
  static const SystemCertificates store = [] {
    SystemCertificates found;
    CURL* probe = curl_easy_init();
    char* text = nullptr;
    if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &text) == CURLE_OK && text) found.bundle = text;
    text = nullptr;
    if (curl_easy_getinfo(probe, CURLINFO_CAPATH, &text) == CURLE_OK && text) found.folder = text;
    curl_easy_cleanup(probe);
    if (found.folder.empty()) found.folder = "/etc/ssl/certs";
    return found;
  }();
  return store;
}

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// ---- Shared helpers ----

namespace HttpInternals {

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

std::string RequestTarget(const std::string& url) { return RequestUrl(WithoutUserInfo(url)); }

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

std::string LoginKeyOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  std::string key = scheme == std::string::npos ? std::string("http") : url.substr(0, scheme);
  for (char& c : key) c = Fold(c);
  return key + "://" + HostOf(url);
}

std::string OptionSetter::Refusal() const {
  return "libcurl refused option " + std::to_string(static_cast<int>(refused)) + ": " + curl_easy_strerror(refusal);
}

bool Throttle::Admits(std::int64_t more, Clock::time_point now) const {
  if (Rate <= 0) return true;
  const auto elapsed = std::chrono::duration<double>(now - Start).count();
  return Spent + more <= Burst + static_cast<std::int64_t>(static_cast<double>(Rate) * elapsed);
}

Clock::time_point Throttle::DueFor(std::int64_t more) const {
  const double needed = static_cast<double>(Spent + more - Burst);
  return Start + std::chrono::duration_cast<Clock::duration>(
                     std::chrono::duration<double>(needed / static_cast<double>(Rate)));
}

void Throttle::LimitCredit(Clock::time_point now) {
  if (Rate <= 0 || !Started) return;
  const double elapsed = std::chrono::duration<double>(now - Start).count();
  const double credit = static_cast<double>(Burst) + static_cast<double>(Rate) * elapsed - static_cast<double>(Spent);
  const double excess = credit - static_cast<double>(MostCredit);
  if (excess > 0)
    Start += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(excess / static_cast<double>(Rate)));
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

// ---- One transfer ----

void Transfer::BeginAttempt(BodySink* sink) {
  Response = HttpResponse{};
  Sink = sink;
  BodyWanted = HeadersDone = SinkFailed = SinkBegun = Paused = InsecureRedirect = Encoded = BombRefused = Requested = false;
  Received = Held = 0;
  LastActivity = Clock::now();
  ErrorText[0] = '\0';
}

bool Transfer::DecodesTooLarge(std::size_t more) const {
  // What came over the network so far, before decoding; a page may decode
  // to some megabytes more than a hundred times that, and never past 1 GiB.
  curl_off_t raw = 0;
  curl_easy_getinfo(Easy, CURLINFO_SIZE_DOWNLOAD_T, &raw);
  const std::int64_t decoded = Received + static_cast<std::int64_t>(more);
  return decoded > kLargestDecodedPage || decoded > kDecodedRatio * static_cast<std::int64_t>(raw) + kDecodedSlack;
}

std::string Transfer::FailureText(CURLcode result) const {
  if (BombRefused)
    return "refused: the page decodes to more than " + std::to_string(kDecodedRatio) +
           " times what came over the network (or past 1 GiB)";
  // The system's own words for a failed write ("No space left on device").
  if (SinkFailed)
    return Sink && Sink->WriteError() ? "the file could not be written: " + std::string(std::strerror(Sink->WriteError()))
                                      : "the file could not be written";
  if (InsecureRedirect) return "redirect from https to http refused: the request carries a login";
  if (result == CURLE_OK) return std::string();
  if (RefusedSecureRedirect(result) && !PendingLocation.empty()) return WebUrls::kSecureRedirectRefused;
  const std::string detail = ErrorText[0] ? std::string(ErrorText) : std::string(curl_easy_strerror(result));
  return IsSecureFailure(result) ? SecureFailureReason(result, detail) : detail;
}

bool Transfer::RefusedSecureRedirect(CURLcode result) const {
  if (result != CURLE_UNSUPPORTED_PROTOCOL || Owner.Config.secureConnections) return false;
  // libcurl was told to follow http only: the Location it could not follow is the last one heard.
  if (WebUrls::IsSecureUrl(PendingLocation)) return true;
  // Or the URL asked for was https itself (a link a page gave).
  char* url = nullptr;
  return PendingLocation.empty() && curl_easy_getinfo(Easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url &&
         WebUrls::IsSecureUrl(url);
}

bool Transfer::LeavesSecureWithLogin() const {
  // A login must not travel in the clear after an https request: such a
  // redirect is refused (libcurl is told so too, through the protocols it
  // may follow).
  if (!CarriesLogin || !TextBasics::StartsWithNoCase(PendingLocation, "http://")) return false;
  char* scheme = nullptr;
  return curl_easy_getinfo(Easy, CURLINFO_SCHEME, &scheme) == CURLE_OK && scheme && SameText(scheme, "https");
}

std::size_t Transfer::OnHeader(char* data, std::size_t, std::size_t size, void* self) {
  auto* transfer = static_cast<Transfer*>(self);
  HttpResponse& response = transfer->Response;
  HttpClient::Impl& client = *transfer->Owner.Self;
  transfer->LastActivity = Clock::now();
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
    transfer->HeadersDone = false;
    transfer->BodyWanted = false;
    transfer->Encoded = false;
    transfer->PendingLocation.clear();
  } else if (line.empty()) {
    transfer->HeadersDone = true;
    char* current = nullptr;
    if (curl_easy_getinfo(transfer->Easy, CURLINFO_EFFECTIVE_URL, &current) == CURLE_OK && current)
      response.effectiveUrl = current;
    response.redirects = transfer->Redirects;
    if (response.statusCode >= 300 && response.statusCode < 400 && !transfer->PendingLocation.empty()) {
      const HttpSettings& config = transfer->Owner.Config;
      const int count = ++transfer->Redirects;
      const bool followed = config.handleRedirects && count <= config.redirectMaximum;
      if (followed && transfer->LeavesSecureWithLogin()) {
        transfer->InsecureRedirect = true;
        client.Note(HttpClient::Impl::EventKind::RejectedRedirect, transfer->PendingLocation, count);
        return 0;  // ends the transfer before libcurl follows
      }
      client.Note(followed ? HttpClient::Impl::EventKind::Redirect : HttpClient::Impl::EventKind::RejectedRedirect,
                  transfer->PendingLocation, count);
    }
    transfer->BodyWanted = response.statusCode >= 200 && response.statusCode < 300;
    transfer->Held = response.statusCode == 206 ? transfer->RangeAsked : 0;
    if (transfer->BodyWanted && transfer->Budget) transfer->Budget->StartNow();
  } else {
    response.rawHeaders.push_back(line);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      const std::string name = TrimLine(std::string_view(line).substr(0, colon));
      const std::string value = TrimLine(std::string_view(line).substr(colon + 1));
      if (SameText(name, "Content-Type")) response.contentType = value;
      if (SameText(name, "Location")) transfer->PendingLocation = value;
      if (SameText(name, "Content-Length")) response.contentLength = ParseDecimal(value, 18).value_or(-1);
      if (SameText(name, "Content-Encoding") && !SameText(value, "identity")) transfer->Encoded = true;
    }
  }
  return size;
}

std::size_t Transfer::OnBody(char* data, std::size_t, std::size_t size, void* self) {
  auto* transfer = static_cast<Transfer*>(self);
  if (!transfer->BodyWanted || !transfer->Sink) return size;  // error pages never reach the file
  if (!transfer->SinkBegun) {
    transfer->SinkBegun = true;
    if (!transfer->Sink->Begin(transfer->Response)) {
      transfer->SinkFailed = true;
      return 0;
    }
  }
  if (transfer->Compressed && transfer->Encoded && transfer->DecodesTooLarge(size)) {
    transfer->BombRefused = true;
    return 0;
  }
  Throttle* budget = transfer->Budget;
  if (budget && !budget->Admits(static_cast<std::int64_t>(size), Clock::now())) {
    transfer->Paused = true;
    transfer->PausedSize = size;
    return CURL_WRITEFUNC_PAUSE;  // handed to us again once unpaused
  }
  if (!transfer->Sink->Write(data, size)) {
    transfer->SinkFailed = true;
    return 0;
  }
  transfer->Received += static_cast<std::int64_t>(size);
  if (budget) budget->Spent += static_cast<std::int64_t>(size);
  transfer->LastActivity = Clock::now();
  return size;
}

}  // namespace HttpInternals

// ---- What the client keeps between requests ----

HttpClient::Impl::Impl(HttpClient& owner) : Owner(owner) {
  InitCurlOnce();
  Multi = curl_multi_init();
  // The session's in-memory cookie store, shared by every handle.
  Share = curl_share_init();
  curl_share_setopt(Share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
}

HttpClient::Impl::~Impl() {
  if (Multi) curl_multi_cleanup(Multi);
  for (const auto& [easy, size] : SpareHandles) curl_easy_cleanup(easy);
  if (Share) curl_share_cleanup(Share);
}

long HttpClient::Impl::ReadBufferSize() const {
  // A throttled transfer reads in blocks of the receive-buffer setting (at
  // most an eighth of a second's worth): they are the throttle's grain. An
  // unthrottled one reads as much as the socket holds, up to 256 KiB, with
  // the transfers at once sharing a fixed budget, so that memory does not
  // grow with their number.
  const HttpSettings& config = Owner.Config;
  const long setting = std::clamp<long>(config.recvBufferSize, 1024, CURL_MAX_READ_SIZE);
  if (config.throttleBytesPerSecond > 0)
    return std::clamp<long>(std::min<long>(setting, static_cast<long>(config.throttleBytesPerSecond / 8)), 1024, setting);
  return std::clamp<long>(kReadBudget / std::max(TransfersAtOnce, 1), kSmallestRead, kLargestRead);
}

CURL* HttpClient::Impl::NewHandle(long& bufferSize) {
  // A handle never changes its read size once it has read with it: libcurl
  // allocates the buffer at a transfer's start and, in the versions we
  // meet, does not promise to resize it for a reused handle. So a spare
  // serves only transfers of its own size; the others go.
  const long size = bufferSize = ReadBufferSize();
  while (!SpareHandles.empty()) {
    const auto [easy, spareSize] = SpareHandles.back();
    SpareHandles.pop_back();
    if (spareSize == size) {
      curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, size);
      return easy;
    }
    curl_easy_cleanup(easy);
  }
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_SHARE, Share);
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, size);
  return easy;
}

void HttpClient::Impl::ReleaseHandle(CURL* easy, long bufferSize) {
  curl_easy_reset(easy);
  curl_easy_setopt(easy, CURLOPT_SHARE, Share);
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
  SpareHandles.emplace_back(easy, bufferSize);
}

void HttpClient::Impl::FlushEvents() {
  if (Flushing) return;
  Flushing = true;
  while (!Pending.empty()) {
    auto [kind, text, count] = Pending.front();
    Pending.erase(Pending.begin());
    HttpObserver& observer = Owner.Observer;
    if (kind == EventKind::Status) observer.OnStatus(text);
    if (kind == EventKind::Connected) observer.OnConnected();
    if (kind == EventKind::Disconnected) observer.OnDisconnected();
    if (kind == EventKind::Redirect || kind == EventKind::RejectedRedirect)
      observer.OnRedirect(count, text, kind == EventKind::Redirect);
  }
  Flushing = false;
}

void HttpClient::Impl::CloseConnections() {
  curl_multi_cleanup(Multi);  // closes every cached connection
  Multi = curl_multi_init();
  curl_multi_setopt(Multi, CURLMOPT_MAX_HOST_CONNECTIONS, HostConnections);
}

curl_socket_t HttpClient::Impl::OpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
  auto* impl = static_cast<Impl*>(self);
  const curl_socket_t fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (fd == CURL_SOCKET_BAD) return fd;
  ++impl->OpenSockets;
  // The send-buffer setting sizes the socket's send buffer, except where
  // HTTP/2 may run: with a buffer of a few KiB libcurl (7.88) stalls streams
  // of a multiplexed connection and opens further connections beside it.
  const HttpSettings& config = impl->Owner.Config;
  const bool mayCarryHttp2 = config.secureConnections && !config.http10;
  if (const int size = config.sendBufferSize; size > 0 && !mayCarryHttp2)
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

int HttpClient::Impl::CloseSocket(void* self, curl_socket_t fd) {
  auto* impl = static_cast<Impl*>(self);
  ::close(fd);
  if (impl->OpenSockets > 0 && --impl->OpenSockets == 0 && impl->ConnectedReported) {
    impl->ConnectedReported = false;
    impl->Note(EventKind::Disconnected);
  }
  return 0;
}

int HttpClient::Impl::PrerequestReady(void* data, char*, char*, int, int) {
  auto* transfer = static_cast<Transfer*>(data);
  transfer->Requested = true;
  transfer->LastActivity = Clock::now();
  Impl* impl = transfer->Owner.Self.get();
  if (!impl->ConnectedReported) {
    impl->ConnectedReported = true;
    impl->Note(EventKind::Connected);
  }
  return CURL_PREREQFUNC_OK;
}

curl_slist* HttpClient::Impl::SetRequestOptions(Transfer& transfer, OptionSetter& set, const std::string& target,
                                                bool withBody, const HttpRequestFields& fields, Throttle& budget) {
  const HttpSettings& config = Owner.Config;
  set(CURLOPT_URL, target.c_str());
  // Plain HTTP only, for the request and for every redirect, unless secure
  // connections are allowed. Verification stays at libcurl's strict
  // defaults: the peer's chain and the host name.
  set(CURLOPT_PROTOCOLS_STR, config.secureConnections ? "http,https" : "http");
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  const SystemCertificates& system = SystemStore();
  const std::string& bundle = config.extraCaBundle.empty() ? system.bundle : config.extraCaBundle;
  set(CURLOPT_CAINFO, bundle.empty() ? nullptr : bundle.c_str());
  set(CURLOPT_CAPATH, system.folder.c_str());
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_NOBODY, withBody ? 0L : 1L);
  if (withBody) set(CURLOPT_HTTPGET, 1L);
  // HTTP/2 only where ALPN offers it, over https; http:// stays HTTP/1.1,
  // and the HTTP 1.0 setting forces 1.0 everywhere. A new transfer waits to
  // learn whether a connection being opened to its server multiplexes,
  // rather than opening one more.
  const bool offerHttp2 = config.secureConnections && !config.http10;
  set(CURLOPT_HTTP_VERSION, config.http10 ? CURL_HTTP_VERSION_1_0
                            : offerHttp2  ? CURL_HTTP_VERSION_2TLS
                                          : CURL_HTTP_VERSION_1_1);
  set(CURLOPT_PIPEWAIT, offerHttp2 ? 1L : 0L);
  // "" offers every encoding this libcurl decodes.
  set(CURLOPT_ACCEPT_ENCODING, fields.compressed ? "" : nullptr);
  transfer.Compressed = fields.compressed;
  set(CURLOPT_FOLLOWLOCATION, config.handleRedirects ? 1L : 0L);
  set(CURLOPT_MAXREDIRS, static_cast<long>(config.redirectMaximum));
  set(CURLOPT_USERAGENT, config.userAgent.empty() ? nullptr : config.userAgent.c_str());
  set(CURLOPT_REFERER, fields.referer.empty() ? nullptr : fields.referer.c_str());
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(config.readTimeoutMs, 0)));

  // The handle's read size (set when it was made) is the throttle's grain.
  const std::int64_t rate = config.throttleBytesPerSecond > 0 ? config.throttleBytesPerSecond : 0;
  const long bufferSize = transfer.BufferSize;
  if (!budget.Started) budget.Reset(rate, std::min<std::int64_t>(bufferSize, rate / 8), bufferSize);
  transfer.Budget = rate > 0 ? &budget : nullptr;

  // An empty proxy name connects directly, whatever the environment says.
  const bool viaProxy = !config.proxyServer.empty();
  const std::string proxy = viaProxy ? config.proxyServer + ":" + std::to_string(config.proxyPort) : std::string();
  set(CURLOPT_PROXY, proxy.c_str());
  set(CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
  set(CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
  set(CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));

  const std::string range = fields.rangeFrom > 0 ? std::to_string(fields.rangeFrom) + "-" : std::string();
  transfer.RangeAsked = fields.rangeFrom;
  set(CURLOPT_RANGE, range.empty() ? nullptr : range.c_str());
  set(CURLOPT_ERRORBUFFER, transfer.ErrorText);

  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Accept: text/html, */*");
  headers = curl_slist_append(headers, "Content-Type: text/html");
  if (!range.empty() && !fields.ifRange.empty())
    headers = curl_slist_append(headers, ("If-Range: " + fields.ifRange).c_str());
  for (const auto& [name, value] : Owner.Fields.extraHeaders)
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
  set(CURLOPT_HTTPHEADER, headers);

  set(CURLOPT_OPENSOCKETFUNCTION, &Impl::OpenSocket);
  set(CURLOPT_OPENSOCKETDATA, this);
  set(CURLOPT_CLOSESOCKETFUNCTION, &Impl::CloseSocket);
  set(CURLOPT_CLOSESOCKETDATA, this);
  set(CURLOPT_PREREQFUNCTION, &Impl::PrerequestReady);
  set(CURLOPT_PREREQDATA, &transfer);
  set(CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
  set(CURLOPT_HEADERDATA, &transfer);
  set(CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
  set(CURLOPT_WRITEDATA, &transfer);
  return headers;
}

void HttpClient::Impl::SetLogins(Transfer& transfer, OptionSetter& set, const std::string& target,
                                 const std::pair<std::string, std::string>& server,
                                 const std::pair<std::string, std::string>& proxyLogin) {
  const HttpSettings& config = Owner.Config;
  const bool withServerLogin = !server.first.empty() || !server.second.empty();
  set(CURLOPT_USERNAME, withServerLogin ? server.first.c_str() : nullptr);
  set(CURLOPT_PASSWORD, withServerLogin ? server.second.c_str() : nullptr);
  transfer.CarriesLogin = withServerLogin;
  // With a login, an https request may be sent on to https only.
  const bool secureOnly = withServerLogin && WebUrls::IsSecureUrl(target);
  set(CURLOPT_REDIR_PROTOCOLS_STR, !config.secureConnections ? "http" : secureOnly ? "https" : "http,https");
  const bool viaProxy = !config.proxyServer.empty();
  const bool withProxyLogin = viaProxy && (!proxyLogin.first.empty() || !proxyLogin.second.empty());
  set(CURLOPT_PROXYUSERNAME, withProxyLogin ? proxyLogin.first.c_str() : nullptr);
  set(CURLOPT_PROXYPASSWORD, withProxyLogin ? proxyLogin.second.c_str() : nullptr);
}

std::string HttpClient::Impl::ProxyKey() const {
  return Owner.Config.proxyServer + ":" + std::to_string(Owner.Config.proxyPort);
}

std::pair<std::string, std::string> HttpClient::Impl::ServerLoginFor(const HttpRequestFields& fields,
                                                                     const std::string& target) const {
  std::pair<std::string, std::string> server{fields.username, fields.password};
  if (server.first.empty() && server.second.empty())
    if (auto known = ServerCredentials.find(LoginKeyOf(target)); known != ServerCredentials.end()) server = known->second;
  return server;
}

std::pair<std::string, std::string> HttpClient::Impl::ProxyLogin() const {
  if (auto known = ProxyCredentials.find(ProxyKey()); known != ProxyCredentials.end()) return known->second;
  return {};
}

bool HttpClient::Impl::BasicChallenge(const HttpResponse& response) const {
  const bool viaProxy = !Owner.Config.proxyServer.empty();
  const bool askServer = response.statusCode == 401;
  const bool askProxy = response.statusCode == 407 && viaProxy;
  if (!askServer && !askProxy) return false;
  return ContainsNoCase(response.Header(askServer ? "WWW-Authenticate" : "Proxy-Authenticate"), "basic");
}

bool HttpClient::Impl::AskLogin(const HttpResponse& response, const std::string& target,
                                std::pair<std::string, std::string>& server, std::pair<std::string, std::string>& proxy) {
  const HttpSettings& config = Owner.Config;
  const bool viaProxy = !config.proxyServer.empty();
  if (!BasicChallenge(response)) return false;
  const bool askProxy = response.statusCode == 407;
  AuthRequest request{askProxy, askProxy ? config.proxyServer : (viaProxy ? target : PathOf(target))};
  auto& login = askProxy ? proxy : server;
  std::string user = login.first, password = login.second;
  if (!Owner.Observer.OnAuthorization(request, user, password)) return false;
  login = {user, password};
  (askProxy ? ProxyCredentials[ProxyKey()] : ServerCredentials[LoginKeyOf(target)]) = login;
  return true;
}

// ---- The client ----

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

HttpClient::HttpClient(HttpObserver& observer) : Observer(observer), Self(std::make_unique<Impl>(*this)) {}

HttpClient::~HttpClient() = default;

bool HttpClient::Connected() const { return Self->OpenSockets > 0; }

std::pair<std::string, std::string> HttpClient::ProxyLogin() const { return Self->ProxyLogin(); }

void HttpClient::SetProxyLogin(const std::string& user, const std::string& password) {
  Self->ProxyCredentials[Self->ProxyKey()] = {user, password};
}

void HttpClient::Disconnect() {
  if (Self->Loop) {
    Self->AbortRequested = true;  // the loop breaks its transfers off at its next turn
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

// A blocking request: the transfer loop run with one transfer, whose body
// events and interruptions are the observer's.
class HttpClient::SingleRequest final : public TransferFeed {
 public:
  SingleRequest(HttpClient& client, const std::string& url, BodySink* body) : Client(client), Url(url), Body(body) {}

  bool Next(TransferRequest& request, int& id) override {
    if (Given) return false;
    Given = true;
    request.url = Url;
    request.fields = Client.Fields;
    request.sink = Body;
    request.withBody = Body != nullptr;
    id = 0;
    return true;
  }
  void Finished(int, const HttpResponse& response, bool ok) override {
    Client.Last = response;
    Ok = ok;
  }
  Cut Interruption() override { return Client.Observer.WantsAbort(BodyFlowing) ? Cut::All : Cut::None; }
  void BodyBegins(int, std::int64_t total) override {
    BodyFlowing = true;
    Client.Observer.OnWorkBegin(total);
  }
  void BodyProgress(int, std::int64_t received) override { Client.Observer.OnWork(received); }
  void BodyEnds(int) override { Client.Observer.OnWorkEnd(); }

  bool Ok = false;

 private:
  HttpClient& Client;
  const std::string& Url;
  BodySink* Body;
  bool Given = false;
  bool BodyFlowing = false;
};

bool HttpClient::Perform(const std::string& url, BodySink* body) {
  // One run at a time on one client; a refused nested call leaves the
  // running request and its response alone.
  if (Self->Loop) return false;
  Last = HttpResponse{};
  SingleRequest request(*this, url, body);
  RunTransfers(1, request);
  // The range and encodings asked for belong to this request only.
  Fields.rangeFrom = 0;
  Fields.ifRange.clear();
  Fields.compressed = false;
  return request.Ok;
}
