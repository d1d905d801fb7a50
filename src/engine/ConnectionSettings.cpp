/*
 * Turns the stored preferences into the HTTP client's settings and a run's settings, one field at
 * a time. Most fields are copied as they are; the timeout, protocol, buffer sizes, proxy port,
 * throttle and referer mode are converted on the way. The proxy fields are set only when the proxy
 * preference is on, so otherwise they keep the defaults of HttpSettings.
 */
#include "engine/ConnectionSettings.h"

#include <charconv>

namespace {

// The whole text must be a number: "3128" gives 3128, while "" or "3128x" gives the fallback.
int PortOr(const std::string& text, int fallback) {
  int port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  return error == std::errc() && end == text.data() + text.size() && !text.empty() ? port : fallback;
}

}  // namespace

HttpSettings ConnectionSettingsFor(const StoredPreferences& p) {
  HttpSettings settings;
  // The preference is in seconds: 30 becomes 30000 ms.
  settings.readTimeoutMs = p.timeOut * 1000;
  settings.userAgent = p.httpUserAgent;
  settings.handleRedirects = p.httpAllowRedirects;
  settings.redirectMaximum = p.httpRedirectsMax;
  // HTTP/1.0 is used exactly when the 1.1 preference is off.
  settings.http10 = !p.httpProtocol11;
  settings.recvBufferSize = BufferSizeOfPosition(p.httpRxBufferPos);
  settings.sendBufferSize = BufferSizeOfPosition(p.httpSendBufferPos);
  if (p.httpUseProxy) {
    settings.proxyServer = p.httpProxyServer;
    // A proxy port that does not parse falls back to 8080.
    settings.proxyPort = PortOr(p.httpProxyPort, 8080);
  }
  settings.allowCookies = p.httpAllowCookies;
  settings.secureConnections = p.httpSecure;
  settings.extraCaBundle = p.httpCaBundle;
  // The speed preference is taken as kilobytes per second and widened to 64 bits before
  // multiplying, so 64 gives 65536. A throttle that is off gives 0.
  settings.throttleBytesPerSecond = p.httpThrottle ? std::int64_t{p.httpThrottleSpeed} * 1024 : 0;
  return settings;
}

RunSettings RunSettingsFor(const StoredPreferences& p) {
  RunSettings settings;
  settings.downloadDirectory = p.downloadDir;
  settings.expandSections = p.doSections;
  settings.maxExpand = p.maxExpandUrl;
  settings.fileExistsAction = p.ifFileAlreadyExists;
  const int referer = p.httpReferer.value_or(0);
  // An absent or 0 preference gives Blank, 1 gives AutoSpoof, and any other value gives Constant.
  settings.referer = referer == 0 ? RefererMode::Blank : referer == 1 ? RefererMode::AutoSpoof : RefererMode::Constant;
  settings.constantReferer = p.httpRefererConst;
  settings.allFileTypes = p.filesToSaveAll;
  settings.caseSensitiveTypes = p.filesToSaveCase;
  settings.fileTypes = p.filesToSaveTypes;
  settings.simultaneousDownloads = p.simultaneousDownloads;
  settings.retries = p.retries;
  settings.modernPages = p.modernPages;
  return settings;
}
