// A run with several transfers at once: pages and files are queued together
// on the HTTP client's transfer loop. A page is read by its GET alone (its
// Content-Type judges it, and a body that is no HTML page is abandoned), and
// the files it yields start as soon as it has been read, while other pages
// are still on their way. Each file is prepared and settled as one at a time
// would; the log gets its "Getting" line when its transfer starts and its
// failure lines when it ends; the labels show the run's bytes, the files
// finished of those queued, and what is in flight; a row is marked once its
// page and all its files are done.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/RunContext.h"
#include "engine/PageScan.h"
#include "engine/TargetWriter.h"

class SimultaneousRun final : public TransferFeed {
 public:
  // Whether the main list's rows are pages to read first, and for what;
  // None: the queue already holds the files.
  enum class Pages { None, Links, Images };
  SimultaneousRun(RunContext& run, RunContext::Variant variant, Pages pages);

  enum class Ending { Completed, Stopped, Broken };
  Ending Go();

  bool Next(TransferRequest& request, int& id) override;
  void Finished(int id, const HttpResponse& response, bool ok) override;
  Cut Interruption() override;
  bool Waiting() override { return !Retrying.empty(); }
  void Progress(std::int64_t received, std::int64_t announced, std::int64_t transferred) override;

 private:
  struct Page {
    int row = 0;
    std::string url;
    std::unique_ptr<PageScan> scan;
  };
  struct File {
    explicit File(std::size_t buffer) : writer(buffer) {}
    QueuedFile queued;
    TargetWriter writer;
    int attempt = 0;  // 0: the first try
    bool startedOver = false;  // a refused continuation was dropped once
  };
  // A file that failed for a passing reason, waiting to be tried again.
  struct Retry {
    QueuedFile queued;
    int attempt = 0;
    std::chrono::steady_clock::time_point due;
    bool startedOver = false;
    bool partialKept = false;  // what came waits as its partial file
  };

  // The next queued file that can start now: true with the request, false
  // when none can (none left, or its target is being written by another).
  bool NextFile(TransferRequest& request, int& id, bool& waiting);
  // A retry whose time has come, started: true with the request.
  bool NextRetry(TransferRequest& request, int& id);
  // Prepares a file (a folder in the way, an existing file, its writer):
  // true with its request when it is to be fetched; false when it was
  // handled without one, or the user cancelled the run (CancelChosen).
  bool StartPrepared(std::unique_ptr<File> file, TransferRequest& request, int& id);
  // The request of a prepared file, and the file in flight.
  void Start(std::unique_ptr<File> file, TransferRequest& request, int& id);
  std::size_t WriteBuffer() const;
  bool NextPage(TransferRequest& request, int& id);
  void PageRead(Page& page, const HttpResponse& response, bool ok);
  // A file of `row` was handled; the row is marked once all are and its page is read.
  void FileHandled(int row);
  // The files waiting for another try are recorded as they are (a Stop), or as skipped (a Skip).
  void EndWaiting(bool skippedByUser);
  void ShowInFlight();
  void ShowCount();

  RunContext& Run;
  const RunContext::Variant Kind;
  const Pages Scanned;
  std::size_t NextFileIndex = 0;
  int NextPageRow;  // the row of the next page to read; RowCount() when none is left
  std::size_t Done = 0;
  int NextId = 0;
  bool CancelChosen = false;
  std::map<int, std::unique_ptr<File>> FilesInFlight;  // in flight, by transfer
  std::map<int, Page> PagesInFlight;                   // in flight, by transfer
  std::set<std::string> BusyTargets;           // the files being written now, or waiting to be tried again
  std::vector<Retry> Retrying;
  std::vector<int> FilesLeft;                  // per row: queued files not yet handled
  std::vector<bool> RowQueued;                 // per row: all its files are in the queue
  RunProgress Shown;
};
