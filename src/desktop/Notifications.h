// Desktop notifications through the freedesktop notification service on the
// session bus (org.freedesktop.Notifications). Fire and forget: where no
// session bus or no notification service runs, nothing is shown and
// nothing waits.
#pragma once

#include <QString>
#include <chrono>

namespace Notifications {

// Sends the notification; false when there is no session bus to send it on.
bool Send(const QString& summary, const QString& body);

// A finished run is worth a notification when it took longer than ten
// seconds and the window is not the active one (the user looked away).
bool Worthwhile(std::chrono::milliseconds took, bool windowActive);

}  // namespace Notifications
