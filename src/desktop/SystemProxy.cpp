/*
 * Finds the HTTP proxy the system names. Detect tries two environment variables in order, then a
 * desktop callback. FromDesktop supplies GNOME's gsettings values, or else KDE's kioslaverc.
 * ServerOf cuts any proxy URL down to host and port.
 */
#include "desktop/SystemProxy.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include "settings/IniFile.h"
#include "text/TextBasics.h"

namespace SystemProxy {

namespace {

// gsettings prints strings quoted: 'manual'.
std::string Unquoted(const QString& printed) {
  QString text = printed.trimmed();
  // Only a matching pair of single quotes is removed; "'x" stays as it is.
  if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\''))) text = text.mid(1, text.size() - 2);
  return text.toStdString();
}

std::optional<std::string> GSetting(const QString& program, const QString& schema, const QString& key) {
  QProcess process;
  process.start(program, {QStringLiteral("get"), schema, key});
  // Each query waits two seconds at most; a timeout or a non-zero exit gives no value.
  if (!process.waitForFinished(2000) || process.exitCode() != 0) return std::nullopt;
  return Unquoted(QString::fromUtf8(process.readAllStandardOutput()));
}

std::optional<Setting> FromGnome() {
  const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
  if (gsettings.isEmpty()) return std::nullopt;
  const auto host = GSetting(gsettings, QStringLiteral("org.gnome.system.proxy.http"), QStringLiteral("host"));
  // No host means no GNOME proxy, so FromDesktop moves on to KDE.
  if (!host || host->empty()) return std::nullopt;
  const auto port = GSetting(gsettings, QStringLiteral("org.gnome.system.proxy.http"), QStringLiteral("port"));
  const auto mode = GSetting(gsettings, QStringLiteral("org.gnome.system.proxy"), QStringLiteral("mode"));
  // A missing port becomes 8080. The setting is enabled only when the mode reads exactly "manual",
  // so "none" or an unreadable mode gives a disabled setting.
  return Setting{*host + ":" + port.value_or("8080"), mode == std::optional<std::string>("manual")};
}

std::optional<Setting> FromKde() {
  QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
  if (!config.startsWith(QLatin1Char('/'))) config = QDir::homePath() + QStringLiteral("/.config");
  const IniFile kio((config + QStringLiteral("/kioslaverc")).toStdString());
  const std::string proxy = kio.ReadString("Proxy Settings", "httpProxy", "");
  if (proxy.empty()) return std::nullopt;
  // KDE writes "http://host port" or "http://host:port".
  std::string server = ServerOf(proxy);
  if (const std::size_t space = server.find(' '); space != std::string::npos) server[space] = ':';
  // Only ProxyType 1 reads as enabled; a missing key reads as 0.
  return Setting{server, kio.ReadInteger("Proxy Settings", "ProxyType", 0) == 1};
}

}  // namespace

std::string ServerOf(const std::string& proxyUrl) {
  std::string server = TextBasics::Trim(proxyUrl);
  if (const std::size_t scheme = server.find("://"); scheme != std::string::npos) server.erase(0, scheme + 3);
  if (const std::size_t slash = server.find('/'); slash != std::string::npos) server.resize(slash);
  // rfind drops everything up to the last '@', so "u:p@w@host:80" gives "host:80".
  if (const std::size_t at = server.rfind('@'); at != std::string::npos) server.erase(0, at + 1);
  return server;
}

std::optional<Setting> Detect(const std::function<std::string(const char*)>& environment,
                              const std::function<std::optional<Setting>()>& desktop) {
  for (const char* name : {"http_proxy", "HTTP_PROXY"}) {
    const std::string value = environment(name);
    // A set variable wins and is always enabled; the lower-case name is tried first.
    if (!value.empty()) return Setting{ServerOf(value), true};
  }
  // An empty desktop callback gives nothing.
  return desktop ? desktop() : std::nullopt;
}

std::optional<Setting> FromDesktop() {
  if (auto gnome = FromGnome()) return gnome;
  return FromKde();
}

}  // namespace SystemProxy
