#include "app/Application.h"

#include <QApplication>
#include <QFont>

#include "ui/Icons.h"

void ConfigureApplication(QApplication& /*app*/) {
  // The application name is the title the desktop shows for the program; it
  // is not appended to window captions the way a display name would be.
  QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
  QApplication::setDesktopFileName(QStringLiteral("quarrow"));
  // The windows use the desktop's font at the desktop's size, and their
  // layouts grow to fit it: a fixed small font is unreadable on many screens.
  QApplication::setWindowIcon(Icons::AppIcon());
}

QuarrowWindows::QuarrowWindows()
    : mainWindow(std::make_unique<MainWindow>()), dialogs(std::make_unique<AppDialogs>()) {
  mainWindow->AttachDialogs(dialogs.get());
}

QuarrowWindows::~QuarrowWindows() {
  // The main window saves the preferences first; the dialogs live until the end.
  mainWindow.reset();
  dialogs.reset();
}
