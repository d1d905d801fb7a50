/*
 * Counts each file's outcome into a RunSummary, keeps a failure count for every main-list row, and
 * tells the observer what to show. Start sizes the per-row counts with -1 for untouched rows.
 * Record raises a row from 0 with its first file, and RowFailed sets it back to -1 so the failed
 * mark it showed stays. MarkRow and Finish turn counts into Verified or Failed images, and Finish
 * sets the status label before OnRunFinished.
 */
#include "engine/RunTally.h"

#include <algorithm>

#include "engine/LocalPaths.h"
#include "text/WebUrls.h"

namespace {

// Only a count of exactly one takes the singular: "1 row", but "0 rows" and "2 rows".
std::string PlainCount(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

void RunTally::Start(int rows) {
  Summary = RunSummary{};
  // A negative row count leaves the vector empty, so every later row index is ignored.
  RowFailures.assign(static_cast<std::size_t>(std::max(rows, 0)), -1);
}

void RunTally::Record(int row, const FileResult& result) {
  switch (result.outcome) {
    case FileOutcome::Arrived: ++Summary.arrived; break;
    case FileOutcome::Skipped:
      ++Summary.skipped;
      if (result.byUser) ++Summary.skippedByUser;
      break;
    case FileOutcome::Failed: ++Summary.failed; break;
    case FileOutcome::Partial: ++Summary.partial; break;
  }
  Summary.bytes += result.bytes;
  if (row >= 0 && static_cast<std::size_t>(row) < RowFailures.size()) {
    // A row is verified only by files on disk: a skipped file that is not there counts against it.
    const bool failed = result.outcome == FileOutcome::Failed || result.outcome == FileOutcome::Partial ||
                        (result.outcome == FileOutcome::Skipped && !result.onDisk);
    int& failures = RowFailures[static_cast<std::size_t>(row)];
    // An untouched row (-1) counts from 0: a first file that arrived leaves 0, a failed one leaves
    // 1, and later files add to it.
    failures = std::max(failures, 0) + (failed ? 1 : 0);
  }
  Observer.OnFileFinished(result);
}

void RunTally::RowFailed(int row, const std::string& reason) {
  ++Summary.failedRows;
  Observer.SetRowImage(row, RowMark::Failed);
  Observer.OnRowFailed(row, reason);
  // Back to -1 so that MarkRow, and Finish through it, never replace the Failed image set above.
  if (row >= 0 && static_cast<std::size_t>(row) < RowFailures.size()) RowFailures[static_cast<std::size_t>(row)] = -1;
}

void RunTally::MarkRow(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= RowFailures.size()) return;
  const int failures = RowFailures[static_cast<std::size_t>(row)];
  // Untouched rows (-1) get no image at all.
  if (failures >= 0) Observer.SetRowImage(row, failures == 0 ? RowMark::Verified : RowMark::Failed);
}

void RunTally::Finish(bool stopped, WebUrls::Schemes schemes) {
  for (std::size_t row = 0; row < RowFailures.size(); ++row) MarkRow(static_cast<int>(row));
  Summary.stopped = stopped;
  // Example: not stopped, 3 failures and 2 user skips gives "Done, 3 failed, 2 skipped".
  std::string status = stopped                  ? "Stopped"
                       : Summary.Failures() > 0 ? "Done, " + std::to_string(Summary.Failures()) + " failed"
                                                : "Done";
  // Files the user skipped are no failure, and are named as what they are.
  if (!stopped && Summary.skippedByUser > 0) status += ", " + std::to_string(Summary.skippedByUser) + " skipped";
  if (Summary.removedRows > 0)
    status += "; " + PlainCount(Summary.removedRows, "row", "rows") + " removed (not " + WebUrls::SchemesText(schemes) + " URLs)";
  Observer.SetLabel(RunLabel::Status, status);
  Observer.OnRunFinished(Summary);
}

bool RunTally::LogSecureFailure(DownloadObserver& observer, const std::string& url, const HttpResponse& response,
                                bool hintGiven) {
  if (response.secureFailure) observer.AddLogLine("****" + response.errorText + ": " + LocalPaths::MaskPassword(url));
  // Told as an https row is: with where secure connections are turned on, once a run.
  if (response.secureRedirectRefused) {
    observer.AddLogLine("****" + response.errorText + ": " + LocalPaths::MaskPassword(url));
    if (!hintGiven) observer.AddLogLine(WebUrls::kSecureConnectionsHint);
    return true;
  }
  // A plain secure failure leaves the hint flag as it came in.
  return hintGiven;
}
