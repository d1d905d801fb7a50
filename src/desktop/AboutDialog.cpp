/*
 * Builds the modal About box and runs the version check from it. The constructor lays out the
 * widgets and sets up the checker client. That client holds a Waiting observer, so the dialog
 * keeps handling events while a request blocks. Show copies the caller's proxy settings into the
 * client before running the dialog. CheckForNewVersion fetches a small text file into a
 * size-capped sink, and VersionOf turns the trimmed answer into a number to compare with
 * kThisVersion. The small logo is wired through the dialog's own event filter to open the maker's
 * site.
 */
#include "desktop/AboutDialog.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/DesktopLinks.h"
#include "ui/Icons.h"
#include "ui/MessageBoxes.h"
#include "ui/Text.h"
#include "ui/Widgets.h"
#include "text/TextBasics.h"

using Widgets::Named;

#ifndef QUARROW_VERSION_HOST
// Build-time default for the version server's host, used by VersionHost when the environment
// variable is empty or unset.
#define QUARROW_VERSION_HOST "www.mirelight.net"
#endif

namespace {

constexpr const char* kMakerDomain = "mirelight.net";
constexpr const char* kMakerSite = "http://www.mirelight.net/";

const char* const kLicence =
    "Quarrow 1.0 (Beta) licence agreement\n\n"
    "Quarrow is given to you free of charge, to use on as many computers as you like, at home or at work.\n\n"
    "You may copy it and give it away whole, as it came to you, without asking anything for it.\n\n"
    "Quarrow comes as it is, without any warranty. Its makers are not liable for anything it does or fails to "
    "do, nor for any loss that comes from using it: the files you download, and what you do with them, are your "
    "own responsibility. Respect the rights of the people whose files you download.\n\n"
    "Using Quarrow means you accept these terms.";


}  // namespace

// The checker's client keeps the window served while it waits.
class AboutDialog::Waiting final : public HttpObserver {
 public:
  // Runs one pass of the Qt event loop each time the client calls it, so the dialog repaints and
  // takes input during a blocking request.
  void Pump() override { QApplication::processEvents(); }
};

// waiting is declared before checker, so it is built first and destroyed last, outliving the
// client that holds a reference to it.
AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent), waiting(std::make_unique<Waiting>()), checker(std::make_unique<HttpClient>(*waiting)) {
  // Each widget and the dialog get object names through Named, so they can be looked up by name.
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("About"));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  setModal(true);

  auto* layout = new QGridLayout(this);
  auto* productLogo = Named(new QLabel(this), "Image2");
  productLogo->setPixmap(Icons::AppLogo(64));
  // Column 0 holds the large logo across rows 0 and 1, beside the title and notice in column 1.
  // The licence spans all three columns on row 2, and row 3 carries the small logo and the two
  // buttons.
  layout->addWidget(productLogo, 0, 0, 2, 1, Qt::AlignTop);
  auto* title = Named(new QLabel(QStringLiteral("<b>Quarrow 1.0 (Beta)</b>"), this), "Label2");
  auto* notice = Named(new QLabel(QStringLiteral("A bulk downloader by Mirelight. Free to use and to give away."), this),
                       "Label1");
  notice->setWordWrap(true);
  layout->addWidget(title, 0, 1);
  layout->addWidget(notice, 1, 1);
  auto* licence = Named(new QPlainTextEdit(QString::fromLatin1(kLicence), this), "Memo1");
  licence->setReadOnly(true);
  licence->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(licence, 2, 0, 1, 3);
  makerLogo = Named(new QLabel(this), "Image1");
  makerLogo->setPixmap(Icons::AppLogo(24));
  makerLogo->setCursor(Qt::PointingHandCursor);
  makerLogo->setToolTip(QString::fromLatin1(kMakerSite));
  // The dialog filters the logo's events itself; eventFilter handles its press and release.
  makerLogo->installEventFilter(this);
  auto* checkButton = Named(new QPushButton(QStringLiteral("Check for New Version..."), this), "Button2");
  auto* okButton = Named(new QPushButton(QStringLiteral("Ok"), this), "Button1");
  okButton->setDefault(true);
  layout->addWidget(makerLogo, 3, 0);
  layout->addWidget(checkButton, 3, 1, Qt::AlignRight);
  layout->addWidget(okButton, 3, 2);
  // Only column 1 stretches, so the check button stays right-aligned next to Ok as the dialog
  // grows.
  layout->setColumnStretch(1, 1);
  // At least 420 by 320, or larger when the layout's size hint asks for more.
  resize(QSize(420, 320).expandedTo(sizeHint()));

  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(checkButton, &QPushButton::clicked, this, &AboutDialog::CheckForNewVersion);

  HttpSettings& settings = checker->Settings();
  settings.userAgent = "Quarrow Version Checker";
  // With redirects off, a redirecting answer is not followed to another address.
  settings.handleRedirects = false;
  settings.readTimeoutMs = 0;
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::Show(const std::string& proxyServer, int proxyPort,
                       const std::pair<std::string, std::string>& proxyLogin) {
  // Server and port are overwritten on every call, but the login is only replaced when either part
  // is non-empty, so an empty pair leaves any earlier login on the client.
  checker->Settings().proxyServer = proxyServer;
  checker->Settings().proxyPort = proxyPort;
  if (!proxyLogin.first.empty() || !proxyLogin.second.empty())
    checker->SetProxyLogin(proxyLogin.first, proxyLogin.second);
  // exec blocks until the dialog closes; every version check runs inside this modal loop.
  exec();
}

std::string AboutDialog::VersionHost() {
  const QByteArray host = qgetenv("QUARROW_VERSION_HOST");
  // An empty variable counts as unset.
  return host.isEmpty() ? std::string(QUARROW_VERSION_HOST) : host.toStdString();
}

double AboutDialog::VersionOf(const QString& body) {
  // A plain decimal: digits, and at most one decimal separator of the
  // locale with digits after it. No group separators ("1,000"), signs,
  // exponents or words ("inf"): anything else reads as this version.
  const QString separator = QLocale().decimalPoint();
  // With a separator of '.', "1.25" splits into "1" and "25". "1." gives an empty second part and
  // "1.2.3" gives three parts; both read as kThisVersion.
  const QStringList parts = body.split(separator);
  if (parts.size() > 2) return kThisVersion;
  for (const QString& part : parts) {
    if (part.isEmpty()) return kThisVersion;
    for (const QChar c : part)
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return kThisVersion;
  }
  return (parts.size() == 2 ? parts[0] + QLatin1Char('.') + parts[1] : parts[0]).toDouble();
}

namespace {

// A version number is a few bytes: the check reads no more than this of the answer.
constexpr std::size_t kLongestVersionAnswer = 4096;

class CappedText final : public BodySink {
 public:
  // Holds a reference, so the caller's string must outlive the sink, as body does in
  // CheckForNewVersion.
  explicit CappedText(std::string& text) : Text(text) {}
  bool Write(const char* data, std::size_t size) override {
    // The cap is checked before appending, so Text never exceeds kLongestVersionAnswer. For
    // example, 4000 bytes held plus a 200-byte chunk refuses the chunk and keeps the 4000.
    if (Text.size() + size > kLongestVersionAnswer) {
      TooLong = true;
      return false;  // ends the transfer
    }
    Text.append(data, size);
    return true;
  }
  bool TooLong = false;

 private:
  std::string& Text;
};

}  // namespace

void AboutDialog::CheckForNewVersion() {
  std::string body;
  CappedText capped(body);
  // A blocking request; the Waiting observer keeps the dialog serviced until it returns.
  const bool ok = checker->Get("http://" + VersionHost() + "/vercheck/quarrow.txt", capped);
  // The connection is dropped after each check, whatever its outcome.
  checker->Disconnect();
  // An over-long answer is emptied, which VersionOf then reads as this version.
  if (capped.TooLong) body.clear();  // no version number: no new version
  // A failed Get caused only by the cap is not reported as a connection failure. An aborted
  // response is reported whatever Get returned.
  if ((!ok && !capped.TooLong) || checker->Response().aborted) {
    MessageBoxes::Show(this, QStringLiteral("Connection failed."),
                       QStringLiteral("Failed to get new version information from ") + QString::fromLatin1(kMakerDomain),
                       MessageBoxes::Icon::Error, MessageBoxes::Ok);
    return;
  }
  const QString trimmed = FromStd(TextBasics::Trim(body));
  // For example, an answer "1.1" reads as 1.1 > 1.0 and is shown as a new version; "1.0", "beta"
  // or an empty body read as 1.0 and are not.
  const QString text = VersionOf(trimmed) > kThisVersion
                           ? QStringLiteral("There is a new version available.\rVersion Number: ") + trimmed +
                                 QStringLiteral("\r\rTo download visit ") + QString::fromLatin1(kMakerDomain) +
                                 QStringLiteral(" or a mirror download site.")
                           : QStringLiteral("There is no new verison available.");
  MessageBoxes::Show(this, QStringLiteral("Quarrow Version Status"), text, MessageBoxes::Icon::Information,
                     MessageBoxes::Ok);
}

// The small logo opens the maker's site, and looks pressed while held.
bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
  // Press and release move the logo by (1,1) in opposite directions, so it returns to its place
  // after each click.
  if (watched == makerLogo) {
    if (event->type() == QEvent::MouseButtonPress) makerLogo->move(makerLogo->pos() + QPoint(1, 1));
    if (event->type() == QEvent::MouseButtonRelease) {
      makerLogo->move(makerLogo->pos() - QPoint(1, 1));
      DesktopLinks::Open(QString::fromLatin1(kMakerSite));
    }
  }
  // Events are never consumed here; the base filter decides, so the logo still receives them.
  return QDialog::eventFilter(watched, event);
}
