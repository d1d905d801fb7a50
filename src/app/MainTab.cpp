/*
 * Builds the Main tab: the folder row, the URL list (read and written only through the MainList it
 * wraps), the progress bar and counters a run updates, and the log and Skip controls. Row edits
 * and deletions come from the list's menu, keys and double-click, and are refused while
 * SetRowsLocked holds the rows; Edit, Clear Log and Skip leave the tab as signals. The Show
 * methods turn byte and file counts into a bar of kBarSteps steps, a percentage and a kilobyte
 * label.
 */
#include "app/MainTab.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/FileDialogs.h"
#include "ui/Icons.h"
#include "ui/MessageBoxes.h"
#include "ui/Text.h"
#include "ui/Widgets.h"
#include "engine/RunSettings.h"
#include "settings/ConfigurationFile.h"
#include "settings/StoredPreferences.h"

using Widgets::Label;
using Widgets::Named;

namespace {

// The progress bar counts in thousandths, so that files beyond what a
// 32-bit bar can hold still move it from start to end.
constexpr int kBarSteps = 1000;

// Whole kilobytes, rounded down, with a negative count shown as 0: 1536 bytes gives "1", -5 gives
// "0".
QString Kilobytes(std::int64_t bytes) { return QString::number(std::max<std::int64_t>(bytes, 0) / 1024); }

// Example: 2048 done of 10240 gives "2 of 10KB".
QString BytesOf(std::int64_t done, std::int64_t total) {
  return Kilobytes(done) + QStringLiteral(" of ") + Kilobytes(total) + QStringLiteral("KB");
}

}  // namespace

MainTab::MainTab(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabSheet1"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 4);
  layout->setSpacing(5);

  auto* directoryRow = new QHBoxLayout;
  directoryRow->addWidget(Label("Save to:", this));
  downloadDirEdit = Named(new QLineEdit(this), "Edit2");
  downloadDirEdit->setReadOnly(true);
  directoryRow->addWidget(downloadDirEdit, 1);
  browseButton = Named(new QPushButton(this), "Button3");
  browseButton->setToolTip(QStringLiteral("Select Directory"));
  browseButton->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  browseButton->setMinimumWidth(30);
  directoryRow->addWidget(browseButton);
  directoryRow->addSpacing(8);
  expandSectionsBox = Named(new QCheckBox(QStringLiteral("Expand Sections"), this), "cbDoSections");
  expandSectionsBox->setChecked(true);
  directoryRow->addWidget(expandSectionsBox);
  layout->addLayout(directoryRow);

  // Two columns, URL and Items, at 495 and 90 pixels; the MainList made below reads and writes
  // this view by row position.
  urlList = Widgets::ReportList("ListView1", {QStringLiteral("URL"), QStringLiteral("Items")}, {495, 90}, this);
  layout->addWidget(urlList, 1);
  rows = std::make_unique<MainList>(urlList);

  auto* listMenu = Named(new QMenu(urlList), "PopupMenu2");
  editRowAction = Named(listMenu->addAction(QStringLiteral("Edit...")), "Edit6");
  listMenu->setDefaultAction(editRowAction);
  deleteSelectedAction = Named(listMenu->addAction(QStringLiteral("D&elete Selected")), "DeleteSelected2");
  listMenu->addSeparator();
  deleteAllAction = Named(listMenu->addAction(QStringLiteral("&Delete All")), "DeleteAll2");
  // The keys act while the list has the focus, like the list's pop-up menu.
  Widgets::AddListShortcut(urlList, editRowAction, QKeySequence());
  // Delete removes the selected rows and Ctrl+D asks before removing all of them; Edit has no key
  // of its own.
  Widgets::AddListShortcut(urlList, deleteSelectedAction, QKeySequence(Qt::Key_Delete));
  Widgets::AddListShortcut(urlList, deleteAllAction, QKeySequence(Qt::CTRL | Qt::Key_D));
  Widgets::AttachContextMenu(urlList, listMenu);

  auto* progressRow = new QHBoxLayout;
  progressBar = Named(new QProgressBar(this), "ProgressBar1");
  progressBar->setTextVisible(false);
  // A 0 to 10 range at 0 until the first Show call of a run switches it to kBarSteps.
  progressBar->setRange(0, 10);
  progressBar->setValue(0);
  progressBar->setFixedHeight(16);
  progressRow->addWidget(progressBar, 1);
  percentLabel = Named(Label("-", this), "Label14");
  percentLabel->setMinimumWidth(40);
  percentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  progressRow->addWidget(percentLabel);
  layout->addLayout(progressRow);

  auto* counters = new QGridLayout;
  counters->setHorizontalSpacing(6);
  counters->setVerticalSpacing(2);
  // Each counter label gets its object name and starting text, and its text can be selected with
  // the mouse for copying.
  auto valueLabel = [this](const char* name, const char* text) {
    QLabel* label = Named(Label(text, this), name);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // long URLs must not widen the window
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
  };
  statusLabel = valueLabel("lblStat", "-");
  bytesLabel = valueLabel("lblBytes", "-");
  countLabel = valueLabel("lblCount", "-");
  duplicatesLabel = valueLabel("lblDuplicates", "");
  counters->addWidget(Label("Status:", this), 0, 0);
  counters->addWidget(statusLabel, 0, 1, 1, 3);
  counters->addWidget(Label("Bytes:", this), 1, 0);
  counters->addWidget(bytesLabel, 1, 1);
  counters->addWidget(Label("File count:", this), 1, 2);
  counters->addWidget(countLabel, 1, 3);
  counters->addWidget(Label("Removed Duplicates:", this), 2, 2);
  counters->addWidget(duplicatesLabel, 2, 3);
  counters->setColumnStretch(1, 1);
  counters->setColumnStretch(3, 1);
  layout->addLayout(counters);

  auto* bottomRow = new QHBoxLayout;
  logDownloadsBox = Named(new QCheckBox(QStringLiteral("Log Downloads"), this), "CheckBox1");
  logDownloadsBox->setChecked(true);
  bottomRow->addWidget(logDownloadsBox);
  clearLogButton = Named(new QPushButton(QStringLiteral("Clear Log"), this), "btnclearLog");
  bottomRow->addWidget(clearLogButton);
  bottomRow->addStretch(1);
  skipButton = Named(new QPushButton(Icons::SmallIcon(Icons::Small::Skip), QStringLiteral(" Skip File"), this),
                     "BitBtn1");
  skipButton->setEnabled(false);
  bottomRow->addWidget(skipButton);
  layout->addLayout(bottomRow);

  connect(browseButton, &QPushButton::clicked, this, &MainTab::BrowseForDownloadDir);
  connect(editRowAction, &QAction::triggered, this, &MainTab::EditSelectedRow);
  // A double-click edits only when exactly one row is selected; inside a multiple selection it
  // does nothing.
  connect(urlList, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (rows->SelectedRows().size() == 1) EditSelectedRow();
  });
  connect(deleteSelectedAction, &QAction::triggered, this, &MainTab::DeleteSelectedRows);
  connect(deleteAllAction, &QAction::triggered, this, &MainTab::DeleteAllRows);
  // Clear Log and Skip are not handled here but passed on as signals for the window to act on.
  connect(clearLogButton, &QPushButton::clicked, this, &MainTab::clearLogRequested);
  connect(skipButton, &QPushButton::clicked, this, &MainTab::skipRequested);
}

MainTab::~MainTab() = default;

QString MainTab::DownloadDir() const { return downloadDirEdit->text(); }
void MainTab::SetDownloadDir(const QString& folder) { downloadDirEdit->setText(folder); }
bool MainTab::LogDownloads() const { return logDownloadsBox->isChecked(); }

// Unchecked and disabled together, so the box shows logging off and cannot be ticked by hand.
void MainTab::DisableLogging() {
  logDownloadsBox->setChecked(false);
  logDownloadsBox->setEnabled(false);
}

// Only these two fields are written; the other tabs fill the rest of the same RunSettings.
void MainTab::FillRunSettings(RunSettings& settings) const {
  settings.downloadDirectory = ToStd(downloadDirEdit->text());
  settings.expandSections = expandSectionsBox->isChecked();
}

// Example: a store read as far as 9 values sets the folder and the section switch and leaves the
// log box as it is; from 10 values on, the log box is set too.
void MainTab::ApplyPreferences(const StoredPreferences& p) {
  // Only the values the reading reached; the others keep what they hold.
  if (p.valuesRead >= 1) downloadDirEdit->setText(FromStd(p.downloadDir));
  if (p.valuesRead >= 2) expandSectionsBox->setChecked(p.doSections);
  // Without a log file nothing is written, whatever the box says.
  if (p.valuesRead >= 10) logDownloadsBox->setChecked(p.doLog);
}

void MainTab::StorePreferences(StoredPreferences& p) const {
  p.downloadDir = ToStd(downloadDirEdit->text());
  p.doSections = expandSectionsBox->isChecked();
  p.doLog = logDownloadsBox->isChecked();
}

// The list is replaced, not merged: all rows go first, and each job URL comes back as a
// plain-marked row with no Items value.
void MainTab::ApplyJob(const ConfigurationValues& job) {
  expandSectionsBox->setChecked(job.doSections);
  rows->Clear();
  for (const std::string& url : job.urls) rows->Append(FromStd(url));
}

void MainTab::StoreJob(ConfigurationValues& job) const {
  job.doSections = expandSectionsBox->isChecked();
  // Appends to job.urls without clearing it, so the caller passes a job whose list is empty; row
  // order is kept.
  for (int i = 0; i < rows->Count(); ++i) job.urls.push_back(ToStd(rows->Caption(i)));
}

// Both switches go back to checked; the folder and the rows keep what they hold.
void MainTab::Reset() {
  expandSectionsBox->setChecked(true);
  logDownloadsBox->setChecked(true);
}

// The URL list and the Skip button are not in this set: the list's commands are held by
// SetRowsLocked and Skip by SetSkipEnabled.
void MainTab::SetBusy(bool busy) {
  // The folder cannot change under a run that writes into it.
  for (QWidget* control : std::initializer_list<QWidget*>{downloadDirEdit, browseButton, expandSectionsBox,
                                                          clearLogButton, logDownloadsBox})
    control->setEnabled(!busy);
}

// Called each time the event loop is about to wait. With rows locked all three commands go grey;
// otherwise Delete All needs a row, Delete Selected a selection and Edit exactly one selected row.
void MainTab::UpdateMenuStates() {
  const auto selected = urlList->selectedItems().size();
  deleteAllAction->setEnabled(!rowsLocked && urlList->topLevelItemCount() > 0);
  deleteSelectedAction->setEnabled(!rowsLocked && selected > 0);
  editRowAction->setEnabled(!rowsLocked && selected == 1);
}

QString MainTab::StatusText() const { return statusLabel->text(); }

// Any label value other than Status, Bytes or Count goes to the duplicates label.
void MainTab::SetRunLabel(RunLabel label, const QString& text) {
  QLabel* target = label == RunLabel::Status  ? statusLabel
                   : label == RunLabel::Bytes ? bytesLabel
                   : label == RunLabel::Count ? countLabel
                                              : duplicatesLabel;
  target->setText(text);
}

// Shows 0 of the announced kilobytes and sets the bar to thousandths at 0; the percentage label
// keeps its old text until the first progress call.
void MainTab::ShowTransferBegin(std::int64_t total) {
  bytesLabel->setText(QStringLiteral("0 of ") + Kilobytes(total) + QStringLiteral("KB"));
  progressBar->setRange(0, kBarSteps);
  progressBar->setValue(0);
}

// Example: 600 of 1000 bytes sets the bar to 600 and the label to "60%"; 1200 of 1000 is clamped
// to 1000, giving 1000 and "100%".
void MainTab::ShowTransferProgress(std::int64_t bytesSoFar, std::int64_t total) {
  if (total > 0) {
    const std::int64_t done = std::min(bytesSoFar, total);
    progressBar->setValue(static_cast<int>(done * kBarSteps / total));
    percentLabel->setText(QString::number(done * 100 / total) + QStringLiteral("%"));
  }
  // A response without a length shows the bytes only.
  bytesLabel->setText(BytesOf(bytesSoFar, total));
}

void MainTab::ShowTransferEnd(std::int64_t received, std::int64_t total) {
  bytesLabel->setText(BytesOf(received, total));
  // A missing length (0 or below) counts as whole, and so does receiving at least the total.
  // Example: 512000 of 1024000 bytes is cut, so the bar goes to 500, the label to "50%", and the
  // status line keeps its text.
  const bool whole = total <= 0 || received >= total;
  if (whole) statusLabel->setText(QStringLiteral("Done"));
  // The bar says what the percentage says: full for a whole file, as far as it came for a cut one.
  progressBar->setRange(0, kBarSteps);
  // total is positive on this path, because a total of 0 or below made whole true; a negative
  // received count is clamped to 0 for the bar.
  progressBar->setValue(whole ? kBarSteps : static_cast<int>(std::max<std::int64_t>(received, 0) * kBarSteps / total));
  percentLabel->setText(QString::number(whole ? 100 : received * 100 / total) + QStringLiteral("%"));
}

void MainTab::ShowRunProgress(const RunProgress& progress) {
  progressBar->setRange(0, kBarSteps);
  // With nothing queued the bar and percentage keep their values, while the byte label is always
  // updated. Example: 1 of 4 files done sets 250 and "25%".
  if (progress.filesQueued > 0) {
    const auto done = static_cast<std::int64_t>(std::min(progress.filesDone, progress.filesQueued));
    const auto queued = static_cast<std::int64_t>(progress.filesQueued);
    progressBar->setValue(static_cast<int>(done * kBarSteps / queued));
    percentLabel->setText(QString::number(done * 100 / queued) + QStringLiteral("%"));
  }
  bytesLabel->setText(BytesOf(progress.received, progress.announced));
}

void MainTab::SetSkipEnabled(bool enabled) { skipButton->setEnabled(enabled); }

// An empty answer means the folder dialog was cancelled, and the folder stays as it was.
void MainTab::BrowseForDownloadDir() {
  const QString chosen =
      FileDialogs::ChooseFolder(this, QStringLiteral("Select Root Directory for Downloaded files"), DownloadDir());
  if (!chosen.isEmpty()) SetDownloadDir(chosen);
}

// The selection and the lock are checked again here: menu states are refreshed only when the event
// loop is about to wait, and a double-click does not go through the action.
void MainTab::EditSelectedRow() {
  const std::vector<int> selected = rows->SelectedRows();
  if (selected.size() == 1 && !rowsLocked) emit rowEditRequested(selected.front());
}

void MainTab::DeleteSelectedRows() {
  if (!rowsLocked) rows->DeleteSelected();
}

void MainTab::DeleteAllRows() {
  if (rowsLocked) return;
  const bool confirmed = MessageBoxes::Confirm(this, QStringLiteral("Delete All?"),
                                                QStringLiteral("Are you sure you want to delete all URLs?"));
  // The question waits in a nested event loop, where a run may have started.
  if (confirmed && !rowsLocked) rows->Clear();
}
