#include "app/RunView.h"

#include <QTimer>

#include <QApplication>

#include "app/AppDialogs.h"
#include "app/MainTab.h"
#include "app/RunFrame.h"
#include "ui/MessageBoxes.h"
#include "ui/Text.h"
#include "engine/LocalPaths.h"

RunView::RunView(RunFrame& runFrame) : frame(runFrame) {}

// ---- The main list, by position ----

int RunView::RowCount() { return frame.Main().Rows().Count(); }
std::string RunView::RowCaption(int row) { return ToStd(frame.Main().Rows().Caption(row)); }
std::string RunView::RowItems(int row) { return ToStd(frame.Main().Rows().Items(row)); }
void RunView::SetRowItems(int row, const std::string& value) { frame.Main().Rows().SetItems(row, FromStd(value)); }
void RunView::SetRowImage(int row, RowMark mark) { frame.Main().Rows().SetImage(row, static_cast<int>(mark)); }
void RunView::DeleteRow(int row) { frame.Main().Rows().Delete(row); }

// ---- Settings, lock and questions ----

RunSettings RunView::CurrentSettings() { return frame.CurrentRunSettings(); }
void RunView::ApplyConnectionSettings() { frame.ApplyConnectionSettings(); }
void RunView::SetBusy(bool busy) { frame.SetBusy(busy); }
void RunView::ShowMainTab() { frame.ShowMainTab(); }

void RunView::ShowError(const std::string& caption, const std::string& text) {
  MessageBoxes::Show(frame.DialogParent(), FromStd(caption), FromStd(text), MessageBoxes::Icon::Error, MessageBoxes::Ok);
}

namespace {

// While a question is open in a run with several files at once, the files
// already on their way keep coming: a timer of the question's event loop
// moves their data along.
class TransfersKeptMoving {
 public:
  explicit TransfersKeptMoving(HttpClient& client) {
    QObject::connect(&timer, &QTimer::timeout, [&client] { client.KeepTransfersMoving(); });
    timer.start(20);
  }

 private:
  QTimer timer;
};

}  // namespace

FileExistsAnswer RunView::FileExistsPrompt(const std::string& path) {
  TransfersKeptMoving moving(frame.Client());
  const QString text = QStringLiteral("The file:\r") + FromStd(path) +
                       QStringLiteral("\ralready exists.\r\rDo you want to overwrite it?\r(Click Cancel to stop downloading files)");
  const int answer = MessageBoxes::Show(frame.DialogParent(), QStringLiteral("File Already Exists"), text,
                                        MessageBoxes::Icon::Question,
                                        MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel);
  if (answer == MessageBoxes::Yes) return FileExistsAnswer::Yes;
  if (answer == MessageBoxes::No) return FileExistsAnswer::No;
  return FileExistsAnswer::Cancel;
}

bool RunView::OnAuthorization(const AuthRequest& request, std::string& user, std::string& password) {
  TransfersKeptMoving moving(frame.Client());
  AppDialogs* dialogs = frame.Dialogs();
  return dialogs && dialogs->credentials->Ask(request, user, password);
}

// ---- What the run shows ----

void RunView::AddLogLine(const std::string& text) { frame.AddLogLine(text); }
void RunView::SetLabel(RunLabel label, const std::string& text) { frame.Main().SetRunLabel(label, FromStd(text)); }
void RunView::SetStatusPanel(int panel, const std::string& text) { frame.SetStatusPanel(panel, FromStd(text)); }
void RunView::SetSkipEnabled(bool enabled) { frame.SetSkipEnabled(enabled); }

// ---- Outcomes ----

void RunView::OnFileFinished(const FileResult& result) {
  if (result.outcome == FileOutcome::Failed || result.outcome == FileOutcome::Partial)
    lastFailure = LocalPaths::MaskPassword(result.url) + ": " + result.reason;
}

void RunView::OnRowFailed(int row, const std::string& reason) {
  lastFailure = LocalPaths::MaskPassword(RowCaption(row)) + ": " + reason;
}

void RunView::OnRunProgress(const RunProgress& progress) {
  frame.Main().ShowRunProgress(progress);
  rate.Add(progress.transferred, TransferRate::Clock::now());
  rateTotal = -1;  // more files may come: the run's time left is unknown
  showingRate = true;
  Pump();  // where Stop and Skip arrive during a run
}

void RunView::OnRunFinished(const RunSummary& summary) {
  // The status line says why the last failure happened.
  if (summary.Failures() > 0 && !lastFailure.empty())
    frame.SetStatusPanel(0, QStringLiteral("Last failure: ") + FromStd(lastFailure));
  lastFailure.clear();
  rate.Restart();
  showingRate = false;
  frame.SetTransferRate(QString());
}

void RunView::ShowRate() {
  if (!showingRate) return;
  const auto now = TransferRate::Clock::now();
  if (now - rateShown < std::chrono::milliseconds(250)) return;
  rateShown = now;
  frame.SetTransferRate(FromStd(rate.Shown(rateTotal, now)));
}

// ---- The HTTP client's events ----

void RunView::Pump() {
  // Also while no bytes come: a stall brings the rate down as it lasts.
  ShowRate();
  QApplication::processEvents();
}

void RunView::OnStatus(const std::string& text) {
  frame.SetStatusPanel(0, FromStd(text));
  Pump();
}

void RunView::OnConnected() {
  frame.SetStatusPanel(0, QStringLiteral("Connected"));
  frame.SetStopAndSkipEnabled(true);
  Pump();
}

void RunView::OnDisconnected() {
  frame.SetStatusPanel(0, QStringLiteral("Disconnected"));
  frame.SetStatusPanel(1, QString());
  frame.SetStopAndSkipEnabled(false);
  Pump();
}

void RunView::OnWorkBegin(std::int64_t total) {
  state.BodyStarted();
  workTotal = total;
  workDone = 0;
  rate.Restart();
  frame.Main().ShowTransferBegin(total);
  Pump();
}

void RunView::OnWork(std::int64_t bytesSoFar) {
  workDone = bytesSoFar;
  frame.Main().ShowTransferProgress(bytesSoFar, workTotal);
  rate.Add(bytesSoFar, TransferRate::Clock::now());
  rateTotal = workTotal;
  showingRate = true;
  Pump();  // where Stop and Skip arrive during a transfer, and the rate is shown
}

void RunView::OnWorkEnd() { frame.Main().ShowTransferEnd(workDone, workTotal); }
