/*
 * The steps both download paths share: local target paths for URLs, the file-type filter, the
 * Referer, a page's links queued under its row, the log lines of failed pages and files, and the
 * retry decision and its wait. They all work through the shared Observer, Tally and State.
 * QueuedRows keeps each row's queued URLs as a run with its first index, so RowOf finds an index's
 * row by binary search.
 */
#include "engine/RunContext.h"

#include <algorithm>

#include <thread>

#include "engine/LocalPaths.h"
#include "engine/Retries.h"
#include "text/StringFunctions.h"
#include "text/TextBasics.h"
#include "text/UrlFunctions.h"

namespace {

// What the response of a failed page request says: its status, or the transfer's reason.
std::string PageFailure(const HttpResponse& response) {
  // A page that came with 200 failed on its way (cut, refused): the status is no reason.
  const bool success = response.statusCode >= 200 && response.statusCode < 300;
  // Example: a 404 gives "HTTP status 404"; a 200 with errorText set goes to that text; a negative
  // status with no text gives "no response".
  if (response.statusCode >= 0 && !(success && !response.errorText.empty()))
    return "HTTP status " + std::to_string(response.statusCode);
  return response.errorText.empty() ? std::string("no response") : response.errorText;
}

}  // namespace

std::string RunContext::MakeLocalPath(const std::string& url) const {
  return State.SaveDir + LocalPaths::RelativePathFor(url);
}

std::string RunContext::MakeListedLocalPath(const std::string& url) const {
  return State.SaveDir + LocalPaths::ListedRelativePathFor(url);
}

std::string RunContext::TargetOf(Variant variant, const std::string& url) const {
  // With modernPages the decoded relative paths are used, and a ListedFiles target takes its text
  // extension after decoding.
  if (Settings.modernPages)
    return State.SaveDir + (variant == Variant::ListedFiles
                                ? LocalPaths::WithTextExtension(LocalPaths::DecodedListedRelativePathFor(url), url)
                                : LocalPaths::DecodedRelativePathFor(url));
  return variant == Variant::ListedFiles ? LocalPaths::WithTextExtension(MakeListedLocalPath(url), url)
                                         : MakeLocalPath(url);
}

bool RunContext::IsWantedFileType(const std::string& extension) const {
  if (Settings.allFileTypes) return true;
  // Without case sensitivity both sides are folded: ".ZIP" in the list wants "a.zip" too.
  const auto matches = [&](const std::string& type) {
    return Settings.caseSensitiveTypes ? type == extension : TextBasics::EqualsNoCase(type, extension);
  };
  return std::any_of(Settings.fileTypes.begin(), Settings.fileTypes.end(), matches);
}

std::string RunContext::RefererFor(const std::string& url) const {
  switch (Settings.referer) {
    case RefererMode::Blank: return std::string();
    case RefererMode::AutoSpoof: return UrlFunctions::ExtractUrlDirectory(url);
    case RefererMode::Constant: return Settings.constantReferer;
  }
  return std::string();
}

void RunContext::QueuePageLinks(int row, TextList& links) {
  Observer.SetRowItems(row, std::to_string(links.Size()));
  // The row shows the count before duplicates go; QueueRows.Add must come before Splice, which
  // moves the links away, so its count matches what the queue gains.
  Duplicates += static_cast<std::int64_t>(links.RemoveDuplicates());
  State.QueueRows.Add(row, links.Size());
  State.DownloadQueue.Splice(std::move(links));
}

void RunContext::NoteTruncatedPage(const std::string& page, const PageScan& scan) {
  if (scan.Truncated())
    Observer.AddLogLine("****" + LocalPaths::MaskPassword(page) +
                        ": its addresses ran to more than four times the page; the rest of them were dropped");
}

void RunContext::PageFailed(int row, const std::string& page, const HttpResponse& response) {
  Observer.SetRowItems(row, "Error: " + std::to_string(response.statusCode));
  SecureHintGiven = RunTally::LogSecureFailure(Observer, page, response, SecureHintGiven);
  Tally.RowFailed(row, PageFailure(response));
}

void RunContext::PageNotHtml(int row, const std::string& contentType) {
  Observer.SetRowItems(row, "Error: Wrong content type: " + contentType);
  Tally.RowFailed(row, "not an HTML page: " + contentType);
}

void RunContext::ReportFailedFile(Variant variant, const std::string& url, const HttpResponse& response) {
  SecureHintGiven = RunTally::LogSecureFailure(Observer, url, response, SecureHintGiven);
  if (variant == Variant::ListedFiles)
    Observer.AddLogLine("****Failed -> " + std::to_string(response.statusCode));
  else if (response.statusCode == 404)
    Observer.AddLogLine("**Error 404 Not Found: " + LocalPaths::MaskPassword(url));
}

std::optional<std::chrono::milliseconds> RunContext::RetryAfter(const QueuedFile& file, int attempt,
                                                                const HttpResponse& response) {
  // attempt counts from 0: with retries at 2, attempts 0 and 1 may retry and attempt 2 may not.
  if (attempt >= Settings.retries || !Retries::IsTransient(response) || State.StopRequested) return std::nullopt;
  const double jitter = std::uniform_real_distribution<double>(0.0, 1.0)(Jitter);
  const auto wait = Retries::DelayBefore(attempt + 1, response, jitter);
  // Rounded for the log: 1499 ms shows 1 s, 1500 ms shows 2 s.
  const auto seconds = (wait.count() + 500) / 1000;
  Observer.AddLogLine("retrying in " + std::to_string(seconds) + " s (" + Retries::Reason(response) +
                      "): " + LocalPaths::MaskPassword(file.url));
  Tally.Retried();
  return wait;
}

RunContext::WaitEnd RunContext::WaitBeforeRetry(std::chrono::milliseconds wait) {
  const auto due = std::chrono::steady_clock::now() + wait;
  for (;;) {
    Observer.ProcessMessages();  // where Stop and Skip arrive
    if (State.StopRequested) return WaitEnd::Stopped;
    // The Skip is cleared here, so the next request does not see it.
    if (State.SkipRequested) {
      State.SkipRequested = false;
      return WaitEnd::Skipped;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= due) return WaitEnd::Due;
    // Sleeps 50 ms at most, so a Stop or Skip is seen soon in a long wait.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(due - now, std::chrono::milliseconds(50)));
  }
}

void QueuedRows::Add(int row, std::size_t count) {
  if (count == 0) return;
  // A zero count adds nothing, so every run has a nonzero count and one row's consecutive adds
  // share a run.
  if (!runs.empty() && runs.back().row == row)
    runs.back().count += count;
  else
    runs.push_back({total, count, row});
  total += count;
}

int QueuedRows::RowOf(std::size_t index) const {
  if (index >= total) return -1;
  // Finds the first run starting after index and steps back one; runs are sorted by first and the
  // first run starts at 0, so prev is valid. Example: runs at 0 (row 3) and 5 (row 7): index 6
  // gives row 7.
  const auto after = std::upper_bound(runs.begin(), runs.end(), index, [](std::size_t at, const Run& run) { return at < run.first; });
  return std::prev(after)->row;
}
