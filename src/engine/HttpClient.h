// The program's HTTP client over libcurl: HTTP/1.0 or 1.1, plain only
// unless secure connections are allowed (then https too, with the server's
// certificate always verified), optionally through a proxy and a throttle, with an in-memory cookie store
// for the program session and Basic credentials asked for on 401 and 407.
// A request blocks its caller; while it waits, the observer's Pump() runs.
// GetParallel runs several requests at once on the same connections, still
// on the caller's thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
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
};

struct HttpResponse {
  int statusCode = -1;            // -1: no response arrived
  std::string statusLine;
  std::vector<std::string> rawHeaders;
  std::string version;            // "1.0" or "1.1" as the status line gives it
  std::string contentType;
  std::int64_t contentLength = -1;
  bool aborted = false;           // the transfer was broken off by Disconnect()
  int transferError = 0;          // libcurl's result code; 0 when the transfer itself worked
  std::string errorText;          // its reason in words, or ours ("read time-out")
  std::int64_t bodyBytes = 0;     // bytes of the final 2xx body handed to the sink
  bool secureFailure = false;     // a secure connection could not be made (errorText says why)

  // The value of the first header line with that name (case ignored), trimmed.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
};

namespace HttpInternals {
struct Transfer;
}
class ParallelRun;

// One request of a parallel run: where it goes, what it carries (the
// client's extra header fields go with it too) and where its body goes.
struct ParallelRequest {
  std::string url;
  HttpRequestFields fields;
  BodySink* sink = nullptr;
};

// What the client asks of its caller while it runs requests at once.
class ParallelFeed {
 public:
  virtual ~ParallelFeed() = default;
  // The next request to start and a number that names it, or false when
  // none is to start now. A question asked in here (a file exists) holds
  // new starts, never a transfer already running.
  virtual bool Next(ParallelRequest& request, int& id) = 0;
  // A request ended: its final response (aborted set when it was broken
  // off) and whether it succeeded as Get() would say. Its sink has been finished.
  virtual void Finished(int id, const HttpResponse& response, bool ok) = 0;
  // Asked after every pump: whether to break off the transfers in flight
  // (and go on with the next ones), or all of them and start no more.
  enum class Cut { None, InFlight, All };
  virtual Cut Interruption() { return Cut::None; }
  // The bytes the bodies begun so far have brought, and how many they
  // announced (or brought, where more): a run's progress as far as known.
  virtual void Progress(std::int64_t /*received*/, std::int64_t /*announced*/) {}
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

  // Each returns true when the final response has a 2xx status. A transfer
  // broken off by Disconnect() returns true with Response().aborted set.
  bool Head(const std::string& url);
  bool Get(const std::string& url, BodySink& body);
  bool GetText(const std::string& url, std::string& text);
  // Runs the feed's requests, up to `maxTransfers` at once and as many
  // connections a host, until the feed has no more and none is running.
  // The throttle limits their total rate; Basic credentials are asked for
  // as for one request. Request() is left alone. False when libcurl could
  // not go on (every transfer then ended with the reason).
  bool GetParallel(int maxTransfers, ParallelFeed& feed);
  // While a parallel run waits for the user (a question asked from the
  // feed or the observer), moves the running transfers' data along; call it
  // every few tens of milliseconds from the question's event loop.
  void KeepTransfersMoving();

  bool Connected() const;
  // Closes every open connection; during a request, breaks it off.
  void Disconnect();

 private:
  struct Impl;
  friend struct HttpInternals::Transfer;
  friend class ::ParallelRun;
  bool Perform(const std::string& url, BodySink* body);

  HttpObserver& Observer;
  HttpSettings Config;
  HttpRequestFields Fields;
  HttpResponse Last;
  std::unique_ptr<Impl> Self;
};
