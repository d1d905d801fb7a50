/*
 * Sends desktop notifications as Notify calls on the D-Bus session bus, and decides when a
 * finished run deserves one.
 */
#include "desktop/Notifications.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace Notifications {

bool Send(const QString& summary, const QString& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call =
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
                                     QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the server's default)
  call << QApplication::applicationName() << 0u << QStringLiteral("quarrow") << summary << body << QStringList()
       << QVariantMap() << -1;
  // send queues the call without waiting for a reply, so true only means it was queued, not that
  // anything was shown.
  return bus.send(call);
}

bool Worthwhile(std::chrono::milliseconds took, bool windowActive) {
  // Exactly ten seconds is not enough: 10001 ms with the window inactive is.
  return !windowActive && took > std::chrono::seconds(10);
}

}  // namespace Notifications
