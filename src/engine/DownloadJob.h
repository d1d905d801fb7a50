// A download run: the common start (PrepareRun), the three ways of filling
// the queue (listed files, hyperlinked files, embedded images), and the
// download phase (DownloadQueued) that fetches every queued URL into a file
// under the download directory. With one transfer at a time every page is
// scanned before the first file; with several (SimultaneousRun) pages and
// files are in flight together. Runs on the caller's thread through the
// shared HTTP client; the front end sees it through DownloadObserver.
#pragma once

#include <string>
#include <vector>

#include "engine/DownloadObserver.h"
#include "engine/HttpClient.h"
#include "engine/RunContext.h"
#include "engine/SimultaneousRun.h"

class DownloadJob {
 public:
  using Variant = RunContext::Variant;

  DownloadJob(HttpClient& client, DownloadObserver& observer, RunState& state);

  // The three commands.
  void DownloadListedFiles();
  void DownloadHyperlinkedFiles();
  void DownloadEmbeddedImages();

  // The steps they share.
  bool PrepareRun(const std::string& emptyListMessage);
  // Where a URL's file goes; its folders are made when the file is written.
  std::string MakeLocalPath(const std::string& url) const { return Run.MakeLocalPath(url); }
  std::string MakeListedLocalPath(const std::string& url) const { return Run.MakeListedLocalPath(url); }
  void DownloadQueued(Variant variant);
  bool IsWantedFileType(const std::string& extension) const { return Run.IsWantedFileType(extension); }

  static constexpr const char* kNoFilesMessage = "You have not specified any files to download.";
  static constexpr const char* kNoPagesMessage = "You have not specified any URLs to scan.";

 private:
  // Listed mode: the rows not of an accepted scheme go, the rest expand into the queue.
  void QueueListedRows();
  // One page at a time, each read whole before the files; then the files.
  void ScanPages(bool images);
  // Several transfers at once: the rows' pages, if any, and the queued files together.
  void RunSimultaneously(Variant variant, SimultaneousRun::Pages pages);
  void EndOfQueue(Variant variant);
  void EndLocked(Variant variant);
  void SetReferer(const std::string& url) { Run.Client.Request().referer = Run.RefererFor(url); }
  void FinishRun(bool stopped) { Run.Tally.Finish(stopped, Run.Schemes); }

  RunContext Run;
};
