/*
 * Carries out one download run through a shared RunContext, which holds the client, observer,
 * state, settings, tally and file landing. PrepareRun resets the labels, rows and flags, checks
 * the directory and the row list, and applies the connection settings. After that, either
 * QueueListedRows expands the rows into the download queue, or ScanPages reads each page and
 * queues the links it finds. DownloadQueued then fetches the queued URLs one at a time, with
 * start-overs and retries. With more than one simultaneous download, SimultaneousRun does the
 * fetching instead. Every path that gets past PrepareRun ends in FinishRun, either stopped or not.
 */
#include "engine/DownloadJob.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <optional>

#include "engine/LocalPaths.h"
#include "engine/PageScan.h"
#include "engine/SimultaneousRun.h"
#include "engine/TargetWriter.h"
#include "text/SectionFunctions.h"
#include "text/StringFunctions.h"
#include "text/TextBasics.h"
#include "text/UrlFunctions.h"

namespace {

// Even a generous limit must not let one row fill the memory: a count of
// URLs, and the bytes of URL text they would take.
constexpr std::int64_t kLargestExpansion = static_cast<std::int64_t>(SectionFunctions::kExpansionCeiling);
// 256 MiB is the ceiling on the URL text that one row's expansion may take.
constexpr std::int64_t kLargestExpansionBytes = std::int64_t{256} << 20;

// An empty path is never a directory. stat follows links, so a link to a directory counts as one.
bool IsDirectory(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// PlainCount(1, "row", "rows") gives "1 row"; PlainCount(3, ...) gives "3 rows".
std::string PlainCount(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// ---- The run ----

DownloadJob::DownloadJob(HttpClient& client, DownloadObserver& observer, RunState& state) : Run(client, observer, state) {}

// The labels, rows and flags are reset before the checks, so even a run that fails a check starts
// from cleared labels. A false return means the command does nothing more, and FinishRun is never
// called for it.
bool DownloadJob::PrepareRun(const std::string& emptyListMessage) {
  DownloadObserver& observer = Run.Observer;
  RunState& state = Run.State;
  state.DownloadQueue.Clear();
  observer.SetLabel(RunLabel::Status, "-");
  observer.SetLabel(RunLabel::Bytes, "-");
  observer.SetLabel(RunLabel::Count, "-");
  observer.SetLabel(RunLabel::Duplicates, "");
  // Only rows that show something are written to.
  for (int row = 0, rows = observer.RowCount(); row < rows; ++row)
    if (!observer.RowItems(row).empty()) observer.SetRowItems(row, "");
  observer.ShowMainTab();
  state.StopRequested = false;
  state.SkipRequested = false;
  state.QueueRows.Clear();
  Run.Duplicates = 0;
  Run.SecureHintGiven = false;

  // The settings are read once here; the rest of the run uses this copy.
  Run.Settings = observer.CurrentSettings();
  // The tally starts with no rows before the checks, and again with the real row count once they
  // pass.
  Run.Tally.Start(0);
  Run.Landing.Start(Run.Settings.ExistsChoice(), Run.Settings.modernPages);
  const std::string& directory = Run.Settings.downloadDirectory;
  if (!IsDirectory(directory)) {
    observer.ShowError("Bad Output Directory",
                       "The directory \"" + directory + "\" does not exist. Cancelling download.");
    return false;
  }
  if (observer.RowCount() == 0) {
    observer.ShowError("Error", emptyListMessage);
    return false;
  }
  // The directory passed IsDirectory, so it is not empty. The saved form always ends in a slash:
  // "dl" becomes "dl/".
  state.SaveDir = directory.back() == '/' ? directory : directory + "/";
  Run.Tally.Start(observer.RowCount());
  observer.ApplyConnectionSettings();
  // This comes after ApplyConnectionSettings, so the accepted schemes follow the
  // secure-connections flag just copied into the client.
  Run.Schemes = WebUrls::SchemesFor(Run.Client.Settings().secureConnections);
  return true;
}

// Only the listed-files variant drops the connection here. Both variants release the window's
// lock.
void DownloadJob::EndLocked(Variant variant) {
  if (variant == Variant::ListedFiles) Run.Client.Disconnect();
  Run.Observer.SetBusy(false);
}

void DownloadJob::DownloadQueued(Variant variant) {
  // The queue is already filled, so SimultaneousRun receives no pages to scan.
  if (Run.Settings.simultaneousDownloads > 1) {
    RunSimultaneously(variant, SimultaneousRun::Pages::None);
    return;
  }
  HttpClient& client = Run.Client;
  DownloadObserver& observer = Run.Observer;
  RunState& state = Run.State;
  const bool listed = variant == Variant::ListedFiles;
  // The count is taken once. The label "i/count" and the loop both use it.
  const std::size_t count = state.DownloadQueue.Size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string queued(state.DownloadQueue[i]);
    const QueuedFile file{queued, Run.TargetOf(variant, queued), state.QueueRows.RowOf(i), listed};
    const std::string& url = file.url;
    bool ok = true;
    bool startedOver = false;
    bool setAside = false;
    std::optional<TargetWriter> writer;
    // Each pass is one try with a fresh writer. attempt counts only the tries that RetryAfter
    // sees.
    for (int attempt = 0;; ++attempt) {
      SetReferer(url);
      state.SkipRequested = false;
      // emplace destroys the writer of the previous try before the new one is made.
      writer.emplace();
      const FileLanding::Preparation prepared = Run.Landing.Prepare(file, *writer);
      // Cancel at the file-exists prompt ends the whole run as stopped.
      if (prepared == FileLanding::Preparation::Cancel) {
        EndLocked(variant);
        FinishRun(true);
        return;
      }
      // Handled means the landing has already recorded the file. Resetting the writer tells the
      // code after the loop that no request was made.
      if (prepared == FileLanding::Preparation::Handled) {
        writer.reset();
        break;
      }

      observer.SetLabel(RunLabel::Status, "Downloading: " + LocalPaths::MaskPassword(url));
      Run.Landing.LogGetting(file, *writer);
      observer.SetLabel(RunLabel::Count, std::to_string(i + 1) + "/" + std::to_string(count));
      if (listed) observer.ProcessMessages();

      client.Request().username = LocalPaths::UserNameOf(url);
      client.Request().password = LocalPaths::PasswordOf(url);
      ok = true;
      // For listed files that carry a user name, a HEAD goes first. If it fails, the GET is
      // skipped and the failure goes through the start-over and retry steps below.
      if (listed && !client.Request().username.empty()) ok = client.Head(url);
      if (ok) {
        // The writer supplies where a kept partial file ends and its validator, so the GET can
        // continue that file.
        client.Request().rangeFrom = writer->ResumeFrom();
        client.Request().ifRange = writer->Validator();
        ok = client.Get(url, writer->Sink());
      }
      if (ok) break;
      // A continuation refused as asked starts over from the first byte, once.
      if (!startedOver && Run.Landing.StartOver(file, *writer)) {
        startedOver = true;
        // Undoing the increment means the fresh start does not use up a retry.
        --attempt;
        continue;
      }
      // A passing failure is tried again, what came kept for the next try to continue.
      const auto wait = Run.RetryAfter(file, attempt, client.Response());
      // With no wait left, the loop ends with ok false and the writer still held, so Settle
      // records the failure.
      if (!wait) break;
      // What came is set aside before the wait, so the next try can continue from it.
      const bool kept = Run.Landing.SetAside(file, *writer, client.Response());
      if (listed) client.Disconnect();
      const RunContext::WaitEnd waited = Run.WaitBeforeRetry(*wait);
      if (waited == RunContext::WaitEnd::Due) continue;
      // Reached after a Skip or a Stop during the wait. The file is recorded now and has no writer
      // left to settle.
      Run.Landing.RecordSetAside(file, kept, waited == RunContext::WaitEnd::Skipped);
      writer.reset();
      if (waited == RunContext::WaitEnd::Stopped) {
        observer.SetBusy(false);
        FinishRun(true);
        return;
      }
      setAside = true;
      break;
    }
    if (setAside) continue;  // recorded when the user skipped it during its wait
    if (!writer) {
      // Handled without a request (it existed, or could not be written): counted all the same.
      observer.SetLabel(RunLabel::Count, std::to_string(i + 1) + "/" + std::to_string(count));
      continue;
    }
    const HttpResponse& response = client.Response();
    // Settle records the file's outcome in the tally, except for a Stop that came before any data.
    const FileOutcome outcome = Run.Landing.Settle(file, *writer, response, ok, state.StopRequested);

    if (ok) {
      if (state.StopRequested) {
        EndLocked(variant);
        FinishRun(true);
        return;
      }
      // After a Skip, the connection that was broken off is dropped before the next file.
      if (state.SkipRequested) client.Disconnect();
      continue;
    }
    // A failed request can still end as Arrived, for example a 416 whose partial file is already
    // the whole resource; such a file is not reported as failed.
    if (outcome != FileOutcome::Arrived) Run.ReportFailedFile(variant, url, response);
    if (listed) client.Disconnect();
    // The listed variant disconnected just above, so only the lock is released here.
    if (state.StopRequested) {
      observer.SetBusy(false);
      FinishRun(true);
      return;
    }
  }
  // Reached only once every queued file has been handled.
  EndOfQueue(variant);
}

void DownloadJob::EndOfQueue(Variant variant) {
  // The end of a run that went through the whole queue.
  if (variant == Variant::ListedFiles) {
    // The Skip commands are turned off after a listed run.
    Run.Observer.SetSkipEnabled(false);
    Run.State.DownloadQueue.Clear();
    Run.Client.Disconnect();
    Run.Observer.SetStatusPanel(0, "Disconnected");
  } else {
    Run.State.DownloadQueue.Clear();
  }
  Run.Observer.SetBusy(false);
  // A run that went through its whole queue ends as not stopped.
  FinishRun(false);
}

void DownloadJob::DownloadListedFiles() {
  if (!PrepareRun(kNoFilesMessage)) return;
  QueueListedRows();
  Run.Observer.SetBusy(true);
  DownloadQueued(Variant::ListedFiles);
}

void DownloadJob::QueueListedRows() {
  DownloadObserver& observer = Run.Observer;
  RunState& state = Run.State;
  const RunSettings& settings = Run.Settings;
  const bool secure = Run.Schemes == WebUrls::Schemes::HttpAndHttps;
  bool secureRowsRemoved = false;
  int removed = 0;
  for (int row = observer.RowCount() - 1; row >= 0; --row) {
    const std::string caption = observer.RowCaption(row);
    if (TextBasics::StartsWithNoCase(caption, "http://")) continue;
    if (secure && WebUrls::IsSecureUrl(caption)) continue;
    // The hint is logged only if at least one removed row was an https URL.
    secureRowsRemoved = secureRowsRemoved || WebUrls::IsSecureUrl(caption);
    observer.DeleteRow(row);
    ++removed;
  }
  if (removed > 0) {
    observer.AddLogLine("Removed " + PlainCount(removed, "row", "rows") + " that are not " +
                        WebUrls::SchemesText(Run.Schemes) + " URLs");
    if (secureRowsRemoved) observer.AddLogLine(WebUrls::kSecureConnectionsHint);
    Run.Tally.RowsRemoved(removed, observer.RowCount());
  }

  // The user's limit, capped by the ceiling on expansion counts.
  const std::int64_t limit = std::min(settings.maxExpand, kLargestExpansion);
  for (int row = 0, rows = observer.RowCount(); row < rows; ++row) {
    const std::string url = observer.RowCaption(row);
    const std::int64_t size = SectionFunctions::ExpansionCount(url);
    const auto tooLarge = [&] {
      observer.SetRowItems(row, "Expansion Too Large");
      Run.Tally.RowFailed(row, "expansion too large");
    };
    // The bytes the URLs would take, whatever the count limit says.
    const std::int64_t bytes = size > 0 && size <= kLargestExpansionBytes
                                   ? size * static_cast<std::int64_t>(url.size() + 16)
                                   : kLargestExpansionBytes + 1;
    // A row is judged too large only when expansion is on.
    if (settings.expandSections &&
        (size > settings.maxExpand || size < 0 || size > kLargestExpansion || bytes > kLargestExpansionBytes)) {
      tooLarge();
    } else if (settings.expandSections && SectionFunctions::SectionsValid(url)) {
      // The count does not bound the expansion when sections overlap: the
      // limits are checked again as the URLs are made.
      const auto byteLimit = static_cast<std::size_t>(kLargestExpansionBytes) / (url.size() + 16);
      // A negative limit allows no URLs.
      const auto countLimit = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
      std::optional<std::vector<std::string>> urls;
      try {
        urls = SectionFunctions::ExpandUrlSections(url, std::min(countLimit, byteLimit));
      } catch (const std::bad_alloc&) {
        urls.reset();  // no memory for it: the row fails, the run goes on
      }
      // An empty result fails the row as too large, the same as running out of memory.
      if (!urls) {
        tooLarge();
        continue;
      }
      observer.SetRowItems(row, std::to_string(urls->size()));
      // QueueRows maps each stretch of queue positions back to its row, which DownloadQueued reads
      // through RowOf.
      state.QueueRows.Add(row, urls->size());
      for (const std::string& each : *urls) state.DownloadQueue.Add(each);
    } else {
      state.DownloadQueue.Add(url);
      state.QueueRows.Add(row, 1);
      observer.SetRowItems(row, "1");
    }
  }
}

void DownloadJob::DownloadHyperlinkedFiles() { ScanPages(false); }

void DownloadJob::DownloadEmbeddedImages() { ScanPages(true); }

void DownloadJob::ScanPages(bool images) {
  if (!PrepareRun(kNoPagesMessage)) return;
  if (Run.Settings.simultaneousDownloads > 1) {
    RunSimultaneously(Variant::Page, images ? SimultaneousRun::Pages::Images : SimultaneousRun::Pages::Links);
    return;
  }
  HttpClient& client = Run.Client;
  DownloadObserver& observer = Run.Observer;
  RunState& state = Run.State;
  for (int row = 0, rows = observer.RowCount(); row < rows; ++row) {
    // A Stop is checked before each page, so a page already being read is finished first.
    if (state.StopRequested) {
      observer.SetBusy(false);
      FinishRun(true);
      return;
    }
    state.CurrentPageUrl = observer.RowCaption(row);
    const std::string& page = state.CurrentPageUrl;
    observer.SetLabel(RunLabel::Status, "Scanning: " + LocalPaths::MaskPassword(page));
    observer.ProcessMessages();

    if (images)
      client.Request().referer = page;  // an image scan presents the page itself
    else
      SetReferer(page);
    client.Request().username = LocalPaths::UserNameOf(page);
    client.Request().password = LocalPaths::PasswordOf(page);

    // Each page starts with an empty response, so values from the previous page are not carried
    // over.
    client.ClearResponse();
    client.Request().compressed = true;  // a page may come compressed; a file never
    // A HEAD checks the page's type before its body is fetched. A page that fails is recorded for
    // its row, and the scan moves on to the next row.
    if (!client.Head(page)) {
      Run.PageFailed(row, page, client.Response());
      client.Disconnect();
      continue;
    }
    // A page that is not HTML is noted for its row and never fetched.
    if (!IsHtmlType(client.Response().contentType)) {
      Run.PageNotHtml(row, client.Response().contentType);
      continue;
    }
    if (images) client.Disconnect();

    observer.SetBusy(true);
    if (images) {
      // Once set, these stay for every later request of the session.
      client.Request().extraHeaders["Cache-Control"] = "no-cache";
      client.Request().extraHeaders["Pragma"] = "no-cache";
    }
    client.ClearResponse();
    // The scan is the GET's body sink. It collects links or image sources of the accepted schemes,
    // filtered by the wanted file types, as the page arrives.
    PageScan scan(page, images ? PageScan::Kind::Images : PageScan::Kind::Links, Run.Schemes,
                  [this](const std::string& extension) { return Run.IsWantedFileType(extension); }, false, Run.PageRules());
    // The flag is set only while the page body is being read.
    state.ScanningPage = true;
    client.Request().compressed = true;
    const bool pageRead = client.Get(page, scan);
    state.ScanningPage = false;
    state.SkipRequested = false;  // a Skip meant for a file; a page is read whole or stopped
    if (!pageRead) {
      Run.PageFailed(row, page, client.Response());
      client.Disconnect();
      continue;
    }
    Run.NoteTruncatedPage(page, scan);
    // The links found on the page are queued under that page's row.
    Run.QueuePageLinks(row, scan.Links());
  }
  if (state.StopRequested) {  // a Stop during the last page: the run ends stopped, its files not started
    observer.SetBusy(false);
    FinishRun(true);
    return;
  }
  // The duplicate count is shown before the files start.
  observer.SetLabel(RunLabel::Duplicates, std::to_string(Run.Duplicates));
  DownloadQueued(Variant::Page);
}

// A Broken or Stopped ending finishes the run as stopped, after the same unlocking as a Stop. A
// Completed ending goes through EndOfQueue like a sequential run.
void DownloadJob::RunSimultaneously(Variant variant, SimultaneousRun::Pages pages) {
  SimultaneousRun run(Run, variant, pages);
  switch (run.Go()) {
    case SimultaneousRun::Ending::Broken:
      // libcurl could not go on: the transfers in flight ended with the reason; the rest were never tried.
      Run.Observer.AddLogLine("****The downloads could not go on; the files after them were not requested");
      EndLocked(variant);
      FinishRun(true);
      return;
    case SimultaneousRun::Ending::Stopped:
      EndLocked(variant);
      FinishRun(true);
      return;
    case SimultaneousRun::Ending::Completed:
      // The duplicate count is shown only when pages were scanned.
      if (pages != SimultaneousRun::Pages::None) Run.Observer.SetLabel(RunLabel::Duplicates, std::to_string(Run.Duplicates));
      EndOfQueue(variant);
      return;
  }
}
