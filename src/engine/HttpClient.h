// The program's HTTP client over libcurl: HTTP/1.0 or 1.1, plain only
// unless secure connections are allowed (then https too, with the server's
// certificate always verified, and HTTP/2 offered by ALPN, so that
// transfers to one server share its connection as streams), optionally through a proxy and a throttle, with an in-memory cookie store
// for the program session and Basic credentials asked for on 401 and 407.
// Every request is a transfer of one loop over libcurl's multi handle, on
// the caller's thread: a blocking request is that loop run with one
// transfer, and RunTransfers runs many at once on shared connections. While
// it waits, the observer's Pump() runs.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/BodySink.h"
#include "engine/HttpObserver.h"

struct HttpSettings {
  int readTimeoutMs = 0;          // 0 waits for data without limit
  std::string userAgent;          // empty: no User-Agent header
  bool handleRedirects = false;
  int redirectMaximum = 5;
  bool http10 = false;            // HTTP/1.0 instead of 1.1
  int recvBufferSize = 16384;
  int sendBufferSize = 4096;
  std::string proxyServer;        // empty: connect directly
  int proxyPort = 8080;
  std::int64_t throttleBytesPerSecond = 0;  // 0: no limit
  bool allowCookies = false;      // the session's cookie store is used either way
  // https:// as well as http://, for requests and redirects (through a
  // proxy by CONNECT). Certificates are verified against the system's
  // store, with the host name; there is no way to turn that off.
  bool secureConnections = false;
  std::string extraCaBundle;      // a PEM file of further trusted CAs; empty: the system's only
};

struct HttpRequestFields {
  std::string referer;            // empty: no Referer header
  std::string username;
  std::string password;
  // Further header fields; once set they stay for every later request.
  std::map<std::string, std::string> extraHeaders;
  // For the next request only (cleared when it ends): ask for the body from
  // this byte on, and only if the resource still matches `ifRange` (an
  // entity tag or a Last-Modified date); a server whose copy changed sends
  // the whole body with 200 instead.
  std::int64_t rangeFrom = 0;
  std::string ifRange;
  // For the next request only: offer the encodings libcurl decodes (gzip,
  // brotli, zstd, deflate), for a page that is scanned, never for a file
  // saved as the server has it. A body that decodes to far more than
  // came over the network is refused.
  bool compressed = false;
};

struct HttpResponse {
  int statusCode = -1;            // -1: no response arrived
  std::string statusLine;
  std::vector<std::string> rawHeaders;
  std::string version;            // "1.0" or "1.1" as the status line gives it
  std::string contentType;
  std::int64_t contentLength = -1;
  std::string effectiveUrl;       // the URL the last response came from, after any redirects
  int redirects = 0;              // the redirects followed to reach it
  bool aborted = false;           // the transfer was broken off (Stop, Skip, Disconnect())
  int transferError = 0;          // libcurl's result code; 0 when the transfer itself worked
  std::string errorText;          // its reason in words, or ours ("read time-out")
  std::int64_t bodyBytes = 0;     // bytes of the final 2xx body handed to the sink
  bool secureFailure = false;     // a secure connection could not be made (errorText says why)
  bool secureRedirectRefused = false;  // https refused while secure connections are off: a redirect to it, or the URL itself

  // The value of the first header line with that name (case ignored), trimmed.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

namespace HttpInternals {
struct Transfer;
}
class TransferLoop;

// One request of a run of transfers: where it goes, what it carries (the
// client's extra header fields go with it too) and where its body goes.
struct TransferRequest {
  std::string url;
  HttpRequestFields fields;
  BodySink* sink = nullptr;      // GET only; nullptr: the body is read and dropped
  bool withBody = true;          // false: a HEAD request
  bool skippable = true;         // a Skip may cut it (a page being scanned is never cut)
};

// What the client asks of its caller while it runs transfers. Every request
// is such a run: a single one is a run with one transfer.
class TransferFeed {
 public:
  virtual ~TransferFeed() = default;
  // The next request to start and a number that names it, or false when
  // none is to start now. A question asked in here (a file exists) holds
  // new starts, never a transfer already running.
  virtual bool Next(TransferRequest& request, int& id) = 0;
  // A request ended: its final response (aborted set when it was broken
  // off) and whether it succeeded. Its sink has been finished.
  virtual void Finished(int id, const HttpResponse& response, bool ok) = 0;
  // Asked after every pump and every progress report: whether to break off
  // the skippable transfers in flight (and go on with the next ones), or
  // every transfer, starting no more.
  enum class Cut { None, Skippable, All };
  virtual Cut Interruption() { return Cut::None; }
  // A request's body as it comes (GETs only): it begins with its announced
  // length (0 when unknown), grows, and ends; a failed request's too.
  virtual void BodyBegins(int /*id*/, std::int64_t /*total*/) {}
  virtual void BodyProgress(int /*id*/, std::int64_t /*received*/) {}
  virtual void BodyEnds(int /*id*/) {}
  // Whether requests wait to be started later (a retry after a pause): the
  // run goes on, asking Next() again, while any do.
  virtual bool Waiting() { return false; }
  // The bytes the bodies begun so far have brought, and how many they
  // announced (or brought, where more): a run's progress as far as known.
  // `transferred`: of those, the ones that came over the network in this
  // run (without the bytes partial files held already), for its rate.
  virtual void Progress(std::int64_t /*received*/, std::int64_t /*announced*/, std::int64_t /*transferred*/) {}
};

class HttpClient {
 public:
  explicit HttpClient(HttpObserver& observer);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  HttpSettings& Settings() { return Config; }
  HttpRequestFields& Request() { return Fields; }
  const HttpResponse& Response() const { return Last; }
  void ClearResponse() { Last = HttpResponse{}; }

  // Each returns true when the final response has a 2xx status and the
  // transfer completed. A transfer broken off (Disconnect(), the observer's
  // WantsAbort) returns true with Response().aborted set when its response
  // had a 2xx status, so that the caller can keep what arrived.
  bool Head(const std::string& url);
  bool Get(const std::string& url, BodySink& body);
  bool GetText(const std::string& url, std::string& text);
  // Runs the feed's requests, up to `maxTransfers` at once and as many
  // connections a host, until the feed has no more and none is running.
  // The throttle limits their total rate. Basic credentials are asked for as
  // for one request (up to three times a transfer); a login one transfer's
  // question brought serves the others of its server, and a cancelled
  // question is not asked again in the run. Request() is left alone. False when libcurl could not go
  // on (every transfer then ended with the reason), or when a run is under way.
  bool RunTransfers(int maxTransfers, TransferFeed& feed);
  // While a run waits for the user (a question asked from the feed or the
  // observer), moves the running transfers' data along; call it every few
  // tens of milliseconds from the question's event loop.
  void KeepTransfersMoving();

  // The login given in this session for the configured proxy (empty when
  // none), and the same kept for another client, as if it had been asked.
  std::pair<std::string, std::string> ProxyLogin() const;
  void SetProxyLogin(const std::string& user, const std::string& password);

  bool Connected() const;
  // Closes every open connection; during a request, breaks it off.
  void Disconnect();

 private:
  struct Impl;
  friend struct HttpInternals::Transfer;
  friend class ::TransferLoop;
  class SingleRequest;
  bool Perform(const std::string& url, BodySink* body);

  HttpObserver& Observer;
  HttpSettings Config;
  HttpRequestFields Fields;
  HttpResponse Last;
  std::unique_ptr<Impl> Self;
};
