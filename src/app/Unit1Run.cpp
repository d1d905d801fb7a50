// The window's side of a download run: the three commands, and what the
// run asks of the window (rows, settings, labels, questions).
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

#include "app/MessageBoxes.h"
#include "app/Text.h"
#include "app/Unit1.h"

void TForm1::RunJob(void (DownloadJob::*mode)()) {
  // Because progress events are pumped during a transfer, a second command can arrive mid-run; the
  // Running flag makes it return at once.
  if (Run.Running) return;
  Run.Running = true;
  // The job lives only for this call and works through the client, the window and the shared Run
  // state; the member pointer picks one of the three modes.
  DownloadJob job(*IdHTTP1, *this, Run);
  (job.*mode)();
  Run.Running = false;
  // A close requested during the run is carried out only now, after Running is cleared.
  CloseIfAsked();
}

void TForm1::CloseIfAsked() {
  // The close waits until no run and nothing Busy is active; CloseWhenIdle is cleared first so
  // only one close is queued.
  if (!CloseWhenIdle || Busy || Run.Running) return;
  CloseWhenIdle = false;
  // The zero-delay timer closes the window after the current handler has returned, not inside it.
  QTimer::singleShot(0, this, &QWidget::close);
}

void TForm1::ToolButton14Click() { RunJob(&DownloadJob::DownloadListedFiles); }
void TForm1::ToolButton11Click() { RunJob(&DownloadJob::DownloadEmbeddedImages); }
void TForm1::ToolButton5Click() { RunJob(&DownloadJob::DownloadHyperlinkedFiles); }

int TForm1::RowCount() { return Rows->Count(); }
std::string TForm1::RowCaption(int row) { return ToStd(Rows->Caption(row)); }
std::string TForm1::RowItems(int row) { return ToStd(Rows->Items(row)); }
void TForm1::SetRowItems(int row, const std::string& value) { Rows->SetItems(row, FromStd(value)); }
void TForm1::SetRowImage(int row, int image) { Rows->SetImage(row, image); }
void TForm1::DeleteRow(int row) { Rows->Delete(row); }

// Takes a snapshot of the settings at the moment it is called; later changes to the controls do
// not reach a run already holding it.
RunSettings TForm1::CurrentSettings() {
  RunSettings settings;
  settings.downloadDirectory = ToStd(Edit2->text());
  settings.expandSections = cbDoSections->isChecked();
  settings.maxExpand = seMaxExpand->value();
  settings.fileExistsAction = FileExistsAction();
  // AutoSpoof wins if checked, then Constant, otherwise Blank; the constant referer text is copied
  // whatever the mode.
  settings.referer = rbAutoSpoof->isChecked()     ? RefererMode::AutoSpoof
                     : rbConstantRef->isChecked() ? RefererMode::Constant
                                                  : RefererMode::Blank;
  settings.constantReferer = ToStd(edtConstRef->text());
  settings.allFileTypes = CheckBox3->isChecked();
  settings.caseSensitiveTypes = CheckBox4->isChecked();
  settings.fileTypes = FileTypes();
  return settings;
}

void TForm1::ShowMainTab() { PageControl1->setCurrentIndex(0); }

void TForm1::ShowError(const std::string& caption, const std::string& text) {
  MessageBoxes::Show(this, FromStd(caption), FromStd(text), MessageBoxes::Icon::Error, MessageBoxes::Ok);
}

FileExistsAnswer TForm1::FileExistsPrompt(const std::string& path) {
  const QString text = QStringLiteral("The file:\r") + FromStd(path) +
                       QStringLiteral("\ralready exists.\r\rDo you want to overwrite it?\r(Click Cancel to stop downloading files)");
  const int answer = MessageBoxes::Show(this, QStringLiteral("File Already Exists"), text, MessageBoxes::Icon::Question,
                                        MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel);
  // Any other answer, including closing the box, becomes Cancel, which stops downloading.
  if (answer == MessageBoxes::Yes) return FileExistsAnswer::Yes;
  if (answer == MessageBoxes::No) return FileExistsAnswer::No;
  return FileExistsAnswer::Cancel;
}

void TForm1::SetLabel(RunLabel label, const std::string& text) {
  // Any label other than Status, Bytes or Count lands on lblDuplicates.
  QLabel* target = label == RunLabel::Status  ? lblStat
                   : label == RunLabel::Bytes ? lblBytes
                   : label == RunLabel::Count ? lblCount
                                              : lblDuplicates;
  target->setText(FromStd(text));
}

void TForm1::SetStatusPanel(int panel, const std::string& text) {
  (panel == 0 ? StatusPanel0 : StatusPanel1)->setText(FromStd(text));
}

// Only the skip controls change here; the stop button and menu item keep their state.
void TForm1::SetSkipEnabled(bool enabled) {
  BitBtn1->setEnabled(enabled);
  SkipCurrentFile1->setEnabled(enabled);
}
