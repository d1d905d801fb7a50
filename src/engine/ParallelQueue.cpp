// The download phase with several files at once: the queue feeds the HTTP
// client's parallel run. Each file is prepared and settled by the same
// steps as one at a time; the log gets its "Getting" line when its transfer
// starts and its failure lines when it ends; the labels show the run's
// bytes, the files finished of those queued, and the transfers in flight.
#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "engine/DownloadJob.h"
#include "engine/LocalPaths.h"
#include "engine/TargetWriter.h"
#include "text/UrlFunctions.h"

class DownloadJob::ParallelQueue final : public ParallelFeed {
 public:
  ParallelQueue(DownloadJob& job, Variant variant) : Job(job), Kind(variant), Count(job.State.DownloadQueue.size()) {}

  bool Next(ParallelRequest& request, int& id) override;
  void Finished(int id, const HttpResponse& response, bool ok) override;
  Cut Interruption() override;
  void Progress(std::int64_t received, std::int64_t announced) override {
    Shown.received = received;
    Shown.announced = announced;
    Job.Observer.OnRunProgress(Shown);
  }

  // The user answered Cancel to a question: the run ends.
  bool Cancelled() const { return CancelChosen; }

 private:
  struct File {
    explicit File(std::size_t buffer) : writer(buffer) {}
    std::size_t index = 0;
    std::string url, path;
    TargetWriter writer;
  };
  void ShowInFlight();
  void ShowCount();

  DownloadJob& Job;
  const Variant Kind;
  const std::size_t Count;
  std::size_t NextIndex = 0;
  std::size_t Done = 0;
  int NextId = 0;
  bool CancelChosen = false;
  std::map<int, std::unique_ptr<File>> InFlight;
  std::set<std::string> BusyTargets;  // the files being written now
  RunProgress Shown;
};

void DownloadJob::DownloadQueuedAtOnce(Variant variant) {
  ParallelQueue queue(*this, variant);
  State.SkipRequested = false;
  if (!Client.GetParallel(Settings.simultaneousDownloads, queue)) {
    // libcurl could not go on: the files in flight ended with the reason; the rest were never tried.
    Observer.AddLogLine("****The downloads could not go on; the files after them were not requested");
    EndLocked(variant);
    FinishRun(true);
    return;
  }
  if (queue.Cancelled() || State.StopRequested) {
    EndLocked(variant);
    FinishRun(true);
    return;
  }
  EndOfQueue(variant);
}

bool DownloadJob::ParallelQueue::Next(ParallelRequest& request, int& id) {
  while (!CancelChosen && !Job.State.StopRequested && NextIndex < Count) {
    // The write buffers of all transfers together stay near one file's.
    auto file = std::make_unique<File>(
        std::max<std::size_t>(TargetWriter::kDefaultBuffer / static_cast<std::size_t>(Job.Settings.simultaneousDownloads),
                              std::size_t{64} << 10));
    file->index = NextIndex;
    file->url = Job.State.DownloadQueue[NextIndex];
    file->path = Job.TargetOf(Kind, file->url);
    // Two queued URLs can name one file (a link on two pages, http and
    // https): the second waits for the first, then meets it as one at a
    // time would (exists: skipped, asked about, or overwritten).
    if (BusyTargets.count(file->path)) return false;
    const std::size_t index = NextIndex++;
    const Preparation prepared = Job.PrepareFile(index, file->url, file->path, file->writer);
    if (prepared == Preparation::Handled) {
      ++Done;
      ShowCount();
      continue;
    }
    if (prepared == Preparation::Cancel) {
      CancelChosen = true;
      Job.State.StopRequested = true;  // a Cancel ends the run as Stop does
      break;
    }

    Job.SetReferer(file->url);
    request.url = file->url;
    request.fields = HttpRequestFields{};
    request.fields.referer = Job.Client.Request().referer;
    request.fields.username = LocalPaths::UserNameOf(file->url);
    request.fields.password = LocalPaths::PasswordOf(file->url);
    request.fields.rangeFrom = file->writer.ResumeFrom();
    request.fields.ifRange = file->writer.Validator();
    request.sink = &file->writer.Sink();
    Job.Observer.AddLogLine("Getting " + LocalPaths::MaskPassword(file->url) + " TO " + file->path);
    id = NextId++;
    BusyTargets.insert(file->path);
    InFlight.emplace(id, std::move(file));
    ShowInFlight();
    ShowCount();
    return true;
  }
  return false;
}

void DownloadJob::ParallelQueue::Finished(int id, const HttpResponse& response, bool ok) {
  const auto found = InFlight.find(id);
  if (found == InFlight.end()) return;
  File& file = *found->second;
  Job.SettleFile(file.index, file.url, file.path, file.writer, response, ok);
  if (!ok) Job.ReportFailedFile(Kind, file.url, response);
  BusyTargets.erase(file.path);
  InFlight.erase(found);
  ++Done;
  ShowInFlight();
  ShowCount();
}

DownloadJob::ParallelQueue::Cut DownloadJob::ParallelQueue::Interruption() {
  if (CancelChosen || Job.State.StopRequested) return Cut::All;
  if (Job.State.SkipRequested) {
    // Skip ends every transfer in flight; the queue goes on after them.
    Job.State.SkipRequested = false;
    return InFlight.empty() ? Cut::None : Cut::InFlight;
  }
  return Cut::None;
}

void DownloadJob::ParallelQueue::ShowInFlight() {
  Shown.inFlight = static_cast<int>(InFlight.size());
  if (InFlight.empty()) return;
  if (InFlight.size() == 1) {
    Job.Observer.SetLabel(RunLabel::Status, "Downloading: " + LocalPaths::MaskPassword(InFlight.begin()->second->url));
    return;
  }
  std::string names;
  for (const auto& [id, file] : InFlight) {
    const std::string shown = LocalPaths::MaskPassword(file->url);
    std::string name = UrlFunctions::ExtractUrlFileName(shown);
    if (name.empty()) name = shown.substr(shown.rfind('/') + 1);
    names += (names.empty() ? "" : ", ") + (name.empty() ? shown : name);
  }
  Job.Observer.SetLabel(RunLabel::Status,
                        "Downloading " + std::to_string(InFlight.size()) + " at once: " + names);
}

void DownloadJob::ParallelQueue::ShowCount() {
  Shown.filesDone = Done;
  Shown.filesQueued = Count;
  Job.Observer.SetLabel(RunLabel::Count, std::to_string(Done) + "/" + std::to_string(Count));
  Job.Observer.OnRunProgress(Shown);
}
