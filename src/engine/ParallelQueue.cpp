// The download phase with several files at once: the queue feeds the HTTP
// client's parallel run. Each file is prepared and settled by the same
// steps as one at a time; the log gets its "Getting" line when its transfer
// starts and its failure lines when it ends; the labels show the run's
// bytes, the files finished of those queued, and the transfers in flight.
#include <map>
#include <memory>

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
    std::size_t index;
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
  RunProgress Shown;
};

void DownloadJob::DownloadQueuedAtOnce(Variant variant) {
  ParallelQueue queue(*this, variant);
  State.SkipRequested = false;
  Client.GetParallel(Settings.simultaneousDownloads, queue);
  if (queue.Cancelled() || State.StopRequested) {
    EndLocked(variant);
    FinishRun(true);
    return;
  }
  EndOfQueue(variant);
}

bool DownloadJob::ParallelQueue::Next(ParallelRequest& request, int& id) {
  while (!CancelChosen && !Job.State.StopRequested && NextIndex < Count) {
    const std::size_t index = NextIndex++;
    auto file = std::make_unique<File>();
    file->index = index;
    file->url = Job.State.DownloadQueue[index];
    file->path = Job.TargetOf(Kind, file->url);
    const Preparation prepared = Job.PrepareFile(index, file->url, file->path, file->writer);
    if (prepared == Preparation::Handled) {
      ++Done;
      ShowCount();
      continue;
    }
    if (prepared == Preparation::Cancel) {
      CancelChosen = true;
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
    Job.Observer.SetLabel(RunLabel::Status, "Downloading: " + InFlight.begin()->second->url);
    return;
  }
  std::string names;
  for (const auto& [id, file] : InFlight) {
    std::string name = UrlFunctions::ExtractUrlFileName(file->url);
    if (name.empty()) name = file->url.substr(file->url.rfind('/') + 1);
    names += (names.empty() ? "" : ", ") + (name.empty() ? file->url : name);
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
