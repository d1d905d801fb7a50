// What quarrow-batch shows in place of the window: rows in memory, the
// activity log, a progress line on a terminal, questions on the terminal.
#pragma once

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "engine/ActivityLog.h"
#include "engine/DownloadJob.h"
#include "engine/HttpClient.h"
#include "engine/TransferRate.h"

class BatchWindow : public DownloadObserver, public HttpObserver {
 public:
  struct Row {
    std::string caption, items;
    int image = 0;
  };

  BatchWindow(RunSettings settings, HttpSettings connection, bool interactive, bool showProgress);

  // Starts the session's activity log in the program folder.
  void StartLog();
  void AddRow(const std::string& url) { Rows.push_back({url, "", 0}); }
  const std::vector<Row>& Table() const { return Rows; }
  // True when every requested file arrived and every row was handled.
  bool AllArrived() const;

  HttpClient Client;
  RunState Run;

  // Set from the SIGINT handler; read where the window would process events.
  static volatile std::sig_atomic_t InterruptRequested;

  // DownloadObserver
  int RowCount() override { return static_cast<int>(Rows.size()); }
  std::string RowCaption(int row) override;
  std::string RowItems(int row) override;
  void SetRowItems(int row, const std::string& value) override;
  void SetRowImage(int row, RowMark mark) override;
  void DeleteRow(int row) override;
  RunSettings CurrentSettings() override { return Settings; }
  void ApplyConnectionSettings() override { Client.Settings() = Connection; }
  void SetBusy(bool busy) override;
  void ShowError(const std::string& caption, const std::string& text) override;
  FileExistsAnswer FileExistsPrompt(const std::string& path) override;
  void AddLogLine(const std::string& text) override;
  void SetLabel(RunLabel label, const std::string& text) override;
  void ProcessMessages() override { Pump(); }
  void OnFileFinished(const FileResult& result) override;
  void OnRowFailed(int row, const std::string& reason) override;
  void OnRunFinished(const RunSummary& summary) override { Summary = summary; }
  void OnRunProgress(const RunProgress& progress) override;
  const RunSummary& Outcome() const { return Summary; }

  // HttpObserver
  void OnWorkBegin(std::int64_t total) override;
  void OnWork(std::int64_t bytes) override;
  void OnWorkEnd() override;
  bool OnAuthorization(const AuthRequest& request, std::string& user, std::string& password) override;
  void Pump() override;
  bool WantsAbort(bool bodyFlowing) override { return Run.WantsAbort(bodyFlowing); }

 private:
  void DrawProgress(bool final);

  RunSettings Settings;
  HttpSettings Connection;
  bool Interactive;
  bool ShowProgress;
  std::vector<Row> Rows;
  ActivityLog Log;
  bool LogOpen = false;
  int Failures = 0;
  RunSummary Summary;
  std::string FilePosition = "-";
  std::int64_t Total = 0, Bytes = 0;
  // The progress line being kept up to date, if any.
  enum class Line { None, File, Run } Drawing = Line::None;
  RunProgress LastRun;
  void DrawRunProgress(bool final);
  std::chrono::steady_clock::time_point LastDraw;
  // A rate means something only over a while: it is measured from the first
  // progress report (a continued file's held bytes are no speed) and shown
  // once a second has passed.
  TransferRate FileRate, RunRate;
};
