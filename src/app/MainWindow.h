// The main window: the frame that holds the menu, the tool bar, the five
// tabs and the status bar, locks them for a run, and wires each command to
// the tab, dialog or engine call that carries it out.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <string>

#include "app/RunFrame.h"
#include "engine/ActivityLog.h"
#include "engine/DownloadJob.h"
#include "engine/HttpClient.h"
#include "text/WebUrls.h"

class ActivityLogViewer;
class AppSettingsTab;
class ConfigurationCommands;
class ConnectionTab;
class ResponseHeadersTab;
class MainTab;
class MiscTab;
class PasswordCommands;
class QAction;
class QLabel;
class QMenu;

class QShortcut;
class QTabWidget;
class QToolButton;
class RunView;
struct AppDialogs;
struct ConfigurationValues;

class MainWindow final : public QMainWindow, public RunFrame {
  Q_OBJECT

 public:
  MainWindow();
  ~MainWindow() override;

  // The dialogs are created after the main window; the process entry hands them over.
  void AttachDialogs(AppDialogs* dialogs);
  AppDialogs* Dialogs() const override { return dialogs; }
  QWidget* DialogParent() override { return this; }

  // The tabs.
  MainTab& Main() override { return *mainTab; }
  AppSettingsTab& AppSettings() { return *appSettingsTab; }
  ConnectionTab& Connection() { return *connectionTab; }

  // The window's one HTTP client, shared by the download modes and the tools,
  // and the engine's view of the window.
  HttpClient& Client() override { return *client; }
  RunView& Run() { return *runView; }
  RunState& RunFlags();
  const PasswordCommands& Password() const { return *passwordCommands; }

  // Locks (true) or unlocks (false) the window's commands for a download run
  // or a link verification.
  void SetBusy(bool busy) override;
  bool IsBusy() const { return busy; }
  // The idle update of the lists' context-menu items.
  void UpdateMenuStates();
  // The desktop session ends: close the window normally so that preferences are saved.
  void EndSession();

  // What a run needs of the frame.
  RunSettings CurrentRunSettings() const override;
  void ApplyConnectionSettings() override;
  // http:// only, or https:// too, as the Connection Settings tab says now.
  WebUrls::Schemes AcceptedSchemes() const;
  void ShowMainTab() override;
  void SetStatusPanel(int panel, const QString& text) override;
  // The rate of the transfer (or run) under way and the time it has left; empty when none.
  void SetTransferRate(const QString& text) override;
  void SetStopAndSkipEnabled(bool enabled) override;
  void SetSkipEnabled(bool enabled) override;

  // A "quarw://" link given as the first argument becomes a row of the main list.
  void HandleCommandLine(const QStringList& arguments);
  // A link a later start of the program handed over: added as a row (after
  // the run, during one), and the window comes to the front.
  void TakeLink(const QString& link);

  // The session's activity log.
  const std::string& LogFileName() const { return logFileName; }
  void AddLogLine(const std::string& text) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenu();
  void BuildToolBar();
  void BuildPages();
  void BuildStatusBar();
  void ConnectCommands();
  void CentreOnScreen();
  void FirstShow();

  void StartLog();
  void LoadPreferences();
  bool SavePreferences();
  ConfigurationValues CurrentJob() const;
  void ApplyJob(const ConfigurationValues& job);

  // Commands.
  void DownloadListedFiles();
  void DownloadEmbeddedImages();
  void DownloadHyperlinkedFiles();
  void StopDownloading();
  void SkipCurrentFile();
  void ResetSettings();
  void OpenConfiguration();
  void SaveConfiguration();
  void SetInitialPassword();
  void ChangePassword();
  void EditRow(int row);
  void ClearLog();
  void AddUrlList();
  void ExtractLinks();
  void PasteUrls();
  void AppendToMainList(const QStringList& urls);
  void VerifyLinks();
  void ShowVerifyListDialog();
  void InspectHeaders(const std::string& url);
  void DetectSystemProxy();
  void ShowAbout();
  void ShowActivityLog();
  void OpenHelp();
  void RegisterLinkHandler();
  void UnregisterLinkHandler();

  void RunJob(void (DownloadJob::*mode)());
  void CloseIfAsked();

  AppDialogs* dialogs = nullptr;
  std::unique_ptr<RunView> runView;
  std::unique_ptr<HttpClient> client;
  std::unique_ptr<PasswordCommands> passwordCommands;
  std::unique_ptr<ConfigurationCommands> configurationCommands;
  ActivityLogViewer* activityLogViewer = nullptr;  // made when first asked for
  QStringList linksWaiting;  // handed over during a run
  void AddLinksWaiting();
  ActivityLog log;
  std::string logFileName;

  // Menus and the commands a run locks or unlocks.
  QMenu *fileMenu = nullptr, *editMenu = nullptr, *listMenu = nullptr, *downloadMenu = nullptr, *connectionMenu = nullptr,
        *helpMenu = nullptr;
  QAction *newAction = nullptr, *openAction = nullptr, *saveAsAction = nullptr, *exitAction = nullptr,
          *downloadListedAction = nullptr, *downloadImagesAction = nullptr, *downloadLinkedAction = nullptr,
          *stopAction = nullptr, *skipAction = nullptr, *addListAction = nullptr, *extractLinksAction = nullptr,
          *pasteUrlsAction = nullptr, *helpAction = nullptr, *aboutAction = nullptr,
          *activityLogAction = nullptr;
  QToolButton *resetButton = nullptr, *openButton = nullptr, *saveButton = nullptr, *addListButton = nullptr,
              *extractLinksButton = nullptr, *downloadListedButton = nullptr, *downloadImagesButton = nullptr,
              *downloadLinkedButton = nullptr, *stopButton = nullptr, *helpButton = nullptr, *aboutButton = nullptr,
              *quitButton = nullptr;

  QTabWidget* pages = nullptr;
  MainTab* mainTab = nullptr;
  AppSettingsTab* appSettingsTab = nullptr;
  ConnectionTab* connectionTab = nullptr;
  ResponseHeadersTab* responseHeadersTab = nullptr;
  MiscTab* miscTab = nullptr;
  QLabel* statusPanels[2] = {};
  QLabel* transferRatePanel = nullptr;
  // Ctrl+S stops a run; while none runs the key belongs to "Save As...".
  QShortcut* stopKey = nullptr;

  // Drops: the text of the last drop that brought text, and of the last one added.
  std::string droppedText;
  std::string lastDroppedUrl;
  void TextDropped();
  void ShortcutsDropped(const std::vector<std::string>& paths);

  bool busy = false;
  bool shown = false;
  bool closeWhenIdle = false;  // the window was closed during a run
};
