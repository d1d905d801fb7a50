// The window as the engine sees it: turns the HTTP client's and a download
// run's events into list, label, progress and status-bar updates, and
// answers their questions with the window's dialogs. It knows the window
// only as the RunFrame it is given when made.
#pragma once

#include <cstdint>
#include <string>

#include "engine/DownloadJob.h"
#include "engine/DownloadObserver.h"
#include "engine/HttpObserver.h"
#include "engine/TransferRate.h"

class RunFrame;

class RunView final : public HttpObserver, public DownloadObserver {
 public:
  explicit RunView(RunFrame& frame);

  // The state a run shares with Stop and Skip.
  RunState& State() { return state; }
  const RunState& State() const { return state; }

  // ---- DownloadObserver ----
  int RowCount() override;
  std::string RowCaption(int row) override;
  std::string RowItems(int row) override;
  void SetRowItems(int row, const std::string& value) override;
  void SetRowImage(int row, RowMark mark) override;
  void DeleteRow(int row) override;
  RunSettings CurrentSettings() override;
  void ApplyConnectionSettings() override;
  void SetBusy(bool busy) override;
  void ShowMainTab() override;
  void ShowError(const std::string& caption, const std::string& text) override;
  FileExistsAnswer FileExistsPrompt(const std::string& path) override;
  void AddLogLine(const std::string& text) override;
  void SetLabel(RunLabel label, const std::string& text) override;
  void SetStatusPanel(int panel, const std::string& text) override;
  void SetSkipEnabled(bool enabled) override;
  void ProcessMessages() override { Pump(); }
  void OnFileFinished(const FileResult& result) override;
  void OnRowFailed(int row, const std::string& reason) override;
  void OnRunFinished(const RunSummary& summary) override;
  void OnRunProgress(const RunProgress& progress) override;

  // ---- HttpObserver ----
  void OnStatus(const std::string& text) override;
  void OnConnected() override;
  void OnDisconnected() override;
  void OnWorkBegin(std::int64_t total) override;
  void OnWork(std::int64_t bytesSoFar) override;
  void OnWorkEnd() override;
  bool OnAuthorization(const AuthRequest& request, std::string& user, std::string& password) override;
  void Pump() override;
  bool WantsAbort(bool bodyFlowing) override { return state.WantsAbort(bodyFlowing); }

 private:
  RunFrame& frame;
  RunState state;
  std::int64_t workTotal = 0;  // 64 bits: files above 2 and 4 GiB show right
  std::int64_t workDone = 0;
  std::string lastFailure;  // of the run under way: what failed and why
  TransferRate rate;        // of the file under way, or of the run with several at once
  TransferRate::Clock::time_point rateShown;
  std::int64_t rateTotal = -1;  // the file's size when one runs at a time; -1 with several
  bool showingRate = false;     // bytes have come in this run
  void ShowRate();
};
