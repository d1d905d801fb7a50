/*
 * Session end and SIGTERM or SIGHUP all lead to MainWindow::EndSession, run on the event loop. The
 * session manager's commit request calls it directly. A signal handler only writes one byte to a
 * socket pair. A QSocketNotifier on the pair's read end reads that byte and calls EndSession.
 */
#include "app/SessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "app/MainWindow.h"

namespace {

// Both ends stay -1 until socketpair succeeds. The handler writes to end 1 and the notifier reads
// end 0.
int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: hand the signal to the event loop.
extern "C" void OnTerminationSignal(int signal) {
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

void InstallSessionEndHandlers(MainWindow& window) {
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, &window,
                   [&window](QSessionManager&) { window.EndSession(); }, Qt::DirectConnection);

  // The pair is made only once. If it cannot be made, no handler is installed and both signals
  // keep their default action.
  if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
    char byte = 0;
    [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
    window.EndSession();
  });

  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}
