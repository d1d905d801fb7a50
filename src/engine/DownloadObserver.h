// What a download run needs from its front end: the rows of the main list,
// the window's lock, labels and log, and the questions it asks. The window
// implements it; the headless front end and the tests too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/RunSettings.h"

enum class RunLabel { Status, Bytes, Count, Duplicates };
enum class FileExistsAnswer { Yes, No, Cancel };
// The picture a row of the main list shows: none, all its files arrived, or something failed.
enum class RowMark { None = 0, Verified = 1, Failed = 2 };

// How one queued file ended. Arrived: whole, in place under its name.
// Skipped: the file existed and the user's choice kept it, or the user
// skipped its transfer (what came is kept as "<file>.part"). Partial: cut
// off after data came (Stop, the server, a time-out); what came is kept as
// "<file>.part" for the next run.
enum class FileOutcome { Arrived, Skipped, Failed, Partial };

struct FileResult {
  std::string url;
  FileOutcome outcome = FileOutcome::Failed;
  int status = -1;             // the response's status code; -1 without a response
  std::string reason;          // why it did not arrive, in words
  std::int64_t bytes = 0;      // bytes this run wrote for it
  std::string path;            // the target, or the partial file that holds what came
  bool onDisk = false;         // the target is on disk as a whole file (arrived, or kept by a skip)
  bool byUser = false;         // skipped by the user's Skip, not because it existed
  bool secureRefused = false;  // an https URL or redirect refused while secure connections are off
};

// A run with several files at once, as far as it has come: the bytes it
// has brought, what the files begun so far announced (or brought, where
// more), how many transfers are running, and the files finished of those queued.
struct RunProgress {
  std::int64_t received = 0;
  std::int64_t transferred = 0;  // of the received, what came over the network in this run (its rate)
  std::int64_t announced = 0;
  int inFlight = 0;
  std::size_t filesDone = 0;
  std::size_t filesQueued = 0;
};

struct RunSummary {
  int arrived = 0, skipped = 0, failed = 0, partial = 0;
  int skippedByUser = 0;       // of the skipped, those the user's Skip cut (the rest existed)
  int retries = 0;             // further tries of files that failed for a passing reason
  int failedRows = 0;          // pages that could not be read, expansions too large
  int removedRows = 0;         // rows dropped because they are not URLs of the accepted schemes
  std::int64_t bytes = 0;
  bool stopped = false;        // Stop, Cancel or an interrupt ended the run early
  int Failures() const { return failed + partial + failedRows; }
};

class DownloadObserver {
 public:
  virtual ~DownloadObserver() = default;

  // The main list, by position.
  virtual int RowCount() = 0;
  virtual std::string RowCaption(int row) = 0;
  virtual std::string RowItems(int row) = 0;
  virtual void SetRowItems(int row, const std::string& value) = 0;
  virtual void SetRowImage(int row, RowMark mark) = 0;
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
  // After each queued file that was handled (not after one a Stop cut off
  // before any data came).
  virtual void OnFileFinished(const FileResult& /*result*/) {}
  // A row of the main list failed as a whole (a page that could not be read,
  // an expansion too large), with the reason in words.
  virtual void OnRowFailed(int /*row*/, const std::string& /*reason*/) {}
  // With several files at once: the run's progress, in place of each
  // transfer's own (which the HTTP client reports when one runs at a time).
  virtual void OnRunProgress(const RunProgress& /*progress*/) {}
  // Once, when a run that got past its checks ends, however it ends.
  virtual void OnRunFinished(const RunSummary& /*summary*/) {}
};
