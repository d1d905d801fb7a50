// What every part of a download run shares: the state the window's Stop
// and Skip commands set, and the run's context (client, front end,
// settings, tallies) with the steps the one-at-a-time and the simultaneous
// paths both take.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/DownloadObserver.h"
#include "engine/FileLanding.h"
#include "engine/HttpClient.h"
#include "engine/RunTally.h"
#include "engine/PageScan.h"
#include "text/PageReader.h"
#include "text/TextList.h"
#include "text/WebUrls.h"

// The main-list row each queued URL came from, held as runs: a row's
// URLs (a page's links, a numbered series) are queued together.
class QueuedRows {
 public:
  void Add(int row, std::size_t count);
  // -1 past the end.
  int RowOf(std::size_t index) const;
  void Clear() { runs.clear(), total = 0; }
  struct Run {
    std::size_t first, count;
    int row;
  };
  const std::vector<Run>& Runs() const { return runs; }

 private:
  std::vector<Run> runs;
  std::size_t total = 0;
};

// The state a run shares with the window's Stop and Skip commands.
struct RunState {
  std::string SaveDir;                     // with a trailing "/"
  TextList DownloadQueue;
  std::string CurrentPageUrl;              // one page at a time: the page being scanned
  QueuedRows QueueRows;
  bool StopRequested = false;
  bool SkipRequested = false;
  bool Running = false;                    // a run owns the main list's rows
  bool ScanningPage = false;               // one page at a time: the request under way reads a page
  bool FinishingRows = false;              // the link verifier: a Stop ends it after the row under way

  // The one rule of Stop and Skip. Stop ends every request and the run.
  // Skip ends the file transfers under way and the run goes on; it never
  // cuts a page being scanned. One transfer at a time, it acts once the
  // file's body flows: a Skip chosen before that is cleared when the body
  // starts (BodyStarted), so it has no effect. With several at once it ends
  // every file in flight, whether its body has begun or not.
  void BodyStarted() { SkipRequested = false; }
  bool WantsAbort(bool bodyFlowing) const {
    if (FinishingRows) return false;  // its requests are short (a few seconds at most) and each row is finished
    return StopRequested || (bodyFlowing && SkipRequested && !ScanningPage);
  }
  TransferFeed::Cut CutForSeveral(bool filesInFlight) {
    if (StopRequested) return TransferFeed::Cut::All;
    if (!SkipRequested) return TransferFeed::Cut::None;
    SkipRequested = false;  // it ends the files in flight now, none after them
    return filesInFlight ? TransferFeed::Cut::Skippable : TransferFeed::Cut::None;
  }
};

// What every part of a run reads and adds to: the client, the front end,
// the shared state, the settings the run started with, and its tallies.
struct RunContext {
  RunContext(HttpClient& client, DownloadObserver& observer, RunState& state)
      : Client(client), Observer(observer), State(state), Tally(observer), Landing(observer, Tally) {}

  HttpClient& Client;
  DownloadObserver& Observer;
  RunState& State;
  RunSettings Settings;
  WebUrls::Schemes Schemes = WebUrls::Schemes::HttpOnly;  // as the client's settings allow
  RunTally Tally;
  FileLanding Landing;
  std::int64_t Duplicates = 0;  // links dropped as repeats within their page
  bool SecureHintGiven = false;  // where to turn secure connections on, said once a run
  std::minstd_rand Jitter{static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};

  enum class Variant { ListedFiles, Page };
  // Where a queued URL's file goes.
  std::string TargetOf(Variant variant, const std::string& url) const;
  std::string MakeLocalPath(const std::string& url) const;
  std::string MakeListedLocalPath(const std::string& url) const;
  bool IsWantedFileType(const std::string& extension) const;
  // How the run reads its pages.
  PageReader::Rules PageRules() const {
    return Settings.modernPages ? PageReader::Rules::Browser : PageReader::Rules::Patterns;
  }
  // The Referer a request for `url` carries, by the referer setting.
  std::string RefererFor(const std::string& url) const;
  // A page was read: its count of links in its row, its duplicates
  // dropped, and the rest queued for download.
  void QueuePageLinks(int row, TextList& links);
  // Says so when a page gave more addresses than a page may (PageReader::Truncated).
  void NoteTruncatedPage(const std::string& page, const PageScan& scan);
  // A page could not be read, or is no HTML page: its row says why.
  void PageFailed(int row, const std::string& page, const HttpResponse& response);
  void PageNotHtml(int row, const std::string& contentType);
  // Whether a file whose request failed on its `attempt` (0: the first)
  // is tried again; if so, says so in the log and counts it, and gives the wait.
  std::optional<std::chrono::milliseconds> RetryAfter(const QueuedFile& file, int attempt, const HttpResponse& response);
  // Waits before a retry, the front end's events handled, until its time,
  // a Stop or a Skip (which skips the waiting file).
  enum class WaitEnd { Due, Stopped, Skipped };
  WaitEnd WaitBeforeRetry(std::chrono::milliseconds wait);
  // The log lines of a file whose request failed, as the variant writes them.
  void ReportFailedFile(Variant variant, const std::string& url, const HttpResponse& response);
};
