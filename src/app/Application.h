// Process entry pieces shared by the program and the GUI tests: the
// application's title and font, and the windows in their order of creation.
#pragma once

#include <memory>

#include "app/Dialogs.h"
#include "app/Unit1.h"

class QApplication;

inline constexpr const char* kApplicationTitle = "Mirelight Quarrow 1.0 (Beta)";

// Title (what the task bar shows) and the designed font.
void ConfigureApplication(QApplication& app);

// The main window first (its creation step runs before any dialog exists),
// then the dialogs in their fixed order.
class QuarrowWindows {
 public:
  QuarrowWindows();
  ~QuarrowWindows();

  TForm1& Form1() { return *MainWindow; }
  AppDialogs& Dialogs() { return *DialogSet; }

 private:
  std::unique_ptr<TForm1> MainWindow;
  std::unique_ptr<AppDialogs> DialogSet;
};
