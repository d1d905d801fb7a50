/*
 * Maps StoredPreferences to named values of a store key and back. Reading goes through a chain
 * that stops at the first missing or wrongly typed value, counting in valuesRead how many it took.
 * A few values after the chain are read one by one regardless. Several numbers are clamped on
 * reading, and the buffer sizes are then recomputed from their positions.
 */
#include "settings/StoredPreferences.h"

#include <algorithm>
#include <functional>

#include "settings/CommaText.h"
#include "settings/UserStore.h"

namespace {

// Reads values one after the other until one is missing or of another type.
class Reader {
 public:
  // Holds references only; it lives as a temporary within one expression, while the key and the
  // preferences exist.
  Reader(const UserStore::Key& key, StoredPreferences& into) : Key(key), Into(into) {}

  // Step runs the lambda before returning, while `name` and `apply` still exist.
  Reader& Text(const char* name, const std::function<void(std::string)>& apply) {
    return Step([&] {
      auto value = Key.ReadString(name);
      if (value) apply(std::move(*value));
      return value.has_value();
    });
  }
  Reader& Number(const char* name, const std::function<void(int)>& apply) {
    return Step([&] {
      const auto value = Key.ReadInteger(name);
      if (value) apply(*value);
      return value.has_value();
    });
  }
  Reader& Flag(const char* name, const std::function<void(bool)>& apply) {
    return Step([&] {
      const auto value = Key.ReadBool(name);
      if (value) apply(*value);
      return value.has_value();
    });
  }

 private:
  // Once a read fails, Going stays false and no later value is even read, so valuesRead counts
  // only the unbroken run from the first name.
  Reader& Step(const std::function<bool()>& read) {
    if (Going && (Going = read())) ++Into.valuesRead;
    return *this;
  }
  const UserStore::Key& Key;
  StoredPreferences& Into;
  bool Going = true;
};

}  // namespace

// 512 shifted by the clamped position: 0 gives 512, 3 gives 4096, and 6 or more gives 32768;
// negatives give 512.
int BufferSizeOfPosition(int position) { return 512 << std::clamp(position, 0, 6); }

StoredPreferences ReadStoredPreferences(const UserStore::Key& key) {
  StoredPreferences p;
  // The order matters: a missing value leaves it and every later value in the chain at its
  // default.
  Reader(key, p)
      .Text("DownloadDir", [&](std::string v) { p.downloadDir = std::move(v); })
      .Flag("DoSections", [&](bool v) { p.doSections = v; })
      .Number("IfFileAlreadyExists", [&](int v) { p.ifFileAlreadyExists = std::clamp(v, -1, 2); })
      .Text("FilesToSaveEdit", [&](std::string v) { p.filesToSaveEdit = std::move(v); })
      .Flag("FilesToSaveAll", [&](bool v) { p.filesToSaveAll = v; })
      .Flag("EncSav", [&](bool v) { p.encSav = v; })
      .Flag("FilesToSaveCase", [&](bool v) { p.filesToSaveCase = v; })
      .Text("FilesToSaveTypes", [&](std::string v) { p.filesToSaveTypes = CommaText::Split(v); })
      .Number("MaxExpandURL", [&](int v) { p.maxExpandUrl = v; })
      .Flag("DoLog", [&](bool v) { p.doLog = v; })
      .Number("HTTPReferer", [&](int v) { p.httpReferer = v; })
      .Text("HTTPRefererConst", [&](std::string v) { p.httpRefererConst = std::move(v); })
      .Text("HTTPUserAgent", [&](std::string v) { p.httpUserAgent = std::move(v); })
      .Flag("HTTPThrottle", [&](bool v) { p.httpThrottle = v; })
      .Number("HTTPThrottleSpeed", [&](int v) { p.httpThrottleSpeed = std::clamp(v, 1, 10000); })
      .Flag("HTTPAllowCookies", [&](bool v) { p.httpAllowCookies = v; })
      .Flag("HTTPSaveCookies", [&](bool v) { p.httpSaveCookies = v; })
      .Flag("HTTPEncryptCookies", [&](bool v) { p.httpEncryptCookies = v; })
      .Flag("HTTPAllowRedirects", [&](bool v) { p.httpAllowRedirects = v; })
      .Number("HTTPRedirectsMax", [&](int v) { p.httpRedirectsMax = std::clamp(v, 1, 15); })
      .Flag("HTTPProtocol1_1", [&](bool v) { p.httpProtocol11 = v; })
      .Number("HTTPRxBuffer", [&](int v) { p.httpRxBuffer = v; })
      .Number("HTTPSendBuffer", [&](int v) { p.httpSendBuffer = v; })
      .Number("HTTPRxBufferPos", [&](int v) { p.httpRxBufferPos = std::clamp(v, 0, 6); })
      .Number("HTTPSendBufferPos", [&](int v) { p.httpSendBufferPos = std::clamp(v, 0, 6); })
      .Flag("HTTPUseProxy", [&](bool v) { p.httpUseProxy = v; })
      .Text("HTTPProxyServer", [&](std::string v) { p.httpProxyServer = std::move(v); })
      .Text("HTTPProxyPort", [&](std::string v) { p.httpProxyPort = std::move(v); })
      .Number("frmTop", [&](int v) { p.frmTop = v; })
      .Number("frmLeft", [&](int v) { p.frmLeft = v; })
      .Number("TimeOut", [&](int v) { p.timeOut = std::clamp(v, 0, 180); });
  // These are outside the chain: each is read on its own, does not count toward valuesRead and
  // keeps its default when missing.
  if (const auto secure = key.ReadBool("HTTPSecure")) p.httpSecure = *secure;
  if (auto bundle = key.ReadString("HTTPCABundle")) p.httpCaBundle = std::move(*bundle);
  if (const auto count = key.ReadInteger("SimultaneousDownloads")) p.simultaneousDownloads = std::clamp(*count, 1, kMostSimultaneousDownloads);
  if (const auto count = key.ReadInteger("Retries")) p.retries = std::clamp(*count, 0, 20);
  if (const auto modern = key.ReadBool("ModernPages")) p.modernPages = *modern;
  // The positions decide the sizes, whatever sizes were stored.
  if (p.valuesRead >= 25) {
    p.httpRxBuffer = BufferSizeOfPosition(p.httpRxBufferPos);
    p.httpSendBuffer = BufferSizeOfPosition(p.httpSendBufferPos);
  }
  return p;
}

void WriteStoredPreferences(UserStore::Key& key, const StoredPreferences& p) {
  // Values are written as given, without the clamping that reading applies.
  key.WriteString("DownloadDir", p.downloadDir);
  key.WriteBool("DoSections", p.doSections);
  key.WriteInteger("IfFileAlreadyExists", p.ifFileAlreadyExists);
  key.WriteString("FilesToSaveEdit", p.filesToSaveEdit);
  key.WriteBool("FilesToSaveAll", p.filesToSaveAll);
  key.WriteBool("FilesToSaveCase", p.filesToSaveCase);
  key.WriteString("FilesToSaveTypes", CommaText::Join(p.filesToSaveTypes));
  key.WriteBool("EncSav", p.encSav);
  key.WriteInteger("TimeOut", p.timeOut);
  key.WriteInteger("MaxExpandURL", p.maxExpandUrl);
  key.WriteBool("DoLog", p.doLog);
  // Nothing is written for an unset referer.
  if (p.httpReferer) key.WriteInteger("HTTPReferer", *p.httpReferer);
  key.WriteString("HTTPRefererConst", p.httpRefererConst);
  key.WriteString("HTTPUserAgent", p.httpUserAgent);
  key.WriteBool("HTTPThrottle", p.httpThrottle);
  key.WriteInteger("HTTPThrottleSpeed", p.httpThrottleSpeed);
  key.WriteBool("HTTPAllowCookies", p.httpAllowCookies);
  key.WriteBool("HTTPSaveCookies", p.httpSaveCookies);
  key.WriteBool("HTTPEncryptCookies", p.httpEncryptCookies);
  key.WriteBool("HTTPAllowRedirects", p.httpAllowRedirects);
  key.WriteInteger("HTTPRedirectsMax", p.httpRedirectsMax);
  key.WriteBool("HTTPProtocol1_1", p.httpProtocol11);
  key.WriteInteger("HTTPRxBuffer", p.httpRxBuffer);
  key.WriteInteger("HTTPSendBuffer", p.httpSendBuffer);
  key.WriteInteger("HTTPRxBufferPos", p.httpRxBufferPos);
  key.WriteInteger("HTTPSendBufferPos", p.httpSendBufferPos);
  key.WriteBool("HTTPUseProxy", p.httpUseProxy);
  key.WriteString("HTTPProxyServer", p.httpProxyServer);
  key.WriteString("HTTPProxyPort", p.httpProxyPort);
  // An unset window position is stored as 0.
  key.WriteInteger("frmTop", p.frmTop.value_or(0));
  key.WriteInteger("frmLeft", p.frmLeft.value_or(0));
  key.WriteBool("HTTPSecure", p.httpSecure);
  key.WriteString("HTTPCABundle", p.httpCaBundle);
  key.WriteInteger("SimultaneousDownloads", p.simultaneousDownloads);
  key.WriteInteger("Retries", p.retries);
  key.WriteBool("ModernPages", p.modernPages);
}
