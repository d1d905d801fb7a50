// The main window: owner of every setting control, the main download list,
// the run state shared by the download modes, and the window's commands.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/MainList.h"
#include "engine/ActivityLog.h"
#include "engine/DownloadJob.h"
#include "engine/HttpClient.h"

// Forward declarations are enough here because the header holds only pointers to these widgets;
// each source file includes the Qt headers it uses.
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QWidget;

struct AppDialogs;

// The window is also the HTTP client's observer and the download run's observer, and IdHTTP1 is
// built with *this. A run executes nested inside the window's event handling, so closeEvent only
// sets StopRequested and CloseWhenIdle while Busy or Run.Running is set. SetBusy(false) then
// disconnects the client and calls CloseIfAsked.
class TForm1 : public QMainWindow, public HttpObserver, public DownloadObserver {
  Q_OBJECT

 public:
  // Builds the menu, tool bar, pages and status bar before any Connect step, because those steps
  // dereference the widget pointers the builders fill. It then fixes the size, runs FormCreate and
  // hooks UpdateMenuStates to the event dispatcher's aboutToBlock.
  TForm1();
  // Runs FormDestroy, which closes the log and saves the user agents, then the preferences, and
  // lets no exception escape.
  ~TForm1() override;

  // The dialogs are created after the main window; the process entry hands them over.
  void AttachDialogs(AppDialogs* dialogs) { Dialogs = dialogs; }

  // Locks (true) or unlocks (false) the window's commands for a download run
  // or a link verification.
  void SetBusy(bool busy) override;
  // Reflects only the last SetBusy call; a run in progress is tracked separately by Run.Running.
  bool IsBusy() const { return Busy; }

  // The idle update of the context-menu items.
  void UpdateMenuStates();

  // The desktop session ends: close the window normally so the destruction step runs.
  void WMEndSession();

  // Dereferences Rows, so Rows must already have been made when this is called.
  MainList& DownloadList() { return *Rows; }

  // ---- Run state shared by the download modes ----
  RunState Run;
  std::int64_t WorkTotal = 0;  // 64 bits: files above 2 and 4 GiB show right
  QString LastDroppedUrl;
  std::string LogFileName;
  // Opened by StartLog during FormCreate and closed in FormDestroy.
  ActivityLog LogFile;

  // The window's one HTTP client, shared by the download modes and the tools.
  std::unique_ptr<HttpClient> IdHTTP1;

  // ---- Tool bar ----
  QToolBar* ToolBar1 = nullptr;
  // SetBusy locks every one of these except ToolButton6, the Stop button, so a run can still be
  // stopped from the tool bar.
  QToolButton *ToolButton1 = nullptr, *ToolButton2 = nullptr, *ToolButton3 = nullptr,
              *ToolButton10 = nullptr, *ToolButton4 = nullptr, *ToolButton14 = nullptr,
              *ToolButton11 = nullptr, *ToolButton5 = nullptr, *ToolButton6 = nullptr,
              *ToolButton7 = nullptr, *ToolButton8 = nullptr, *ToolButton9 = nullptr;

  // ---- Main menu ----
  QMenu *File1 = nullptr, *List1 = nullptr, *Download1 = nullptr, *Connection1 = nullptr,
        *Help1 = nullptr;
  // SetBusy locks the File1, List1, Help1 and Download1 menus together with all their items;
  // Connection1 is not in that lock.
  QAction *New1 = nullptr, *Open1 = nullptr, *SaveAs1 = nullptr, *Exit1 = nullptr,
          *AddURLStoList1 = nullptr, *extractURLsfromwebpage1 = nullptr,
          *DownloadListedFiles1 = nullptr, *DownloadEmbeddedImagesinwebpages1 = nullptr,
          *DownloadHyperlinkedfilesinURLs1 = nullptr, *StopDownloading1 = nullptr,
          *SkipCurrentFile1 = nullptr, *QuarrowHelp1 = nullptr, *AboutQuarrow1 = nullptr;

  // ---- Page control and status bar ----
  QTabWidget* PageControl1 = nullptr;
  // SetBusy locks the contents of TabSheet2 to TabSheet4 only; TabSheet1 and TabSheet5 stay usable
  // during a run.
  QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr, *TabSheet4 = nullptr,
          *TabSheet5 = nullptr;
  // StatusPanel1 shows the aborting message when Stop is pressed while the client is connected.
  QLabel *StatusPanel0 = nullptr, *StatusPanel1 = nullptr;

  // ---- Main tab ----
  QLineEdit* Edit2 = nullptr;
  // Opens the folder dialog on Edit2's text; a cancelled dialog leaves Edit2 unchanged.
  QPushButton* Button3 = nullptr;
  QCheckBox* cbDoSections = nullptr;
  // The main download list. Its rows are read and written by position during a run, so deleting
  // and editing them is disabled while Run.Running is set.
  QTreeWidget* ListView1 = nullptr;
  QMenu* PopupMenu2 = nullptr;
  // Edit6 is enabled only with no run and exactly one selected row. A double-click on the list
  // reaches it only under that same one-row condition.
  QAction *Edit6 = nullptr, *DeleteSelected2 = nullptr, *DeleteAll2 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QLabel *Label14 = nullptr, *lblStat = nullptr, *lblBytes = nullptr, *lblCount = nullptr,
         *lblDuplicates = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  // BitBtn1 shares SkipCurrentFile1Click with the menu action; skipping only sets
  // Run.SkipRequested.
  QPushButton *btnclearLog = nullptr, *BitBtn1 = nullptr;

  // ---- App Settings tab ----
  QGroupBox* rgFileAlreadyExists = nullptr;
  // The three choices of rgFileAlreadyExists, whose item index is saved. Loading turns any index
  // outside 0 to 2 into 0.
  QRadioButton* FileExistsOptions[3] = {};
  QLineEdit* Edit5 = nullptr;
  QLabel *Label24 = nullptr, *Label25 = nullptr;
  QCheckBox *CheckBox3 = nullptr, *CheckBox4 = nullptr;
  QPushButton *Button2 = nullptr, *Button5 = nullptr;
  // Cleared at the start of each configuration load. PopupMenu3 is its context menu, and
  // SelectAll1 is enabled only while it has items.
  QListWidget* ListBox4 = nullptr;
  QMenu* PopupMenu3 = nullptr;
  QAction *SelectAll1 = nullptr, *DeleteSelected3 = nullptr;
  QSpinBox* seMaxExpand = nullptr;
  // Enabled only once a password is set. When checked, Save writes an encrypted .hfe file instead
  // of a plain .hfs one.
  QCheckBox* cbEncrypt = nullptr;
  QLabel* Label34 = nullptr;
  // Saved as cipher index 0, 1 or 2, with RadioButton9 taking every case where neither of the
  // first two is checked.
  QRadioButton *RadioButton7 = nullptr, *RadioButton8 = nullptr, *RadioButton9 = nullptr;
  // Kept opposite to each other: the initial button only while no password is stored, the change
  // button only once one is.
  QPushButton *btnSetInitialPassword = nullptr, *btnSetNewPassword = nullptr;
  QWidget* Panel7 = nullptr;
  QPushButton *btnCreateManifest = nullptr, *btnDeleteManifest = nullptr;
  QWidget* Panel10 = nullptr;
  QPushButton *BitBtn2 = nullptr, *Button4 = nullptr;
  QLabel *Label36 = nullptr, *Label37 = nullptr;

  // ---- Connection Settings tab ----
  QWidget* Panel3 = nullptr;
  // Saved as referer type 0, 1 or 2. When Blank or AutoSpoof is checked at first show, Label2 and
  // edtConstRef are disabled.
  QRadioButton *rbBlank = nullptr, *rbAutoSpoof = nullptr, *rbConstantRef = nullptr;
  QLabel* Label2 = nullptr;
  QLineEdit* edtConstRef = nullptr;
  QLabel* Label11 = nullptr;
  // Its current text is saved as the user agent, and loading puts the value back as edit text, so
  // the value need not be in the list.
  QComboBox* cmbUserAgent = nullptr;
  QPushButton *BitBtn3 = nullptr, *BitBtn4 = nullptr;
  QCheckBox* cbThrottle = nullptr;
  QLabel *Label12 = nullptr, *Label15 = nullptr;
  QSpinBox* seThrottleSpeed = nullptr;
  QCheckBox *cbCookies = nullptr, *cbSaveCookies = nullptr, *cbEncryptCookies = nullptr;
  QCheckBox* cbAllowRedirects = nullptr;
  QLabel* Label28 = nullptr;
  QSpinBox* seRedirMax = nullptr;
  // At first show the click handler of whichever is checked runs; when neither is checked, the 1.0
  // handler runs.
  QRadioButton *rbHttpProto10 = nullptr, *rbHttpProto11 = nullptr;
  QSpinBox* seTimeOut = nullptr;
  // Slider positions index the buffer sizes. A loaded size that matches none of them moves the
  // receive slider to 5 and the send slider to 2.
  QSlider *tbBufferRx = nullptr, *tbBufferSend = nullptr;
  // Save reads the buffer sizes from these labels' text, not from the sliders, so each label must
  // hold the size its slider's position stands for.
  QLabel *Label1 = nullptr, *Label26 = nullptr;
  QWidget* Panel4 = nullptr;
  QCheckBox* cbUseProxy = nullptr;
  QLabel *Label31 = nullptr, *Label20 = nullptr;
  QLineEdit *edtProxyServer = nullptr, *edtProxyPort = nullptr;
  QPushButton* btnDetectProxy = nullptr;
  QWidget* Panel2 = nullptr;
  // The cookie list: column 0 holds the field and column 1 the value, saved and loaded in row
  // order.
  QTreeWidget* ListView2 = nullptr;
  QLineEdit *Edit7 = nullptr, *edtCookieField = nullptr, *edtCookieValue = nullptr;
  QPushButton *Button6 = nullptr, *Button1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction *DeleteSelected1 = nullptr, *DeleteAll1 = nullptr;

  // ---- HTTP Header Inspector tab ----
  QLineEdit* edtHeadURL = nullptr;
  QPushButton *btnDoHead = nullptr, *Button7 = nullptr;
  QLineEdit *edtKeepAlive = nullptr, *edtCode = nullptr, *edtHasContentLength = nullptr,
            *edtContentLength = nullptr, *edtResponseVersion = nullptr, *edtLocation = nullptr,
            *edtProxyConn = nullptr, *edtServerSoftware = nullptr, *edtCacheControl = nullptr,
            *edtConnection = nullptr, *edtRangeStart = nullptr, *edtRangeEnd = nullptr,
            *edtContentType = nullptr, *edtContentVersion = nullptr, *edtContentEnc = nullptr,
            *edtContentLang = nullptr, *edtPragma = nullptr, *edtDate = nullptr,
            *edtDateRead = nullptr, *edtExpires = nullptr, *edtExpiresRead = nullptr,
            *edtLastMod = nullptr, *edtLastModRead = nullptr;
  QPlainTextEdit *mmoRawHeaders = nullptr, *mmoResponseStatus = nullptr;

  // ---- Misc tab ----
  QGroupBox* GroupBox1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QPushButton *Button8 = nullptr, *Button9 = nullptr;
  // The link-verification list. Its delete commands are wired directly to the list, and
  // btnStartVerifyLinks is locked by SetBusy.
  QTreeWidget* ListView3 = nullptr;
  QMenu* mnuVerifyList = nullptr;
  QAction *DeleteSelected4 = nullptr, *DeleteAll3 = nullptr;
  QPushButton *btnStartVerifyLinks = nullptr, *btnStopVerifyLinks = nullptr,
              *btnAddVerifyList = nullptr, *btnFromMain = nullptr, *btnToMain = nullptr;

  // ---- Commands ----
  void Exit1Click();
  void Button3Click();
  void Edit6Click();
  void DeleteSelected2Click();
  void DeleteAll2Click();
  void ListView1DblClick();
  void StopDownloading1Click();
  void SkipCurrentFile1Click();
  // These three start the download modes. Each is reached from its tool button and from its
  // matching menu action.
  void ToolButton14Click();
  void ToolButton11Click();
  void ToolButton5Click();

  // ---- What a download run asks of the window ----
  int RowCount() override;
  std::string RowCaption(int row) override;
  std::string RowItems(int row) override;
  void SetRowItems(int row, const std::string& value) override;
  void SetRowImage(int row, int image) override;
  void DeleteRow(int row) override;
  RunSettings CurrentSettings() override;
  void ShowMainTab() override;
  void ShowError(const std::string& caption, const std::string& text) override;
  FileExistsAnswer FileExistsPrompt(const std::string& path) override;
  void SetLabel(RunLabel label, const std::string& text) override;
  void SetStatusPanel(int panel, const std::string& text) override;
  void SetSkipEnabled(bool enabled) override;
  // Forwards to Pump, so a run's ProcessMessages and the client's pumping take the same path.
  void ProcessMessages() override { Pump(); }

  // ---- Settings ----
  void LoadPreferences();
  void SavePreferences();
  void New1Click();
  void Button2Click();
  void Button5Click();
  void SelectAll1Click();
  void DeleteSelected3Click();
  void CheckBox3Click();
  void cbEncryptClick();
  void rbBlankClick();
  void rbAutoSpoofClick();
  void rbConstantRefClick();
  void cmbUserAgentChange();
  void cbThrottleClick();
  void cbCookiesClick();
  void cbAllowRedirectsClick();
  void rbHttpProto10Click();
  void rbHttpProto11Click();
  void tbBufferRxChange();
  void tbBufferSendChange();
  void cbUseProxyClick();
  bool PasswordIsSet() const;

  // ---- Configuration files and the password ----
  void SaveConfiguration(const std::string& fileName);
  void LoadConfiguration(const std::string& fileName);
  void ToolButton2Click();
  void ToolButton3Click();
  // Returns false whenever no password is set. Otherwise it compares the stored verifier with one
  // made from the given text, so the password itself is never read back.
  bool IsStoredPassword(const std::string& password) const;
  void btnSetInitialPasswordClick();
  void btnSetNewPasswordClick();

  // ---- Connection settings ----
  void ApplyConnectionSettings() override;
  void BitBtn3Click();
  void BitBtn4Click();
  void Button6Click();
  QStringList UserAgentChoices() const;
  void LoadUserAgents();
  bool SaveUserAgents();

  // ---- Activity log and progress ----
  void AddLogLine(const std::string& text) override;
  void btnclearLogClick();

  // The HTTP client's events and questions.
  void OnStatus(const std::string& text) override;
  void OnConnected() override;
  void OnDisconnected() override;
  void OnWorkBegin(std::int64_t total) override;
  void OnWork(std::int64_t bytesSoFar) override;
  void OnWorkEnd() override;
  bool OnAuthorization(const AuthRequest& request, std::string& user, std::string& password) override;
  void Pump() override;

  // The item index of rgFileAlreadyExists; -1 when no option is selected.
  int FileExistsAction() const;
  // Selects the radio button with that index.
  void SetFileExistsAction(int index);
  std::vector<std::string> FileTypes() const;
  void SetFileTypes(const std::vector<std::string>& types);

  // The folder dialog; returns the chosen folder or `initial` when cancelled.
  virtual QString BrowseForFolder(const QString& title, const QString& initial);

 protected:
  void showEvent(QShowEvent* event) override;
  // Ignores the close while a run or busy lock is active and asks the run to stop instead.
  // CloseIfAsked closes the window once SetBusy(false) runs.
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  void FormDestroy();

  void BuildToolBar();
  void BuildMenu();
  void BuildStatusBar();
  void BuildPages();
  QWidget* BuildMainTab();
  QWidget* BuildAppSettingsTab();
  QWidget* BuildConnectionTab();
  QWidget* BuildHeaderInspectorTab();
  QWidget* BuildMiscTab();
  void ConnectCommands();
  // Takes the DownloadJob member function to run as the download mode chosen by ToolButton14Click,
  // ToolButton11Click or ToolButton5Click.
  void RunJob(void (DownloadJob::*mode)());
  // Called at the end of SetBusy(false), once the client has been disconnected.
  void CloseIfAsked();
  void ConnectSettingsHandlers();
  void ConnectConnectionHandlers();
  void ConnectConfigurationHandlers();
  // Overwrites the stored verifier, so setting a new password replaces the old one outright.
  void StorePasswordVerifier(const std::string& password);
  void StartLog();
  void SetStopAndSkipEnabled(bool enabled);
  // The file the password key is opened in, both for checking and for storing the verifier.
  std::string StoreFile() const;
  void CentreOnScreen();

  // Null until AttachDialogs is called. Edit6Click tests it, but the configuration and password
  // commands use it directly, so the dialogs must be attached before those commands run.
  AppDialogs* Dialogs = nullptr;
  // The main list behind ListView1. Rows are addressed by index through it.
  std::unique_ptr<MainList> Rows;
  // Set only by SetBusy. It blocks a close just as Run.Running does.
  bool Busy = false;
  // Makes the centring and FormShow run on the first showEvent only; later shows just pass
  // through.
  bool Shown = false;
  // Set by closeEvent and read by CloseIfAsked when SetBusy(false) unlocks the window.
  bool CloseWhenIdle = false;  // the window was closed during a run
};
