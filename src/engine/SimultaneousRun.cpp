#include "engine/SimultaneousRun.h"

#include <algorithm>

#include "engine/LocalPaths.h"
#include "text/UrlFunctions.h"

SimultaneousRun::SimultaneousRun(RunContext& run, RunContext::Variant variant, Pages pages)
    : Run(run), Kind(variant), Scanned(pages) {
  const int rows = Run.Observer.RowCount();
  const bool queued = Scanned == Pages::None;
  NextPageRow = queued ? rows : 0;
  FilesLeft.assign(static_cast<std::size_t>(rows), 0);
  RowQueued.assign(static_cast<std::size_t>(rows), queued);
  for (const QueuedRows::Run& rowRun : Run.State.QueueRows.Runs())
    if (rowRun.row >= 0 && rowRun.row < rows) FilesLeft[static_cast<std::size_t>(rowRun.row)] += static_cast<int>(rowRun.count);
}

SimultaneousRun::Ending SimultaneousRun::Go() {
  Run.State.SkipRequested = false;
  if (Scanned != Pages::None) Run.Observer.SetBusy(true);
  ShowCount();
  if (!Run.Client.RunTransfers(Run.Settings.simultaneousDownloads, *this)) {
    EndWaiting(false);
    return Ending::Broken;
  }
  if (CancelChosen || Run.State.StopRequested) {
    EndWaiting(false);  // files that waited for another try are recorded as they are
    return Ending::Stopped;
  }
  return Ending::Completed;
}

bool SimultaneousRun::Next(TransferRequest& request, int& id) {
  if (CancelChosen || Run.State.StopRequested) return false;
  if (NextRetry(request, id)) return true;
  if (CancelChosen) return false;  // the retry's question was answered with Cancel
  // Files are known work and go first, while enough of them wait to fill
  // every slot; below that the next page is read ahead, so that its files
  // are there before the slots run dry.
  const std::size_t waitingFiles = Run.State.DownloadQueue.Size() - NextFileIndex;
  if (waitingFiles < static_cast<std::size_t>(Run.Settings.simultaneousDownloads) && NextPage(request, id))
    return true;
  bool waiting = false;  // the next file waits for another of its name
  if (NextFile(request, id, waiting)) return true;
  return !CancelChosen && !Run.State.StopRequested && NextPage(request, id);
}

bool SimultaneousRun::NextFile(TransferRequest& request, int& id, bool& waiting) {
  RunState& state = Run.State;
  while (NextFileIndex < state.DownloadQueue.Size()) {
    auto file = std::make_unique<File>(WriteBuffer());
    const std::string url(state.DownloadQueue[NextFileIndex]);
    file->queued = {url, Run.TargetOf(Kind, url), state.QueueRows.RowOf(NextFileIndex), Kind == RunContext::Variant::ListedFiles};
    // Two queued URLs can name one file (a link on two pages, http and
    // https): the second waits for the first, then meets it as one at a
    // time would (exists: skipped, asked about, or overwritten).
    if (BusyTargets.count(file->queued.path)) {
      waiting = true;
      return false;
    }
    ++NextFileIndex;
    if (StartPrepared(std::move(file), request, id)) return true;
    if (CancelChosen) return false;
  }
  return false;
}

bool SimultaneousRun::StartPrepared(std::unique_ptr<File> file, TransferRequest& request, int& id) {
  switch (Run.Landing.Prepare(file->queued, file->writer)) {
    case FileLanding::Preparation::Request:
      Start(std::move(file), request, id);
      return true;
    case FileLanding::Preparation::Handled:
      ++Done;
      FileHandled(file->queued.row);
      ShowCount();
      return false;
    case FileLanding::Preparation::Cancel:
      CancelChosen = true;
      Run.State.StopRequested = true;  // a Cancel ends the run as Stop does
      return false;
  }
  return false;
}

bool SimultaneousRun::NextRetry(TransferRequest& request, int& id) {
  const auto now = std::chrono::steady_clock::now();
  const auto due = std::find_if(Retrying.begin(), Retrying.end(), [&](const Retry& retry) { return retry.due <= now; });
  if (due == Retrying.end()) return false;
  const Retry retry = *due;
  Retrying.erase(due);
  auto file = std::make_unique<File>(WriteBuffer());
  file->queued = retry.queued;
  file->attempt = retry.attempt;
  file->startedOver = retry.startedOver;
  BusyTargets.erase(retry.queued.path);
  return StartPrepared(std::move(file), request, id);
}

void SimultaneousRun::Start(std::unique_ptr<File> file, TransferRequest& request, int& id) {
  const QueuedFile& queued = file->queued;
  request.url = queued.url;
  request.fields = HttpRequestFields{};
  request.fields.referer = Run.RefererFor(queued.url);
  request.fields.username = LocalPaths::UserNameOf(queued.url);
  request.fields.password = LocalPaths::PasswordOf(queued.url);
  request.fields.rangeFrom = file->writer.ResumeFrom();
  request.fields.ifRange = file->writer.Validator();
  request.sink = &file->writer.Sink();
  request.withBody = true;
  request.skippable = true;
  Run.Landing.LogGetting(queued, file->writer);
  id = NextId++;
  BusyTargets.insert(queued.path);
  FilesInFlight.emplace(id, std::move(file));
  ShowInFlight();
  ShowCount();
}

std::size_t SimultaneousRun::WriteBuffer() const {
  // The write buffers of all transfers together stay near one file's.
  return std::max<std::size_t>(TargetWriter::kDefaultBuffer / static_cast<std::size_t>(Run.Settings.simultaneousDownloads),
                               std::size_t{16} << 10);
}

bool SimultaneousRun::NextPage(TransferRequest& request, int& id) {
  if (NextPageRow >= static_cast<int>(RowQueued.size())) return false;
  const bool images = Scanned == Pages::Images;
  Page page;
  page.row = NextPageRow++;
  page.url = Run.Observer.RowCaption(page.row);
  page.scan = std::make_unique<PageScan>(
      page.url, images ? PageScan::Kind::Images : PageScan::Kind::Links, Run.Schemes,
      [this](const std::string& extension) { return Run.IsWantedFileType(extension); }, true, Run.PageRules());
  if (images) {
    // Once set, these stay for every later request of the session.
    Run.Client.Request().extraHeaders["Cache-Control"] = "no-cache";
    Run.Client.Request().extraHeaders["Pragma"] = "no-cache";
  }
  request.url = page.url;
  request.fields = HttpRequestFields{};
  // An image scan presents the page itself.
  request.fields.referer = images ? page.url : Run.RefererFor(page.url);
  request.fields.username = LocalPaths::UserNameOf(page.url);
  request.fields.password = LocalPaths::PasswordOf(page.url);
  request.fields.compressed = true;  // a page may come compressed; a file never
  request.sink = page.scan.get();
  request.withBody = true;
  request.skippable = false;  // a page is read whole or stopped
  id = NextId++;
  PagesInFlight.emplace(id, std::move(page));
  ShowInFlight();
  return true;
}

void SimultaneousRun::Finished(int id, const HttpResponse& response, bool ok) {
  if (const auto page = PagesInFlight.find(id); page != PagesInFlight.end()) {
    Page finished = std::move(page->second);
    PagesInFlight.erase(page);
    PageRead(finished, response, ok);
    ShowInFlight();
    ShowCount();
    return;
  }
  const auto found = FilesInFlight.find(id);
  if (found == FilesInFlight.end()) return;
  File& file = *found->second;
  // A continuation refused as asked starts over from the first byte at once.
  if (!ok && !file.startedOver && Run.Landing.StartOver(file.queued, file.writer)) {
    Retrying.push_back({file.queued, file.attempt, std::chrono::steady_clock::now(), true});
    FilesInFlight.erase(found);
    ShowInFlight();
    return;
  }
  if (!ok) {
    // A passing failure waits for its time and is tried again, continuing what came.
    if (const auto wait = Run.RetryAfter(file.queued, file.attempt, response)) {
      const bool kept = Run.Landing.SetAside(file.queued, file.writer, response);
      Retrying.push_back(
          {file.queued, file.attempt + 1, std::chrono::steady_clock::now() + *wait, file.startedOver, kept});
      FilesInFlight.erase(found);  // its target stays busy until the retry
      ShowInFlight();
      return;
    }
  }
  const FileOutcome outcome = Run.Landing.Settle(file.queued, file.writer, response, ok, Run.State.StopRequested);
  if (!ok && outcome != FileOutcome::Arrived) Run.ReportFailedFile(Kind, file.queued.url, response);
  const int row = file.queued.row;
  BusyTargets.erase(file.queued.path);
  // A file a Stop broke off was not done: the count says what was.
  const bool done = !(response.aborted && Run.State.StopRequested);
  FilesInFlight.erase(found);
  if (done) ++Done;
  FileHandled(row);
  ShowInFlight();
  ShowCount();
}

void SimultaneousRun::PageRead(Page& page, const HttpResponse& response, bool ok) {
  const auto row = static_cast<std::size_t>(page.row);
  RowQueued[row] = true;
  if (page.scan->WrongType() || (ok && !IsHtmlType(response.contentType))) {
    Run.PageNotHtml(page.row, response.contentType);
    return;
  }
  if (!ok) {
    Run.PageFailed(page.row, page.url, response);
    return;
  }
  Run.NoteTruncatedPage(page.url, *page.scan);
  TextList& links = page.scan->Links();
  const std::size_t before = Run.State.DownloadQueue.Size();
  Run.QueuePageLinks(page.row, links);
  FilesLeft[row] += static_cast<int>(Run.State.DownloadQueue.Size() - before);
  Run.Observer.SetLabel(RunLabel::Duplicates, std::to_string(Run.Duplicates));
  if (FilesLeft[row] == 0) Run.Tally.MarkRow(page.row);
}

void SimultaneousRun::FileHandled(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= FilesLeft.size()) return;
  const auto index = static_cast<std::size_t>(row);
  if (--FilesLeft[index] == 0 && RowQueued[index]) Run.Tally.MarkRow(row);
}

SimultaneousRun::Cut SimultaneousRun::Interruption() {
  if (CancelChosen) return Cut::All;
  // A Skip skips the files waiting to be tried again too.
  if (Run.State.SkipRequested && !Retrying.empty()) EndWaiting(true);
  return Run.State.CutForSeveral(!FilesInFlight.empty());
}

void SimultaneousRun::EndWaiting(bool skippedByUser) {
  for (const Retry& retry : Retrying) {
    Run.Landing.RecordSetAside(retry.queued, retry.partialKept, skippedByUser);
    BusyTargets.erase(retry.queued.path);
    if (skippedByUser) ++Done;
    FileHandled(retry.queued.row);
  }
  Retrying.clear();
  ShowCount();
}

void SimultaneousRun::Progress(std::int64_t received, std::int64_t announced, std::int64_t transferred) {
  Shown.received = received;
  Shown.announced = announced;
  Shown.transferred = transferred;
  Run.Observer.OnRunProgress(Shown);
}

void SimultaneousRun::ShowInFlight() {
  Shown.inFlight = static_cast<int>(FilesInFlight.size() + PagesInFlight.size());
  if (Shown.inFlight == 0) return;
  const auto nameOf = [](const std::string& url) {
    const std::string shown = LocalPaths::MaskPassword(url);
    std::string name = UrlFunctions::ExtractUrlFileName(shown);
    if (name.empty()) name = shown.substr(shown.rfind('/') + 1);
    return name.empty() ? shown : name;
  };
  if (Shown.inFlight == 1) {
    Run.Observer.SetLabel(RunLabel::Status, PagesInFlight.empty()
                                                ? "Downloading: " + LocalPaths::MaskPassword(FilesInFlight.begin()->second->queued.url)
                                                : "Scanning: " + LocalPaths::MaskPassword(PagesInFlight.begin()->second.url));
    return;
  }
  std::string names;
  for (const auto& [id, page] : PagesInFlight) names += (names.empty() ? "" : ", ") + nameOf(page.url);
  for (const auto& [id, file] : FilesInFlight) names += (names.empty() ? "" : ", ") + nameOf(file->queued.url);
  const std::string what = PagesInFlight.empty() ? "Downloading " : FilesInFlight.empty() ? "Scanning " : "Fetching ";
  Run.Observer.SetLabel(RunLabel::Status, what + std::to_string(Shown.inFlight) + " at once: " + names);
}

void SimultaneousRun::ShowCount() {
  Shown.filesDone = Done;
  Shown.filesQueued = Run.State.DownloadQueue.Size();
  Run.Observer.SetLabel(RunLabel::Count, std::to_string(Done) + "/" + std::to_string(Shown.filesQueued));
  Run.Observer.OnRunProgress(Shown);
}
