// The proxy the user's system names for HTTP, on Linux: the http_proxy (or
// HTTP_PROXY) environment value, else the desktop's own setting where a
// desktop keeps one (GNOME's gsettings, KDE's kioslaverc).
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace SystemProxy {

struct Setting {
  std::string server;   // "host:port", the form the split rule takes apart
  bool enabled = false;
};

// `environment` reads a variable (empty when unset); `desktop` asks the
// desktop (nothing when it names none).
std::optional<Setting> Detect(const std::function<std::string(const char*)>& environment,
                              const std::function<std::optional<Setting>()>& desktop);

// The desktop's setting: GNOME first, then KDE.
std::optional<Setting> FromDesktop();

// "http://user:pw@host:3128/" as "host:3128".
std::string ServerOf(const std::string& proxyUrl);

}  // namespace SystemProxy
