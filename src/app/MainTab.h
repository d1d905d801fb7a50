// The Main tab: the download folder, the main list of URLs with its context
// commands, and what a run shows of itself (progress, status, byte and file
// counts, the log switch and the Skip button).
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>

#include "app/MainList.h"
#include "engine/DownloadObserver.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeWidget;
struct ConfigurationValues;
struct RunSettings;
struct StoredPreferences;

class MainTab final : public QWidget {
  Q_OBJECT

 public:
  explicit MainTab(QWidget* parent = nullptr);
  ~MainTab() override;

  MainList& Rows() { return *rows; }

  QString DownloadDir() const;
  void SetDownloadDir(const QString& folder);
  bool LogDownloads() const;
  // The session has no log file: logging is switched off and cannot be switched on.
  void DisableLogging();

  // The run's parts of the settings: the download folder and section expansion.
  void FillRunSettings(RunSettings& settings) const;
  void ApplyPreferences(const StoredPreferences& preferences);
  void StorePreferences(StoredPreferences& preferences) const;
  void ApplyJob(const ConfigurationValues& job);
  void StoreJob(ConfigurationValues& job) const;
  void Reset();

  // While a run reads and writes rows by position, the rows keep still.
  void SetRowsLocked(bool locked) { rowsLocked = locked; }
  void SetBusy(bool busy);
  void UpdateMenuStates();

  // What a run shows.
  void SetRunLabel(RunLabel label, const QString& text);
  // The status line as it reads now ("Done, 1 failed", say).
  QString StatusText() const;
  void ShowTransferBegin(std::int64_t total);
  void ShowTransferProgress(std::int64_t bytesSoFar, std::int64_t total);
  // The bytes that really arrived: a cut transfer does not show as whole.
  void ShowTransferEnd(std::int64_t received, std::int64_t total);
  // Several files at once: the bar and percentage count the files finished
  // of those queued (a total the bytes cannot give until every file has
  // begun); the byte label, the bytes of what the files begun so far announced.
  void ShowRunProgress(const RunProgress& progress);
  void SetSkipEnabled(bool enabled);

 signals:
  void rowEditRequested(int row);
  void clearLogRequested();
  void skipRequested();

 private:
  void BrowseForDownloadDir();
  void EditSelectedRow();
  void DeleteSelectedRows();
  void DeleteAllRows();

  QLineEdit* downloadDirEdit = nullptr;
  QPushButton* browseButton = nullptr;
  QCheckBox* expandSectionsBox = nullptr;
  QTreeWidget* urlList = nullptr;
  std::unique_ptr<MainList> rows;
  QAction* editRowAction = nullptr;
  QAction* deleteSelectedAction = nullptr;
  QAction* deleteAllAction = nullptr;
  QProgressBar* progressBar = nullptr;
  QLabel* percentLabel = nullptr;
  QLabel* statusLabel = nullptr;
  QLabel* bytesLabel = nullptr;
  QLabel* countLabel = nullptr;
  QLabel* duplicatesLabel = nullptr;
  QCheckBox* logDownloadsBox = nullptr;
  QPushButton* clearLogButton = nullptr;
  QPushButton* skipButton = nullptr;
  bool rowsLocked = false;
};
