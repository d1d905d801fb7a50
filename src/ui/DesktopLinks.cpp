/*
 * Opens a URL through the installed responder when one is set, else through QDesktopServices; an
 * empty responder restores the desktop path.
 */
#include "ui/DesktopLinks.h"

#include <QDesktopServices>
#include <QUrl>
#include <utility>

namespace DesktopLinks {

namespace {
Responder& CurrentResponder() {
  static Responder responder;
  return responder;
}
}  // namespace

bool Open(const QString& url) {
  if (const auto& responder = CurrentResponder()) return responder(url);
  return QDesktopServices::openUrl(QUrl(url));
}

void SetResponder(Responder responder) { CurrentResponder() = std::move(responder); }

}  // namespace DesktopLinks
