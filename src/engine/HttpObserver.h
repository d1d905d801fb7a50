// What the HTTP client tells its owner while a request runs, and the two
// questions it may ask. The window implements it; tests and the CLI too.
#pragma once

#include <cstdint>
#include <string>

struct AuthRequest {
  bool proxy = false;   // a proxy's 407 rather than a server's 401
  std::string target;   // what the request is for: the URL or proxy name, as shown to the user
};

class HttpObserver {
 public:
  virtual ~HttpObserver() = default;

  virtual void OnStatus(const std::string& /*text*/) {}
  virtual void OnConnected() {}
  virtual void OnDisconnected() {}
  // A response body begins; `total` is its announced length, 0 when unknown.
  virtual void OnWorkBegin(std::int64_t /*total*/) {}
  virtual void OnWork(std::int64_t /*bytesSoFar*/) {}
  virtual void OnWorkEnd() {}
  // A response redirected the request: the redirect's number in this
  // request, its Location, and whether the client follows it.
  virtual void OnRedirect(int /*count*/, const std::string& /*location*/, bool /*followed*/) {}

  // A server or proxy asks for Basic credentials. `user` and `password` hold
  // what the client has; return true with the answer, false to cancel.
  virtual bool OnAuthorization(const AuthRequest& /*request*/, std::string& /*user*/, std::string& /*password*/) {
    return false;
  }

  // Called about every 50 ms while requests are under way (longer only while
  // libcurl itself blocks, as in a name lookup): where a window processes
  // its pending events, and where Stop and Skip arrive.
  virtual void Pump() {}

  // Asked of a blocking request (one at a time) after every pump and
  // progress event: true breaks it off (its response is marked aborted).
  // `bodyFlowing` tells whether the response body has begun. A run of
  // several transfers asks its feed instead.
  virtual bool WantsAbort(bool /*bodyFlowing*/) { return false; }
};
