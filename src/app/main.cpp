// Process entry of the Quarrow desktop program.
#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/Application.h"
#include "app/SessionEnd.h"
#include "desktop/SingleInstance.h"

namespace {

// Without a display Qt would abort with a page of plugin warnings; say what
// is missing instead, in one line.
bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform) return true;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char** argv) {
  if (!HasDisplay()) {
    std::fprintf(stderr,
                 "quarrow: no display found (DISPLAY and WAYLAND_DISPLAY are unset). Start it from a desktop "
                 "session, or run it under a virtual display: xvfb-run -a %s\n",
                 argv[0]);
    return 2;
  }
  // A file past the size limit (ulimit -f) fails its write instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication app(argc, argv);
  ConfigureApplication(app);
  // One window per session: a window that runs already takes the link.
  const QStringList arguments = app.arguments();
  const QString link = arguments.size() > 1 ? arguments.at(1) : QString();
  if (SingleInstance::HandOver(link)) return 0;
  SingleInstance instance;
  if (!instance.Listen()) {
    // Another window holds the lock: one that is still starting (its socket
    // comes in a moment), or busy. Only if it never answers does this start
    // run on its own.
    const QDeadlineTimer patience(10000);
    while (!patience.hasExpired()) {
      if (SingleInstance::HandOver(link)) return 0;
      QThread::msleep(100);
    }
  }
  QuarrowWindows windows;
  QObject::connect(&instance, &SingleInstance::linkReceived, &windows.Main(), &MainWindow::TakeLink);
  windows.Main().HandleCommandLine(arguments);
  InstallSessionEndHandlers(windows.Main());
  windows.Main().show();
  return app.exec();
}
