// What a run counts and shows at its end: each file's outcome, the rows
// that failed as a whole, the mark each row earns, and the closing status.
#pragma once

#include <string>
#include <vector>

#include "engine/DownloadObserver.h"
#include "engine/HttpClient.h"
#include "text/WebUrls.h"

class RunTally {
 public:
  explicit RunTally(DownloadObserver& observer) : Observer(observer) {}

  // A new run over the main list's `rows`.
  void Start(int rows);
  // A queued file was handled; `row` is the main-list row it came from (-1: none).
  void Record(int row, const FileResult& result);
  // A row failed as a whole (a page that could not be read, an expansion too large).
  void RowFailed(int row, const std::string& reason);
  // Rows dropped before the run because their scheme is not accepted; `rowsLeft` remain.
  void RowsRemoved(int count, int rowsLeft) {
    Summary.removedRows += count;
    RowFailures.assign(static_cast<std::size_t>(rowsLeft > 0 ? rowsLeft : 0), -1);
  }
  int RemovedRows() const { return Summary.removedRows; }
  // A file is tried again.
  void Retried() { ++Summary.retries; }
  // Shows the mark of a row whose files have all been handled.
  void MarkRow(int row);
  // The end of the run, however it ends: every row whose files were handled
  // shows whether all arrived, and the status line says how the run went.
  void Finish(bool stopped, WebUrls::Schemes schemes);

  // A secure connection's failure gets a log line of its own; only a
  // secure connection fails this way, so a plain run's log is as it was.
  // https refused while secure connections are off adds where to turn them
  // on, unless `hintGiven`; true once the hint has been given.
  static bool LogSecureFailure(DownloadObserver& observer, const std::string& url, const HttpResponse& response,
                               bool hintGiven);

 private:
  DownloadObserver& Observer;
  RunSummary Summary;
  std::vector<int> RowFailures;  // per main-list row: -1 untouched, else failures so far
};
