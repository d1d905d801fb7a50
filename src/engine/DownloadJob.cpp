#include "engine/DownloadJob.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>
#include <optional>

#include "engine/LocalPaths.h"
#include "engine/TargetWriter.h"
#include "text/StringFunctions.h"
#include "text/TagStream.h"
#include "text/SectionFunctions.h"
#include "text/TextBasics.h"
#include "text/UrlFunctions.h"

namespace {

// Even a generous limit must not let one row fill the memory: a count of
// URLs, and the bytes of URL text they would take.
constexpr std::int64_t kLargestExpansion = static_cast<std::int64_t>(SectionFunctions::kExpansionCeiling);
constexpr std::int64_t kLargestExpansionBytes = std::int64_t{256} << 20;

// What the response of a failed page request says: its status, or the transfer's reason.
std::string PageFailure(const HttpResponse& response) {
  if (response.statusCode >= 0) return "HTTP status " + std::to_string(response.statusCode);
  return response.errorText.empty() ? std::string("no response") : response.errorText;
}

bool IsDirectory(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

enum class Existing { Nothing, File, Folder };

// What is at a path: one look, following a link to what it points at.
Existing WhatExists(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return Existing::Nothing;
  if (S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) != 0) return Existing::File;  // a dangling link
  return S_ISDIR(info.st_mode) ? Existing::Folder : Existing::File;
}

std::string PlainCount(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

DownloadJob::DownloadJob(HttpClient& client, DownloadObserver& observer, RunState& state)
    : Client(client), Observer(observer), State(state) {}

bool DownloadJob::PrepareRun(const std::string& emptyListMessage) {
  State.DownloadQueue.clear();
  State.PageLinks.clear();
  Observer.SetLabel(RunLabel::Status, "-");
  Observer.SetLabel(RunLabel::Bytes, "-");
  Observer.SetLabel(RunLabel::Count, "-");
  Observer.SetLabel(RunLabel::Duplicates, "");
  for (int row = 0, rows = Observer.RowCount(); row < rows; ++row)
    if (!Observer.RowItems(row).empty()) Observer.SetRowItems(row, "");
  Observer.ShowMainTab();
  State.StopRequested = false;
  State.SkipRequested = false;
  State.QueueRows.clear();
  Summary = RunSummary{};
  FoldersMade.clear();
  PartialsKept.clear();

  Settings = Observer.CurrentSettings();
  const std::string& directory = Settings.downloadDirectory;
  if (!IsDirectory(directory)) {
    Observer.ShowError("Bad Output Directory",
                       "The directory \"" + directory + "\" does not exist. Cancelling download.");
    return false;
  }
  if (Observer.RowCount() == 0) {
    Observer.ShowError("Error", emptyListMessage);
    return false;
  }
  State.SaveDir = directory.back() == '/' ? directory : directory + "/";
  RowFailures.assign(static_cast<std::size_t>(Observer.RowCount()), -1);
  Observer.ApplyConnectionSettings();
  Schemes = WebUrls::SchemesFor(Client.Settings().secureConnections);
  return true;
}

std::string DownloadJob::MakeLocalPath(const std::string& url) const {
  return State.SaveDir + LocalPaths::RelativePathFor(url);
}

std::string DownloadJob::MakeListedLocalPath(const std::string& url) const {
  return State.SaveDir + LocalPaths::ListedRelativePathFor(url);
}

void DownloadJob::SetReferer(const std::string& url) {
  switch (Settings.referer) {
    case RefererMode::Blank: Client.Request().referer.clear(); break;
    case RefererMode::AutoSpoof: Client.Request().referer = UrlFunctions::ExtractUrlDirectory(url); break;
    case RefererMode::Constant: Client.Request().referer = Settings.constantReferer; break;
  }
}

bool DownloadJob::IsWantedFileType(const std::string& extension) const {
  if (Settings.allFileTypes) return true;
  // Without case sensitivity both sides are folded: ".ZIP" in the list wants "a.zip" too.
  const auto matches = [&](const std::string& type) {
    return Settings.caseSensitiveTypes ? type == extension : TextBasics::EqualsNoCase(type, extension);
  };
  return std::any_of(Settings.fileTypes.begin(), Settings.fileTypes.end(), matches);
}

void DownloadJob::EndLocked(Variant variant) {
  if (variant == Variant::ListedFiles) Client.Disconnect();
  Observer.SetBusy(false);
}

DownloadJob::Preparation DownloadJob::PrepareFile(std::size_t index, const std::string& url, const std::string& path,
                                                  TargetWriter& writer) {
  const auto cannotAccess = [&](const std::string& reason) {
    Observer.AddLogLine("Could'nt Access file " + path + " : it may be in use");
    Record(index, {url, FileOutcome::Failed, -1, reason, 0, path});
  };

  // A folder of that name (or a URL that names a folder) can never be replaced by the file.
  const Existing existing = path.back() == '/' ? Existing::Folder : WhatExists(path);
  if (existing == Existing::Folder) {
    cannotAccess("not requested: a folder of that name is in the way");
    return Preparation::Handled;
  }
  if (existing == Existing::File) {
    const int action = Settings.fileExistsAction;
    const auto skip = [&] { Record(index, {url, FileOutcome::Skipped, -1, "the file exists", 0, path}); };
    if (action == 2) {
      skip();
      return Preparation::Handled;
    }
    if (action != 0) {  // "Ask me what to do", and any stored value outside the options
      const FileExistsAnswer answer = Observer.FileExistsPrompt(path);
      if (answer == FileExistsAnswer::No) {
        skip();
        return Preparation::Handled;
      }
      if (answer == FileExistsAnswer::Cancel) return Preparation::Cancel;
    }
  }
  std::string error;
  const bool partialPossible = !FoldersMade.count(path.substr(0, path.rfind('/'))) || PartialsKept.count(path);
  if (!writer.Open(path, existing == Existing::File, partialPossible, error)) {
    cannotAccess("not requested: " + error);
    return Preparation::Handled;
  }
  FoldersMade.insert(writer.CreatedFolders().begin(), writer.CreatedFolders().end());
  return Preparation::Request;
}

void DownloadJob::SettleFile(std::size_t index, const std::string& url, const std::string& path, TargetWriter& writer,
                             const HttpResponse& response, bool ok) {
  // Only a whole body takes the target's name; a cut one is kept aside.
  FileResult result{url, FileOutcome::Failed, response.statusCode, response.errorText, writer.BytesWritten(), path};
  const bool cut = !ok || response.aborted;
  if (!cut) {
    if (writer.Complete()) {
      result.outcome = FileOutcome::Arrived;
    } else {
      Observer.AddLogLine("Could'nt Access file " + path + " : it may be in use");
      result.reason = "the file could not take its name";
    }
  } else if (writer.BytesWritten() > 0 && response.statusCode >= 200 && response.statusCode < 300) {
    if (result.reason.empty()) result.reason = "the transfer was cut off";
    if (const std::optional<std::int64_t> kept = writer.KeepPartial(response)) {
      result.outcome = FileOutcome::Partial;
      result.path = TargetWriter::PartialName(path);
      PartialsKept.insert(path);
      Observer.AddLogLine("Partial file kept: " + result.path + " holds " + std::to_string(*kept) + " bytes");
    } else {
      result.reason += "; what arrived could not be kept under a longer name";
    }
  } else if (writer.Resuming() && response.statusCode == 416) {
    // The server will not continue this partial file: it goes, and the next run starts afresh.
    writer.DropPartial();
    result.reason = "HTTP status 416: the partial file could not be continued and was removed";
  } else {
    writer.Discard();
    if (result.reason.empty()) result.reason = "HTTP status " + std::to_string(response.statusCode);
  }
  // A Stop that came before any data leaves nothing to report for the file.
  if (!(response.aborted && State.StopRequested && result.bytes == 0)) Record(index, result);
}

void DownloadJob::ReportFailedFile(Variant variant, const std::string& url, const HttpResponse& response) {
  NoteSecureFailure(url, response);
  if (variant == Variant::ListedFiles)
    Observer.AddLogLine("****Failed -> " + std::to_string(response.statusCode));
  else if (response.statusCode == 404)
    Observer.AddLogLine("**Error 404 Not Found: " + LocalPaths::MaskPassword(url));
}

std::string DownloadJob::TargetOf(Variant variant, const std::string& url) const {
  return variant == Variant::ListedFiles ? LocalPaths::WithTextExtension(MakeListedLocalPath(url), url)
                                         : MakeLocalPath(url);
}

void DownloadJob::DownloadQueued(Variant variant) {
  if (Settings.simultaneousDownloads > 1) {
    DownloadQueuedAtOnce(variant);
    return;
  }
  const bool listed = variant == Variant::ListedFiles;
  const std::size_t count = State.DownloadQueue.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string url = State.DownloadQueue[i];
    SetReferer(url);
    State.SkipRequested = false;
    const std::string path = TargetOf(variant, url);
    TargetWriter writer;
    const Preparation prepared = PrepareFile(i, url, path, writer);
    if (prepared == Preparation::Handled) continue;
    if (prepared == Preparation::Cancel) {
      EndLocked(variant);
      FinishRun(true);
      return;
    }

    Observer.SetLabel(RunLabel::Status, "Downloading: " + LocalPaths::MaskPassword(url));
    Observer.AddLogLine("Getting " + LocalPaths::MaskPassword(url) + " TO " + path);
    Observer.SetLabel(RunLabel::Count, std::to_string(i + 1) + "/" + std::to_string(count));
    if (listed) Observer.ProcessMessages();

    Client.Request().username = LocalPaths::UserNameOf(url);
    Client.Request().password = LocalPaths::PasswordOf(url);
    bool ok = true;
    if (listed && !Client.Request().username.empty()) ok = Client.Head(url);
    if (ok) {
      Client.Request().rangeFrom = writer.ResumeFrom();
      Client.Request().ifRange = writer.Validator();
      ok = Client.Get(url, writer.Sink());
    }
    const HttpResponse& response = Client.Response();
    SettleFile(i, url, path, writer, response, ok);

    if (ok) {
      if (State.StopRequested) {
        EndLocked(variant);
        FinishRun(true);
        return;
      }
      if (State.SkipRequested) Client.Disconnect();
      continue;
    }
    ReportFailedFile(variant, url, response);
    if (listed) Client.Disconnect();
    if (State.StopRequested) {
      Observer.SetBusy(false);
      FinishRun(true);
      return;
    }
  }
  EndOfQueue(variant);
}

void DownloadJob::EndOfQueue(Variant variant) {
  // The end of a run that went through the whole queue.
  if (variant == Variant::ListedFiles) {
    Observer.SetSkipEnabled(false);
    State.DownloadQueue.clear();
    Client.Disconnect();
    Observer.SetStatusPanel(0, "Disconnected");
  } else {
    State.PageLinks.clear();
    State.DownloadQueue.clear();
  }
  Observer.SetBusy(false);
  FinishRun(false);
}

void DownloadJob::NoteSecureFailure(const std::string& url, const HttpResponse& response) {
  // Only a secure connection fails this way, so a plain run's log is as it was.
  if (response.secureFailure) Observer.AddLogLine("****" + response.errorText + ": " + LocalPaths::MaskPassword(url));
}

void DownloadJob::Record(std::size_t queueIndex, const FileResult& result) {
  switch (result.outcome) {
    case FileOutcome::Arrived: ++Summary.arrived; break;
    case FileOutcome::Skipped: ++Summary.skipped; break;
    case FileOutcome::Failed: ++Summary.failed; break;
    case FileOutcome::Partial: ++Summary.partial; break;
  }
  Summary.bytes += result.bytes;
  if (queueIndex < State.QueueRows.size()) {
    const auto row = static_cast<std::size_t>(State.QueueRows[queueIndex]);
    if (row < RowFailures.size()) {
      const bool failed = result.outcome == FileOutcome::Failed || result.outcome == FileOutcome::Partial;
      RowFailures[row] = std::max(RowFailures[row], 0) + (failed ? 1 : 0);
    }
  }
  Observer.OnFileFinished(result);
}

void DownloadJob::MarkRowFailed(int row, const std::string& reason) {
  ++Summary.failedRows;
  Observer.SetRowImage(row, 2);
  Observer.OnRowFailed(row, reason);
  if (static_cast<std::size_t>(row) < RowFailures.size()) RowFailures[static_cast<std::size_t>(row)] = -1;
}

void DownloadJob::FinishRun(bool stopped) {
  // Each row whose files were handled shows whether all of them arrived.
  for (std::size_t row = 0; row < RowFailures.size(); ++row)
    if (RowFailures[row] >= 0) Observer.SetRowImage(static_cast<int>(row), RowFailures[row] == 0 ? 1 : 2);
  Summary.stopped = stopped;
  std::string status = stopped                  ? "Stopped"
                       : Summary.Failures() > 0 ? "Done, " + std::to_string(Summary.Failures()) + " failed"
                                                : "Done";
  if (Summary.removedRows > 0)
    status += "; " + PlainCount(Summary.removedRows, "row", "rows") + " removed (not " + WebUrls::SchemesText(Schemes) + " URLs)";
  Observer.SetLabel(RunLabel::Status, status);
  Observer.OnRunFinished(Summary);
}

void DownloadJob::DownloadListedFiles() {
  if (!PrepareRun(kNoFilesMessage)) return;

  const bool secure = Schemes == WebUrls::Schemes::HttpAndHttps;
  bool secureRowsRemoved = false;
  for (int row = Observer.RowCount() - 1; row >= 0; --row) {
    const std::string caption = Observer.RowCaption(row);
    if (TextBasics::StartsWithNoCase(caption, "http://")) continue;
    if (secure && WebUrls::IsSecureUrl(caption)) continue;
    secureRowsRemoved = secureRowsRemoved || WebUrls::IsSecureUrl(caption);
    Observer.DeleteRow(row);
    ++Summary.removedRows;
  }
  if (Summary.removedRows > 0) {
    Observer.AddLogLine("Removed " + PlainCount(Summary.removedRows, "row", "rows") + " that are not " +
                        WebUrls::SchemesText(Schemes) + " URLs");
    if (secureRowsRemoved) Observer.AddLogLine(WebUrls::kSecureConnectionsHint);
    RowFailures.assign(static_cast<std::size_t>(Observer.RowCount()), -1);
  }

  const std::int64_t limit = std::min(Settings.maxExpand, kLargestExpansion);
  for (int row = 0, rows = Observer.RowCount(); row < rows; ++row) {
    const std::string url = Observer.RowCaption(row);
    const std::int64_t size = SectionFunctions::ExpansionCount(url);
    const auto tooLarge = [&] {
      Observer.SetRowItems(row, "Expansion Too Large");
      MarkRowFailed(row, "expansion too large");
    };
    // The bytes the URLs would take, whatever the count limit says.
    const std::int64_t bytes = size > 0 && size <= kLargestExpansionBytes
                                   ? size * static_cast<std::int64_t>(url.size() + 16)
                                   : kLargestExpansionBytes + 1;
    if (Settings.expandSections &&
        (size > Settings.maxExpand || size < 0 || size > kLargestExpansion || bytes > kLargestExpansionBytes)) {
      tooLarge();
    } else if (Settings.expandSections && SectionFunctions::SectionsValid(url)) {
      // The count does not bound the expansion when sections overlap: the
      // limits are checked again as the URLs are made.
      const auto byteLimit = static_cast<std::size_t>(kLargestExpansionBytes) / (url.size() + 16);
      const auto countLimit = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
      std::optional<std::vector<std::string>> urls;
      try {
        urls = SectionFunctions::ExpandUrlSections(url, std::min(countLimit, byteLimit));
      } catch (const std::bad_alloc&) {
        urls.reset();  // no memory for it: the row fails, the run goes on
      }
      if (!urls) {
        tooLarge();
        continue;
      }
      Observer.SetRowItems(row, std::to_string(urls->size()));
      State.QueueRows.insert(State.QueueRows.end(), urls->size(), row);
      State.DownloadQueue.insert(State.DownloadQueue.end(), std::make_move_iterator(urls->begin()),
                                 std::make_move_iterator(urls->end()));
    } else {
      State.DownloadQueue.push_back(url);
      State.QueueRows.push_back(row);
      Observer.SetRowItems(row, "1");
    }
  }

  Observer.SetBusy(true);
  DownloadQueued(Variant::ListedFiles);
}

void DownloadJob::DownloadHyperlinkedFiles() { ScanPages(false); }

void DownloadJob::DownloadEmbeddedImages() { ScanPages(true); }

void DownloadJob::ScanPages(bool images) {
  if (!PrepareRun(kNoPagesMessage)) return;
  std::int64_t duplicates = 0;
  for (int row = 0, rows = Observer.RowCount(); row < rows; ++row) {
    if (State.StopRequested) {
      Observer.SetBusy(false);
      FinishRun(true);
      return;
    }
    State.CurrentPageUrl = Observer.RowCaption(row);
    const std::string& page = State.CurrentPageUrl;
    Observer.SetLabel(RunLabel::Status, "Scanning: " + LocalPaths::MaskPassword(page));
    Observer.ProcessMessages();

    if (images)
      Client.Request().referer = page;  // an image scan presents the page itself
    else
      SetReferer(page);
    Client.Request().username = LocalPaths::UserNameOf(page);
    Client.Request().password = LocalPaths::PasswordOf(page);

    Client.ClearResponse();
    if (!Client.Head(page)) {
      Observer.SetRowItems(row, "Error: " + std::to_string(Client.Response().statusCode));
      NoteSecureFailure(page, Client.Response());
      MarkRowFailed(row, PageFailure(Client.Response()));
      Client.Disconnect();
      continue;
    }
    const std::string contentType = Client.Response().contentType;
    if (TextBasics::FindNoCase(contentType, "text/html") == std::string::npos) {
      Observer.SetRowItems(row, "Error: Wrong content type: " + contentType);
      MarkRowFailed(row, "not an HTML page: " + contentType);
      continue;
    }
    if (images) Client.Disconnect();

    Observer.SetBusy(true);
    if (images) {
      // Once set, these stay for every later request of the session.
      Client.Request().extraHeaders["Cache-Control"] = "no-cache";
      Client.Request().extraHeaders["Pragma"] = "no-cache";
    }
    Client.ClearResponse();
    // The page is scanned as it arrives: memory holds one piece and at most
    // one unfinished tag, whatever the page's size. Addresses are read,
    // javascript links dropped, the rest resolved and (for hyperlinks)
    // filtered by type; page order is kept.
    std::vector<std::string>& links = State.PageLinks;
    links.clear();
    UrlFunctions::TagStream tags(images ? UrlFunctions::TagStream::Kind::Images : UrlFunctions::TagStream::Kind::Links,
                                 [&](std::string&& tag) {
                                   std::string value = images ? UrlFunctions::ExtractSrcValue(tag)
                                                              : UrlFunctions::ExtractHrefValue(tag);
                                   if (TextBasics::StartsWithNoCase(value, "javascript:")) return;
                                   std::string resolved = WebUrls::ResolveRelativeUrl(value, page, Schemes);
                                   if (!images && !IsWantedFileType(LocalPaths::LinkExtension(resolved))) return;
                                   links.push_back(std::move(resolved));
                                 });
    TagStreamSink scan(tags);
    State.ScanningPage = true;
    const bool pageRead = Client.Get(page, scan);
    State.ScanningPage = false;
    State.SkipRequested = false;  // a Skip meant for a file; a page is read whole or stopped
    if (!pageRead) {
      Observer.SetRowItems(row, "Error: " + std::to_string(Client.Response().statusCode));
      NoteSecureFailure(page, Client.Response());
      MarkRowFailed(row, PageFailure(Client.Response()));
      Client.Disconnect();
      continue;
    }
    Observer.SetRowItems(row, std::to_string(links.size()));
    duplicates += static_cast<std::int64_t>(links.size());
    StringFunctions::RemoveDuplicates(links);
    duplicates -= static_cast<std::int64_t>(links.size());
    State.DownloadQueue.insert(State.DownloadQueue.end(), links.begin(), links.end());
    State.QueueRows.insert(State.QueueRows.end(), links.size(), row);
  }
  Observer.SetLabel(RunLabel::Duplicates, std::to_string(duplicates));
  DownloadQueued(Variant::Page);
}
