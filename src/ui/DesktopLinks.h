// The one seam for opening a web address in the user's browser. The address
// goes to the desktop as data, never through a shell; tests install a
// responder instead.
#pragma once

#include <QString>
#include <functional>

namespace DesktopLinks {

// True when the desktop took the address.
bool Open(const QString& url);

using Responder = std::function<bool(const QString&)>;
void SetResponder(Responder responder);

}  // namespace DesktopLinks
