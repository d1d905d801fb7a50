// What a run needs of the window around it: the main tab it works on, the
// client, the dialogs for its questions, and the frame's lock, log and
// status bar. The main window offers it, and RunView is given it when made,
// so the run's adapter knows this much of the window and no more.
#pragma once

#include <QString>
#include <string>

#include "engine/RunSettings.h"

class AppDialogs;
class HttpClient;
class MainTab;
class QWidget;

class RunFrame {
 public:
  virtual ~RunFrame() = default;

  // The parent of the run's questions and messages.
  virtual QWidget* DialogParent() = 0;
  virtual MainTab& Main() = 0;
  virtual HttpClient& Client() = 0;
  // Nothing until the dialogs are attached.
  virtual AppDialogs* Dialogs() const = 0;

  virtual RunSettings CurrentRunSettings() const = 0;
  virtual void ApplyConnectionSettings() = 0;
  virtual void SetBusy(bool busy) = 0;
  virtual void ShowMainTab() = 0;
  virtual void AddLogLine(const std::string& text) = 0;
  virtual void SetStatusPanel(int panel, const QString& text) = 0;
  virtual void SetTransferRate(const QString& text) = 0;
  virtual void SetStopAndSkipEnabled(bool enabled) = 0;
  virtual void SetSkipEnabled(bool enabled) = 0;
};
