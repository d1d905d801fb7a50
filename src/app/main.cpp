// Process entry of the Quarrow desktop program.
#include <QApplication>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/Application.h"
#include "app/SessionEnd.h"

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
  QuarrowWindows windows;
  windows.Main().HandleCommandLine(app.arguments());
  InstallSessionEndHandlers(windows.Main());
  windows.Main().show();
  return app.exec();
}
