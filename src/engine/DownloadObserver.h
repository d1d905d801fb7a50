// What a download run needs from its front end: the rows of the main list,
// the window's lock, labels and log, and the questions it asks. The window
// implements it; the headless front end and the tests too.
#pragma once

#include <string>

#include "engine/RunSettings.h"

enum class RunLabel { Status, Bytes, Count, Duplicates };
enum class FileExistsAnswer { Yes, No, Cancel };

class DownloadObserver {
 public:
  virtual ~DownloadObserver() = default;

  // The main list, by position.
  virtual int RowCount() = 0;
  virtual std::string RowCaption(int row) = 0;
  virtual std::string RowItems(int row) = 0;
  virtual void SetRowItems(int row, const std::string& value) = 0;
  virtual void SetRowImage(int row, int image) = 0;
  virtual void DeleteRow(int row) = 0;

  // The settings as the run reads them from their controls.
  virtual RunSettings CurrentSettings() = 0;
  // Copies the connection settings into the shared HTTP client.
  virtual void ApplyConnectionSettings() = 0;

  virtual void SetBusy(bool busy) = 0;
  virtual void ShowMainTab() {}
  virtual void ShowError(const std::string& caption, const std::string& text) = 0;
  virtual FileExistsAnswer FileExistsPrompt(const std::string& path) = 0;
  virtual void AddLogLine(const std::string& text) = 0;
  virtual void SetLabel(RunLabel label, const std::string& text) = 0;
  virtual void SetStatusPanel(int /*panel*/, const std::string& /*text*/) {}
  // The Skip commands (the button and its menu item).
  virtual void SetSkipEnabled(bool /*enabled*/) {}
  // Lets the front end handle what is pending (Stop and Skip among it).
  virtual void ProcessMessages() {}
  // After each queued file that was requested or could not be created:
  // whether it arrived whole with a 2xx status.
  virtual void OnFileFinished(const std::string& /*url*/, bool /*arrived*/) {}
};
