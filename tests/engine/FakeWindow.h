// A window for engine tests: rows, labels, log and questions in plain
// containers, with the Stop and Skip rules every front end shares.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/DownloadJob.h"
#include "engine/HttpClient.h"

struct FakeRow {
  std::string caption, items;
  int image = 0;
};

class FakeWindow : public DownloadObserver, public HttpObserver {
 public:
  FakeWindow() : Client(*this) {}

  HttpClient Client;
  RunState Run;
  RunSettings Settings;
  std::vector<FakeRow> Rows;
  std::vector<std::string> Log;
  std::map<RunLabel, std::string> Labels;
  std::vector<std::string> StatusShown;  // every status label, in order
  std::vector<std::pair<std::string, std::string>> Errors;
  std::vector<bool> BusyCalls;
  std::deque<FileExistsAnswer> Answers;
  std::vector<std::string> Asked;
  bool MainTabShown = false;
  std::vector<FileResult> Results;
  std::vector<RunSummary> Summaries;
  std::vector<std::pair<std::int64_t, std::int64_t>> Progress;  // with several files at once
  int MostInFlight = 0;
  std::vector<std::int64_t> WorkTotals;  // one at a time: each body's length, as shown
  std::int64_t LastWork = -1;            // and its progress
  // Runs on every progress event and every pump, before the Stop/Skip check.
  std::function<void(std::int64_t)> OnProgress;
  std::function<void()> OnPump;

  void AddRows(std::initializer_list<std::string> captions) {
    for (const auto& caption : captions) Rows.push_back({caption, "", 0});
  }
  void RunListed() { DownloadJob(Client, *this, Run).DownloadListedFiles(); }
  void RunLinks() { DownloadJob(Client, *this, Run).DownloadHyperlinkedFiles(); }
  void RunImages() { DownloadJob(Client, *this, Run).DownloadEmbeddedImages(); }
  std::vector<std::string> LinesStartingWith(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const auto& line : Log)
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
  }

  // DownloadObserver
  int RowCount() override { return static_cast<int>(Rows.size()); }
  std::string RowCaption(int row) override { return Rows.at(static_cast<std::size_t>(row)).caption; }
  std::string RowItems(int row) override { return Rows.at(static_cast<std::size_t>(row)).items; }
  void SetRowItems(int row, const std::string& value) override { Rows.at(static_cast<std::size_t>(row)).items = value; }
  void SetRowImage(int row, RowMark mark) override { Rows.at(static_cast<std::size_t>(row)).image = static_cast<int>(mark); }
  void DeleteRow(int row) override { Rows.erase(Rows.begin() + row); }
  RunSettings CurrentSettings() override { return Settings; }
  void ApplyConnectionSettings() override {}
  void SetBusy(bool busy) override {
    BusyCalls.push_back(busy);
    if (!busy && Client.Connected()) Client.Disconnect();
  }
  void ShowMainTab() override { MainTabShown = true; }
  void ShowError(const std::string& caption, const std::string& text) override { Errors.emplace_back(caption, text); }
  FileExistsAnswer FileExistsPrompt(const std::string& path) override {
    Asked.push_back(path);
    if (Answers.empty()) return FileExistsAnswer::Cancel;
    const FileExistsAnswer answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  void AddLogLine(const std::string& text) override { Log.push_back(text); }
  void SetLabel(RunLabel label, const std::string& text) override {
    Labels[label] = text;
    if (label == RunLabel::Status) StatusShown.push_back(text);
  }

  // HttpObserver
  void OnFileFinished(const FileResult& result) override { Results.push_back(result); }
  void OnRunFinished(const RunSummary& summary) override { Summaries.push_back(summary); }
  void OnRunProgress(const RunProgress& progress) override {
    Progress.emplace_back(progress.received, progress.announced);
    MostInFlight = std::max(MostInFlight, progress.inFlight);
  }
  void OnWorkBegin(std::int64_t total) override {
    WorkTotals.push_back(total);
    Run.BodyStarted();
  }
  void OnWork(std::int64_t bytes) override {
    LastWork = bytes;
    if (OnProgress) OnProgress(bytes);
  }
  void Pump() override {
    if (OnPump) OnPump();
  }
  bool WantsAbort(bool bodyFlowing) override { return Run.WantsAbort(bodyFlowing); }
};
