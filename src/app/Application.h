// Process entry pieces shared by the program and the GUI tests: the
// application's title and font, and the windows in their order of creation.
#pragma once

#include <memory>

#include "app/AppDialogs.h"
#include "app/MainWindow.h"

class QApplication;

inline constexpr const char* kApplicationTitle = "Mirelight Quarrow 1.0 (Beta)";

// Title (what the task bar shows) and the window font.
void ConfigureApplication(QApplication& app);

// The main window first (its creation step runs before any dialog exists),
// then the dialogs in their fixed order.
class QuarrowWindows {
 public:
  QuarrowWindows();
  ~QuarrowWindows();

  MainWindow& Main() { return *mainWindow; }
  AppDialogs& Dialogs() { return *dialogs; }

 private:
  std::unique_ptr<MainWindow> mainWindow;
  std::unique_ptr<AppDialogs> dialogs;
};
