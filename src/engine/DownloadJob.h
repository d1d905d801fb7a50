// A download run: the common start (PrepareRun), the three ways of filling
// the queue (listed files, hyperlinked files, embedded images), and the
// download phase (DownloadQueued) that fetches every queued URL into a file
// under the download directory. Runs on the caller's thread through the
// shared HTTP client; the front end sees it through DownloadObserver.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "engine/DownloadObserver.h"
#include "engine/HttpClient.h"
#include "text/WebUrls.h"

class TargetWriter;

// The state a run shares with the window's Stop and Skip commands.
struct RunState {
  std::string SaveDir;                     // with a trailing "/"
  std::vector<std::string> DownloadQueue;
  std::vector<std::string> PageLinks;
  std::string CurrentPageUrl;
  std::vector<int> QueueRows;              // the main-list row each queued URL came from
  bool StopRequested = false;
  bool SkipRequested = false;
  bool Running = false;                    // a run owns the main list's rows
  bool ScanningPage = false;               // Skip does not cut a page being scanned

  // Stop ends any request at once; Skip ends the file whose body is
  // flowing, and a Skip chosen before the body starts has no effect.
  void BodyStarted() { SkipRequested = false; }
  bool WantsAbort(bool bodyFlowing) const {
    return StopRequested || (bodyFlowing && SkipRequested && !ScanningPage);
  }
};

class DownloadJob {
 public:
  enum class Variant { ListedFiles, Page };

  DownloadJob(HttpClient& client, DownloadObserver& observer, RunState& state);

  // The three commands.
  void DownloadListedFiles();
  void DownloadHyperlinkedFiles();
  void DownloadEmbeddedImages();

  // The steps they share.
  bool PrepareRun(const std::string& emptyListMessage);
  // Where a URL's file goes; its folders are made when the file is written.
  std::string MakeLocalPath(const std::string& url) const;
  std::string MakeListedLocalPath(const std::string& url) const;
  void DownloadQueued(Variant variant);
  bool IsWantedFileType(const std::string& extension) const;

  static constexpr const char* kNoFilesMessage = "You have not specified any files to download.";
  static constexpr const char* kNoPagesMessage = "You have not specified any URLs to scan.";

 private:
  class ParallelQueue;
  enum class Preparation { Request, Handled, Cancel };

  void ScanPages(bool images);
  // The download phase with several files at once.
  void DownloadQueuedAtOnce(Variant variant);
  std::string TargetOf(Variant variant, const std::string& url) const;
  // A queued file before its request: a folder in the way, an existing
  // file (skipped, or asked about), its target writer opened. Handled: the
  // file was recorded without a request; Cancel: the user ended the run.
  Preparation PrepareFile(std::size_t index, const std::string& url, const std::string& path, TargetWriter& writer);
  // A queued file after its request: whole, kept as a partial file, or gone; recorded.
  void SettleFile(std::size_t index, const std::string& url, const std::string& path, TargetWriter& writer,
                  const HttpResponse& response, bool ok);
  // The log lines of a file whose request failed, as the variant writes them.
  void ReportFailedFile(Variant variant, const std::string& url, const HttpResponse& response);
  void EndOfQueue(Variant variant);
  void SetReferer(const std::string& url);
  void EndLocked(Variant variant);
  void Record(std::size_t queueIndex, const FileResult& result);
  void MarkRowFailed(int row, const std::string& reason);
  void FinishRun(bool stopped);
  void NoteSecureFailure(const std::string& url, const HttpResponse& response);

  HttpClient& Client;
  DownloadObserver& Observer;
  RunState& State;
  RunSettings Settings;
  WebUrls::Schemes Schemes = WebUrls::Schemes::HttpOnly;  // as the client's settings allow
  RunSummary Summary;
  // Folders this run made, and the partial files it left: where no partial
  // file can be, none is looked for.
  std::unordered_set<std::string> FoldersMade;
  std::unordered_set<std::string> PartialsKept;
  std::vector<int> RowFailures;  // per main-list row: -1 untouched, else failures so far
};
