/*
 * Builds the one QApplication for the whole test process on first call, after pointing the
 * platform plugin, the per-user config folder, the runtime folder and the program folder at a
 * single temporary sandbox. From then on, every message box goes through a responder. By default
 * the responder fails the test and answers Cancel. A live ScriptedBoxes replaces it with a queue
 * of answers and puts the refusal back when it is destroyed. ModalWatcher polls for a visible
 * modal dialog and acts on it once, and RunUntilIdle spins a short event loop so that queued work
 * gets handled.
 */
#include "GuiTestSupport.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "app/Application.h"
#include "settings/ProgramPaths.h"

namespace GuiTest {

// Declared ahead because App() installs it before its definition.
void RefuseUnexpectedBoxes();

namespace {
QTemporaryDir& Sandbox() {
  // One folder for the whole process, created on first use and removed at exit.
  static QTemporaryDir dir;
  return dir;
}
}  // namespace

QString SandboxDir() { return Sandbox().path(); }

void ResetSandbox() {
  // App() comes first, so the variables that point at the sandbox are set before anything reads
  // them.
  App();
  for (const char* sub : {"/config", "/program"}) {
    QDir(Sandbox().path() + sub).removeRecursively();
    QDir().mkpath(Sandbox().path() + sub);
  }
}

QApplication& App() {
  // Never destroyed: it must outlive every static of Qt and of the tests.
  static QApplication* app = nullptr;
  if (!app) {
    // These variables must be set before the QApplication is constructed, since construction reads
    // them.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const QByteArray sandbox = Sandbox().path().toLocal8Bit();
    setenv("XDG_CONFIG_HOME", (sandbox + "/config").constData(), 1);
    setenv("XDG_RUNTIME_DIR", sandbox.constData(), 1);
    setenv(ProgramPaths::kProgramDirOverride, (sandbox + "/program").constData(), 1);
    // QApplication keeps argc and argv by reference, so they are static to outlive it.
    static int argc = 1;
    static char name[] = "quarrow-gui-tests";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    ConfigureApplication(*app);
    RefuseUnexpectedBoxes();
  }
  return *app;
}

// Without a script, a message box would wait for a click that never comes:
// it fails the test and is answered with Cancel instead.
void RefuseUnexpectedBoxes() {
  MessageBoxes::SetResponder([](const MessageBoxes::Request& request) {
    ADD_FAILURE() << "unexpected message box \"" << request.caption.toStdString() << "\": "
                  << request.text.toStdString();
    return int{MessageBoxes::Cancel};
  });
}

ScriptedBoxes::ScriptedBoxes() {
  MessageBoxes::SetResponder([this](const MessageBoxes::Request& request) {
    Requests.push_back(request);
    // An empty queue answers Cancel, but the request is still recorded.
    if (Answers.empty()) return int{MessageBoxes::Cancel};
    const int answer = Answers.front();
    Answers.erase(Answers.begin());
    return answer;
  });
}

// Once this object is gone, any further box fails the test again.
ScriptedBoxes::~ScriptedBoxes() { RefuseUnexpectedBoxes(); }

ModalWatcher::ModalWatcher(std::function<void(QWidget* dialog)> action) {
  Poll.setInterval(10);
  QObject::connect(&Poll, &QTimer::timeout, [this, action = std::move(action)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    // Stopped before the action, so the action runs once even if the dialog stays up.
    Poll.stop();
    Seen = true;
    action(modal);
  });
  Poll.start();
}

ModalWatcher::~ModalWatcher() { Poll.stop(); }

void WindowTest::start() {
  windows = std::make_unique<QuarrowWindows>();
  form().show();
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  // A file that cannot be opened reads as "<missing>", which a test can compare like any content.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void RunUntilIdle() {
  QEventLoop loop;
  // Quits after 30 ms; events posted in the meantime are handled.
  QTimer::singleShot(30, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace GuiTest
