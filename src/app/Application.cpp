#include "app/Application.h"

#include <QApplication>
#include <QFont>

void ConfigureApplication(QApplication& app) {
  // The application name is the title the desktop shows for the program; it
  // is not appended to window captions the way a display name would be.
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  QApplication::setDesktopFileName(QStringLiteral("quarrow"));
  // The designed font is Tahoma 8 pt; where Tahoma is missing, DejaVu Sans
  // (a font package every set-up installs) stands in for it.
  QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
  app.setFont(QFont(QStringLiteral("Tahoma"), 8));
}

QuarrowWindows::QuarrowWindows()
    : MainWindow(std::make_unique<TForm1>()), DialogSet(std::make_unique<AppDialogs>()) {
  MainWindow->AttachDialogs(DialogSet.get());
}

QuarrowWindows::~QuarrowWindows() {
  // The main window's destruction step runs first; the dialogs live until the end.
  MainWindow.reset();
  DialogSet.reset();
}
