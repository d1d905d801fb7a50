// Shared by the offscreen GUI tests: a lazily created QApplication in an
// isolated environment, and a scripted answer for every message box.
#pragma once

#include <QApplication>
#include <QString>
#include <QTimer>
#include <functional>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include <memory>

#include "app/AppSettingsTab.h"
#include "app/Application.h"
#include "app/ConnectionTab.h"
#include "app/MainTab.h"
#include "app/PasswordCommands.h"
#include "app/RunView.h"
#include "ui/MessageBoxes.h"

namespace GuiTest {

// Creates the application on first use (never at static-initialisation time:
// test discovery runs the binary while building). Points the per-user store
// and the program directory at a fresh temporary folder.
QApplication& App();

// The temporary folder that stands in for $XDG_CONFIG_HOME and the program directory.
QString SandboxDir();

// Empties the per-user store and the program directory, for a first start.
void ResetSandbox();

// Answers message boxes from a queue and records every request.
class ScriptedBoxes {
 public:
  ScriptedBoxes();
  ~ScriptedBoxes();
  void Answer(int button) { Answers.push_back(button); }
  const std::vector<MessageBoxes::Request>& Asked() const { return Requests; }

 private:
  std::vector<int> Answers;
  std::vector<MessageBoxes::Request> Requests;
};

// While it lives, runs `action` on the next modal dialog that opens, and
// remembers whether one did.
class ModalWatcher {
 public:
  explicit ModalWatcher(std::function<void(QWidget* dialog)> action);
  ~ModalWatcher();
  bool Opened() const { return Seen; }

 private:
  QTimer Poll;
  bool Seen = false;
};

// Lets the event loop run until its queue is empty and it waits, so that
// the idle handlers run.
void RunUntilIdle();

// The control with that object name under `root`; a test failure when there is none.
template <typename T>
T* Control(QObject& root, const char* name) {
  T* found = root.findChild<T*>(QString::fromLatin1(name));
  if (!found) ADD_FAILURE() << "no control named " << name;
  return found;
}

// A fixture that starts the program's windows on a fresh sandbox: shown,
// so that the first-show step runs.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSandbox(); }
  void start();
  void stop() { windows.reset(); }
  MainWindow& form() { return windows->Main(); }
  template <typename T>
  T* control(const char* name) {
    return Control<T>(form(), name);
  }

  std::unique_ptr<QuarrowWindows> windows;
};

// The whole file, or "<missing>".
QByteArray ReadAll(const QString& path);

}  // namespace GuiTest

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
