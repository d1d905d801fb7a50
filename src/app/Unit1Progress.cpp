// The activity log and the progress display: the log file of the session,
// and the labels, progress bar and status bar driven by the HTTP client.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include "app/Dialogs.h"
#include "app/MessageBoxes.h"
#include "app/Text.h"
#include "app/Unit1.h"
#include "settings/ProgramPaths.h"

namespace {

// The progress bar counts in thousandths, so that files beyond what a
// 32-bit bar can hold still move it from start to end.
constexpr int kBarSteps = 1000;

QString Kilobytes(std::int64_t bytes) { return QString::number(std::max<std::int64_t>(bytes, 0) / 1024); }


}  // namespace

void TForm1::StartLog() {
  const ActivityLog::StartTime start = ActivityLog::Now();
  LogFileName = ActivityLog::FileNameFor(start);
  if (!LogFile.Create(ProgramPaths::ProgramDirectory() + LogFileName)) {
    CheckBox1->setChecked(false);
    CheckBox1->setEnabled(false);
  }
  const QLocale locale;
  const QDateTime now = QDateTime::currentDateTime();
  const QString stamp = locale.toString(now.date(), QLocale::ShortFormat) + " " +
                        locale.toString(now.time(), QLocale::LongFormat);
  AddLogLine(std::to_string(start.localSeconds) + " Log started at " + stamp.toUtf8().toStdString());
}

void TForm1::AddLogLine(const std::string& text) {
  if (CheckBox1->isChecked() && LogFile.IsOpen()) LogFile.Append(text);
}

void TForm1::btnclearLogClick() {
  const int answer = MessageBoxes::Show(this, QStringLiteral("Clear Log"),
                                        QStringLiteral("Are you sure you want to clear the log."),
                                        MessageBoxes::Icon::Question, MessageBoxes::Yes | MessageBoxes::No);
  if (answer != MessageBoxes::Yes) return;
  btnclearLog->setEnabled(false);
  LogFile.Clear();  // on failure no log is open until the program ends
  btnclearLog->setEnabled(true);
}

// ---- The HTTP client's events ----

void TForm1::Pump() { QApplication::processEvents(); }

void TForm1::OnStatus(const std::string& text) {
  StatusPanel0->setText(FromStd(text));
  Pump();
}

void TForm1::SetStopAndSkipEnabled(bool enabled) {
  BitBtn1->setEnabled(enabled);
  SkipCurrentFile1->setEnabled(enabled);
  ToolButton6->setEnabled(enabled);
  StopDownloading1->setEnabled(enabled);
}

void TForm1::OnConnected() {
  StatusPanel0->setText(QStringLiteral("Connected"));
  SetStopAndSkipEnabled(true);
  Pump();
}

void TForm1::OnDisconnected() {
  StatusPanel0->setText(QStringLiteral("Disconnected"));
  StatusPanel1->clear();
  SetStopAndSkipEnabled(false);
  Pump();
}

void TForm1::OnWorkBegin(std::int64_t total) {
  Run.SkipRequested = false;  // a Skip chosen before the data flows has no effect
  WorkTotal = total;
  lblBytes->setText(QStringLiteral("0 of ") + Kilobytes(total) + QStringLiteral("KB"));
  ProgressBar1->setRange(0, kBarSteps);
  ProgressBar1->setValue(0);
  Pump();
}

void TForm1::OnWork(std::int64_t bytesSoFar) {
  if (WorkTotal > 0) {
    const std::int64_t done = std::min(bytesSoFar, WorkTotal);
    ProgressBar1->setValue(static_cast<int>(done * kBarSteps / WorkTotal));
    Label14->setText(QString::number(done * 100 / WorkTotal) + QStringLiteral("%"));
  }
  // A response without a length shows the bytes only; the transfer goes on.
  lblBytes->setText(Kilobytes(bytesSoFar) + QStringLiteral(" of ") + Kilobytes(WorkTotal) + QStringLiteral("KB"));
  Pump();  // where Stop and Skip arrive during a transfer
  if (Run.StopRequested || Run.SkipRequested) IdHTTP1->Disconnect();
}

void TForm1::OnWorkEnd() {
  ProgressBar1->setRange(0, 10);
  ProgressBar1->setValue(0);
  lblBytes->setText(Kilobytes(WorkTotal) + QStringLiteral(" of ") + Kilobytes(WorkTotal) + QStringLiteral("KB"));
  lblStat->setText(QStringLiteral("Done"));
  Label14->setText(QStringLiteral("100%"));
}

bool TForm1::OnAuthorization(const AuthRequest& request, std::string& user, std::string& password) {
  if (!Dialogs) return false;
  TfrmAuthentication& dialog = *Dialogs->frmAuthentication;
  dialog.edtUserName->setText(FromStd(user));
  dialog.edtPassword->setText(FromStd(password));
  dialog.lblURL->setText(FromStd(request.target));
  dialog.Label3->setText(request.proxy ? QStringLiteral("Proxy:") : QStringLiteral("URL:"));
  dialog.setWindowTitle(request.proxy ? QStringLiteral("HTTP Proxy Authenticate") : QStringLiteral("HTTP Authenticate"));
  const bool accepted = dialog.exec() == QDialog::Accepted;
  if (accepted) {
    user = dialog.edtUserName->text().toUtf8().toStdString();
    password = dialog.edtPassword->text().toUtf8().toStdString();
  }
  dialog.edtPassword->clear();  // no secret stays in a widget
  return accepted;
}
