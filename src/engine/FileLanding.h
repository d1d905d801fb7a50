// One queued file's way to disk, the same whether one file or several run
// at once: before its request (a folder in the way, an existing file to
// skip or ask about, its target writer opened) and after it (whole, kept
// as a partial file, or gone), with the outcome recorded.
#pragma once

#include <string>
#include <unordered_set>

#include "engine/DownloadObserver.h"
#include "engine/HttpClient.h"
#include "engine/RunTally.h"

class TargetWriter;

struct QueuedFile {
  std::string url;
  std::string path;  // the target
  int row = -1;      // the main-list row it came from
  bool listed = false;  // of the listed-files mode, which names files by its own rules
};

class FileLanding {
 public:
  FileLanding(DownloadObserver& observer, RunTally& tally) : Observer(observer), Tally(tally) {}

  // A new run: no folder made, no partial file kept yet. `serverNames`: a
  // whole file takes the name the server's answer gives (its
  // Content-Disposition, or where its redirects ended) in its folder.
  void Start(FileExistsChoice choice, bool serverNames = false);

  // Request: the file is to be fetched into `writer`. Handled: it was
  // recorded without a request. Cancel: the user ended the run.
  enum class Preparation { Request, Handled, Cancel };
  Preparation Prepare(const QueuedFile& file, TargetWriter& writer);
  // The log lines of a file whose request starts: what goes where, and
  // where a partial file is continued.
  void LogGetting(const QueuedFile& file, const TargetWriter& writer);
  // The file's request failed and will be tried again: what came is kept
  // as its partial file (so that the next try continues it) or dropped.
  // True when a partial file holds what came.
  bool SetAside(const QueuedFile& file, TargetWriter& writer, const HttpResponse& response);
  // A file set aside for another try that the run ends before it (a Stop),
  // or that the user skips while it waits: recorded as what it now is.
  void RecordSetAside(const QueuedFile& file, bool partialKept, bool skippedByUser);
  // A continuation the server refused to give as asked (its part starts
  // elsewhere, or is of another version): the partial file goes, with a log
  // line, and true: the file is to be fetched again from its start.
  bool StartOver(const QueuedFile& file, TargetWriter& writer);
  // The file's request ended. `stopped`: a Stop ended the run, so a file it
  // cut before any data came is not reported.
  // How the file ended.
  FileOutcome Settle(const QueuedFile& file, TargetWriter& writer, const HttpResponse& response, bool ok, bool stopped);

 private:
  void LogForeignPartial(const std::string& path);
  // Where a whole file lands: its target, or the name the answer gives.
  std::string LandingPath(const QueuedFile& file, const HttpResponse& response) const;
  // A whole file whose answer named it anew: whether it may take `landing`
  // by the file-exists choice, and whether a file there is to be replaced.
  // False: it was skipped or could not (recorded in `result`).
  bool MayLandAs(const std::string& landing, FileResult& result, bool& replace);

  DownloadObserver& Observer;
  RunTally& Tally;
  FileExistsChoice Choice = FileExistsChoice::Ask;
  bool ServerNames = false;
  // Folders this run made, and the partial files it left: where no partial
  // file can be, none is looked for.
  std::unordered_set<std::string> FoldersMade;
  std::unordered_set<std::string> PartialsKept;
  // Folders looked through once this run for what an ended run left.
  std::unordered_set<std::string> FoldersSwept;
  void SweepOnce(const std::string& folder);
};
