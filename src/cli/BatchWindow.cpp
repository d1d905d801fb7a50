/*
 * Lets the transfer client run from a terminal. Client is built with this object, and the object's
 * row, prompt, log, result and progress methods answer from its own Rows list, from stderr and
 * from the terminal. A single progress line is redrawn in place with "\r", showing either the
 * current file or the whole run as Drawing selects. It is drawn at most once every 100 ms, except
 * for final draws. Failures are counted as they are reported, and AllArrived combines that count
 * with the rows' item texts. InterruptRequested is read by Terminal's interrupt check and by Pump.
 */
#include "cli/BatchWindow.h"

#include <cstdio>
#include <utility>

#include "cli/BatchOptions.h"
#include "cli/Terminal.h"
#include "engine/LocalPaths.h"
#include "settings/ProgramPaths.h"
#include "text/WebUrls.h"

// Starts at zero. Any non-zero value makes Pump set Run.StopRequested and makes
// Terminal::Interrupted report true.
volatile std::sig_atomic_t BatchWindow::InterruptRequested = 0;

namespace {

// "  123 KB/s, 0:42 left", or nothing while no rate can be told yet.
std::string RateText(const TransferRate& rate, std::int64_t total, std::chrono::steady_clock::time_point now) {
  const std::string shown = rate.Shown(total, now);
  // The two leading spaces let the rate join the progress line. An empty rate stays empty, so
  // nothing is added.
  return shown.empty() ? shown : "  " + shown;
}

}  // namespace

BatchWindow::BatchWindow(RunSettings settings, HttpSettings connection, bool interactive, bool showProgress)
    : Client(*this),
      Settings(std::move(settings)),
      Connection(std::move(connection)),
      Interactive(interactive),
      ShowProgress(showProgress) {
  // The lambda reads the static flag, so it needs no capture and stays valid even if this object
  // is gone.
  Terminal::Interrupted = [] { return InterruptRequested != 0; };
  // The client's settings are replaced with this run's connection settings before any transfer
  // starts.
  Client.Settings() = Connection;
}

void BatchWindow::StartLog() {
  const ActivityLog::StartTime start = ActivityLog::Now();
  // The log file goes into the program directory, under a name built from the start time.
  LogOpen = Log.Create(ProgramPaths::ProgramDirectory() + ActivityLog::FileNameFor(start));
  if (!LogOpen) {
    std::fprintf(stderr, "quarrow-batch: the activity log cannot be created in %s; going on without it\n",
                 ProgramPaths::ProgramDirectory().c_str());
    return;
  }
  char stamp[64];
  const std::time_t now = std::time(nullptr);
  // %x %X gives the date and time in the current locale. The line starts with the start's local
  // seconds.
  std::strftime(stamp, sizeof stamp, "%x %X", std::localtime(&now));
  Log.Append(std::to_string(start.localSeconds) + " Log started at " + stamp);
}

bool BatchWindow::AllArrived() const {
  // The run counts as failed when any file was reported failed or partial, or when any row's item
  // text starts with "Error:" or reads "Expansion Too Large".
  if (Failures > 0) return false;
  for (const Row& row : Rows)
    if (row.items.rfind("Error:", 0) == 0 || row.items == "Expansion Too Large") return false;
  return true;
}

// at() throws on a row index outside Rows.
std::string BatchWindow::RowCaption(int row) { return Rows.at(static_cast<std::size_t>(row)).caption; }
std::string BatchWindow::RowItems(int row) { return Rows.at(static_cast<std::size_t>(row)).items; }
void BatchWindow::SetRowItems(int row, const std::string& value) { Rows.at(static_cast<std::size_t>(row)).items = value; }
void BatchWindow::SetRowImage(int row, RowMark mark) { Rows.at(static_cast<std::size_t>(row)).image = static_cast<int>(mark); }
void BatchWindow::DeleteRow(int row) {
  // The caption is printed with any password masked, before the row is erased. After the erase,
  // every later row index shifts down by one.
  std::fprintf(stderr, "quarrow-batch: skipped (not an http:// URL): %s\n",
               Terminal::Visible(LocalPaths::MaskPassword(Rows[static_cast<std::size_t>(row)].caption)).c_str());
  Rows.erase(Rows.begin() + row);
}

void BatchWindow::SetBusy(bool busy) {
  // Leaving the busy state drops any open connection. Becoming busy does nothing here.
  if (!busy && Client.Connected()) Client.Disconnect();
}

void BatchWindow::ShowError(const std::string& caption, const std::string& text) {
  std::fprintf(stderr, "quarrow-batch: %s: %s\n", caption.c_str(), Terminal::Visible(text).c_str());
}

FileExistsAnswer BatchWindow::FileExistsPrompt(const std::string& path) {
  if (!Interactive) return FileExistsAnswer::Cancel;  // refused before the run starts
  // Transfers keep moving while the prompt waits. Only the first letter counts, in either case. No
  // answer, an empty answer or any other letter cancels the run.
  const auto answer = Terminal::Ask(
      "\n" + Terminal::Visible(path) + " already exists. Overwrite it? [y]es, [n]o, [c]ancel the run: ", false,
      [this] { Client.KeepTransfersMoving(); });
  if (answer && !answer->empty() && (answer->front() == 'y' || answer->front() == 'Y')) return FileExistsAnswer::Yes;
  if (answer && !answer->empty() && (answer->front() == 'n' || answer->front() == 'N')) return FileExistsAnswer::No;
  return FileExistsAnswer::Cancel;
}

void BatchWindow::AddLogLine(const std::string& text) {
  if (LogOpen) Log.Append(text);
}

void BatchWindow::SetLabel(RunLabel label, const std::string& text) {
  // Only the Count label is kept. Its text is the position shown after "file" or "files" in the
  // progress line.
  if (label == RunLabel::Count) FilePosition = text;
}

void BatchWindow::OnFileFinished(const FileResult& result) {
  // Arrived and skipped files count as success and print nothing.
  if (result.outcome == FileOutcome::Arrived || result.outcome == FileOutcome::Skipped) return;
  ++Failures;
  // On a terminal the line replaces the progress line, which the next file redraws.
  const char* clear = ShowProgress ? "\r\033[K" : "";
  const std::string url = Terminal::Visible(LocalPaths::MaskPassword(result.url));
  std::string reason = Terminal::Visible(result.reason);
  if (result.secureRefused) reason += kSecureOptionHint;
  // There are three forms of message: partial, with the path it is kept under; failed, with the
  // status when it is non-negative; and failed without a status.
  if (result.outcome == FileOutcome::Partial)
    std::fprintf(stderr, "%squarrow-batch: partial: %s: %s, kept as %s\n", clear, url.c_str(), reason.c_str(),
                 Terminal::Visible(result.path).c_str());
  else if (result.status >= 0)
    std::fprintf(stderr, "%squarrow-batch: failed (%d): %s: %s\n", clear, result.status, url.c_str(), reason.c_str());
  else
    std::fprintf(stderr, "%squarrow-batch: failed: %s: %s\n", clear, url.c_str(), reason.c_str());
}

void BatchWindow::OnRowFailed(int row, const std::string& reason) {
  const char* clear = ShowProgress ? "\r\033[K" : "";
  std::fprintf(stderr, "%squarrow-batch: failed: %s: %s\n", clear,
               Terminal::Visible(LocalPaths::MaskPassword(Rows.at(static_cast<std::size_t>(row)).caption)).c_str(),
               Terminal::Visible(reason).c_str());
}

void BatchWindow::OnWorkBegin(std::int64_t total) {
  Run.BodyStarted();
  // Total can be zero or less when the size is unknown. DrawProgress then shows only the bytes
  // received.
  Total = total;
  Bytes = 0;
  LastDraw = std::chrono::steady_clock::now();
  FileRate.Restart();
  Drawing = Line::File;
}

void BatchWindow::OnWork(std::int64_t bytes) {
  Bytes = bytes;
  FileRate.Add(bytes, std::chrono::steady_clock::now());
  Pump();  // draws the line
}

void BatchWindow::OnWorkEnd() {
  // The final draw skips the 100 ms limit, so the file's last byte count is always shown.
  DrawProgress(true);
  Drawing = Line::None;
}

void BatchWindow::DrawProgress(bool final) {
  if (!ShowProgress) return;
  const auto now = std::chrono::steady_clock::now();
  // With draws at 0 ms and 60 ms, the second is skipped. The next one at or after 100 ms is drawn.
  if (!final && now - LastDraw < std::chrono::milliseconds(100)) return;
  LastDraw = now;
  const std::string rate = RateText(FileRate, Total, now);
  // snprintf cuts a long line short to fit the buffer instead of writing past it.
  char line[160];
  // Bytes is capped at Total, so a body longer than announced shows 100%. For example, 512 KB of
  // 2048 KB shows 25%.
  if (Total > 0)
    std::snprintf(line, sizeof line, "\rfile %s  %lld of %lld KB%s  %lld%%   ", FilePosition.c_str(),
                  static_cast<long long>(Bytes / 1024), static_cast<long long>(Total / 1024), rate.c_str(),
                  static_cast<long long>(std::min(Bytes, Total) * 100 / Total));
  else
    std::snprintf(line, sizeof line, "\rfile %s  %lld KB%s   ", FilePosition.c_str(),
                  static_cast<long long>(Bytes / 1024), rate.c_str());
  std::fputs(line, stderr);
}

void BatchWindow::OnRunProgress(const RunProgress& progress) {
  RunRate.Add(progress.transferred, std::chrono::steady_clock::now());  // not what partial files held
  LastRun = progress;
  Drawing = Line::Run;
  Pump();
  // The run line is drawn as final once every queued file is done, so the last state appears even
  // within 100 ms of the previous draw.
  DrawRunProgress(progress.filesQueued > 0 && progress.filesDone == progress.filesQueued);
}

void BatchWindow::DrawRunProgress(bool final) {
  const auto now = std::chrono::steady_clock::now();
  // Unlike DrawProgress, this checks ShowProgress and the time limit together, before LastDraw is
  // moved.
  if (!ShowProgress || (!final && now - LastDraw < std::chrono::milliseconds(100))) return;
  LastDraw = now;
  const std::string rate = RateText(RunRate, -1, now);  // more files may come: no time left
  char line[160];
  std::snprintf(line, sizeof line, "\rfiles %s  in flight %d  %lld KB%s   ", FilePosition.c_str(), LastRun.inFlight,
                static_cast<long long>(LastRun.received / 1024), rate.c_str());
  std::fputs(line, stderr);
}

bool BatchWindow::OnAuthorization(const AuthRequest& request, std::string& user, std::string& password) {
  // Without a terminal the question cannot be answered: fail at once, as a Cancel.
  if (!Interactive) return false;
  std::fprintf(stderr, "\n%s %s requires user authorisation.\n", request.proxy ? "Proxy:" : "URL:", request.target.c_str());
  const auto keepMoving = [this] { Client.KeepTransfersMoving(); };
  const auto name = Terminal::Ask("User: ", false, keepMoving);
  // If either prompt gets no answer, the method returns false and leaves user and password
  // untouched.
  if (!name) return false;
  const auto secret = Terminal::Ask("Password: ", true, keepMoving);
  if (!secret) return false;
  user = *name;
  password = *secret;
  return true;
}

void BatchWindow::Pump() {
  // Every progress report passes through here, so an interrupt becomes a stop request at the next
  // report.
  if (InterruptRequested) Run.StopRequested = true;
  // Also while no bytes come: a stall brings the rate down as it lasts.
  if (Drawing == Line::File) DrawProgress(false);
  if (Drawing == Line::Run) DrawRunProgress(false);
}
