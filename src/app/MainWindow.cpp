/*
 * Builds the main window's frame (menus, a tool bar, five tab pages, a status bar), wires each
 * command to a member here and carries it out. Download runs and link checks share one client and
 * run to their end inside the handler that starts them, so the busy and Running flags guard the
 * entry points, the rows are locked during a run, and a close or an incoming link that arrives
 * meanwhile waits until the run unwinds. Commands that need a dialog return early until
 * AttachDialogs supplies the dialogs. Preferences load into the tabs at construction and are saved
 * in the destructor.
 */
#include "app/MainWindow.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QUrl>
#include <QMimeData>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <cstdio>
#include <ctime>

#include "app/ActivityLogViewer.h"
#include "app/AppDialogs.h"
#include "app/AppSettingsTab.h"
#include "app/ConfigurationCommands.h"
#include "app/ConnectionTab.h"
#include "ui/DesktopLinks.h"
#include "app/ResponseHeadersTab.h"
#include "ui/Icons.h"
#include "app/MainTab.h"
#include "ui/MessageBoxes.h"
#include "app/MiscTab.h"
#include "app/PasswordCommands.h"
#include "app/RunView.h"
#include "ui/Text.h"
#include "ui/Widgets.h"
#include "desktop/Drops.h"
#include "desktop/LinkHandler.h"
#include "desktop/Notifications.h"
#include "desktop/SystemProxy.h"
#include "engine/HeaderReport.h"
#include "text/UrlFunctions.h"
#include "tools/LinkVerifier.h"
#include "tools/UrlListReading.h"
#include "settings/ConfigurationFile.h"
#include "settings/ProgramPaths.h"
#include "settings/StoredPreferences.h"
#include "settings/UserStore.h"

using Widgets::Named;

namespace {

// Builds one flat 42 x 41 button with a 32-pixel tool icon and a tooltip, appends it to the bar
// and returns it for wiring and enabling.
QToolButton* ToolButton(QToolBar* bar, const char* name, const char* hint, Icons::Tool picture) {
  auto* button = Named(new QToolButton(bar), name);
  button->setToolTip(QString::fromLatin1(hint));
  button->setIcon(Icons::ToolIcon(picture));
  button->setIconSize(QSize(32, 32));
  button->setFixedSize(42, 41);
  button->setAutoRaise(true);  // flat
  // The tool bar repeats the menus' commands: Tab walks the form, not the bar.
  button->setFocusPolicy(Qt::NoFocus);
  bar->addWidget(button);
  return button;
}

// Four seconds, set on the client as its read timeout for the link checks.
constexpr int kVerifyTimeOutMs = 4000;

// The first character of a date or time format that is no field letter: the
// locale's separator, or the fallback.
char LocaleSeparator(const QString& format, char fallback) {
  // Example: "dd.MM.yyyy" gives '.' and "h:mm:ss AP" gives ':'; a format made only of letters and
  // spaces, or whose only separators are non-ASCII, gives the fallback.
  for (const QChar c : format)
    if (!c.isLetter() && !c.isSpace() && c.unicode() < 128) return static_cast<char>(c.unicode());
  return fallback;
}

// Creates a named menu item; the default empty key sequence leaves it without a shortcut.
QAction* MenuItem(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut = {}) {
  auto* action = Named(menu->addAction(QString::fromLatin1(caption)), name);
  action->setShortcut(shortcut);
  return action;
}

}  // namespace

// client is constructed over *runView. Members initialise in their declaration order, not in this
// list's order, so runView must be declared before client.
MainWindow::MainWindow()
    : runView(std::make_unique<RunView>(*this)),
      client(std::make_unique<HttpClient>(*runView)),
      passwordCommands(std::make_unique<PasswordCommands>(this, UserStore::DefaultStoreFile())) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Quarrow 1.0 (Beta)"));
  // Closing hides the window; Qt does not delete it on close.
  setAttribute(Qt::WA_DeleteOnClose, false);

  BuildMenu();
  BuildToolBar();
  BuildPages();
  BuildStatusBar();
  // Last of the builders, because it connects to the actions, buttons and tabs the three calls
  // before it create.
  ConnectCommands();
  // It opens at the form's 646 x 441 below the menu bar where the font
  // allows, larger where it does not, and can be resized and maximised:
  // the list and the log take the room.
  setMinimumSize(minimumSizeHint());
  resize(QSize(646, 441 + menuBar()->sizeHint().height()).expandedTo(minimumSizeHint()));

  setAcceptDrops(true);
  // Comes after BuildPages because a log file that cannot be created switches logging off on the
  // Main tab; the stored preferences are applied after that.
  StartLog();
  LoadPreferences();

  // aboutToBlock fires each time the event loop is about to wait, so the command states follow the
  // selection and the run flags without a signal from each widget.
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
          &MainWindow::UpdateMenuStates);
}

MainWindow::~MainWindow() {
  runView->State() = RunState{};
  log.Close();
  // Each save at exit stands on its own, and nothing may escape from them.
  const auto report = [](const char* what) {
    std::fprintf(stderr, "quarrow: %s could not be saved.\n", what);
  };
  try {
    if (!connectionTab->SaveUserAgents()) report("the user-agent list (useragents.txt)");
  } catch (...) {
    report("the user-agent list (useragents.txt)");
  }
  try {
    if (!SavePreferences()) report("the preferences");
  } catch (...) {
    report("the preferences");
  }
}

// Until this runs, dialogs is null and configurationCommands absent, and the commands that need
// them return early. Only a pointer is kept, so appDialogs must stay alive while the window can
// still take commands.
void MainWindow::AttachDialogs(AppDialogs* appDialogs) {
  dialogs = appDialogs;
  configurationCommands =
      std::make_unique<ConfigurationCommands>(this, *dialogs->enterPassword, *passwordCommands);
}

RunState& MainWindow::RunFlags() { return runView->State(); }

// ---- The frame ----

void MainWindow::BuildMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));

  fileMenu = Named(bar->addMenu(QStringLiteral("File")), "File1");
  newAction = MenuItem(fileMenu, "New1", "New", QKeySequence(Qt::CTRL | Qt::Key_N));
  openAction = MenuItem(fileMenu, "Open1", "Open...", QKeySequence(Qt::CTRL | Qt::Key_O));
  saveAsAction = MenuItem(fileMenu, "SaveAs1", "Save As...", QKeySequence(Qt::CTRL | Qt::Key_S));
  fileMenu->addSeparator();
  exitAction = MenuItem(fileMenu, "Exit1", "Exit", QKeySequence(Qt::ALT | Qt::Key_F4));

  // Ctrl+V pastes a list of URLs into the main list; a focused text box keeps the key for itself.
  editMenu = Named(bar->addMenu(QStringLiteral("Edit")), "Edit1");
  pasteUrlsAction = MenuItem(editMenu, "PasteURLs1", "&Paste URLs", QKeySequence(Qt::CTRL | Qt::Key_V));

  listMenu = Named(bar->addMenu(QStringLiteral("List")), "List1");
  addListAction = MenuItem(listMenu, "AddURLStoList1", "Add &URLS to List...", QKeySequence(Qt::CTRL | Qt::Key_U));
  extractLinksAction = MenuItem(listMenu, "extractURLsfromwebpage1", "&Extract Links from webpage...",
                                QKeySequence(Qt::CTRL | Qt::Key_T));

  downloadMenu = Named(bar->addMenu(QStringLiteral("Download")), "Download1");
  downloadListedAction =
      MenuItem(downloadMenu, "DownloadListedFiles1", "Download &Listed Files", QKeySequence(Qt::CTRL | Qt::Key_L));
  downloadImagesAction = MenuItem(downloadMenu, "DownloadEmbeddedImagesinwebpages1",
                                  "Download &Embedded Images in webpages", QKeySequence(Qt::CTRL | Qt::Key_E));
  downloadLinkedAction = MenuItem(downloadMenu, "DownloadHyperlinkedfilesinURLs1",
                                  "Download &Hyperlinked files in webpages", QKeySequence(Qt::CTRL | Qt::Key_H));

  connectionMenu = Named(bar->addMenu(QStringLiteral("Connection")), "Connection1");
  // The menu shows the stop key; the key itself is a shortcut of its own that
  // a run takes over from "Save As..." (two live bindings would fire neither).
  stopAction = Named(connectionMenu->addAction(QStringLiteral("&Stop Downloading\tCtrl+S")), "StopDownloading1");
  skipAction = MenuItem(connectionMenu, "SkipCurrentFile1", "S&kip Current File", QKeySequence(Qt::CTRL | Qt::Key_K));
  // Stop and Skip stay off until SetStopAndSkipEnabled or SetSkipEnabled turns them on.
  stopAction->setEnabled(false);
  skipAction->setEnabled(false);
  // Here, not under Help: this menu stays open during a run, while the log is being written.
  connectionMenu->addSeparator();
  activityLogAction = MenuItem(connectionMenu, "ShowActivityLog1", "Show Activity &Log");
  // A window-wide Ctrl+S that RunJob enables only while it has taken the same key off Save As, so
  // during a run the key stops the run instead of saving.
  stopKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
  stopKey->setEnabled(false);

  helpMenu = Named(bar->addMenu(QStringLiteral("&Help")), "Help1");
  helpAction = MenuItem(helpMenu, "QuarrowHelp1", "Quarrow &Help...", QKeySequence(Qt::Key_F1));
  helpMenu->setDefaultAction(helpAction);
  helpMenu->addSeparator();
  aboutAction = MenuItem(helpMenu, "AboutQuarrow1", "&About Quarrow...");
}

void MainWindow::BuildToolBar() {
  auto* bar = Named(new QToolBar(this), "ToolBar1");
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setIconSize(QSize(32, 32));
  // No right-click menu on the bar, so the bar cannot be hidden from there.
  bar->setContextMenuPolicy(Qt::PreventContextMenu);
  bar->layout()->setSpacing(0);
  bar->layout()->setContentsMargins(2, 1, 2, 1);
  addToolBar(Qt::TopToolBarArea, bar);

  using Icons::Tool;
  resetButton = ToolButton(bar, "ToolButton1", "Reset All Fields", Tool::Reset);
  openButton = ToolButton(bar, "ToolButton2", "Open Configuration", Tool::Open);
  saveButton = ToolButton(bar, "ToolButton3", "Save Configuration", Tool::Save);
  addListButton = ToolButton(bar, "ToolButton10", "Add List of URLs", Tool::AddList);
  extractLinksButton = ToolButton(bar, "ToolButton4", "Extract Hyperlinks From File", Tool::ExtractLinks);
  bar->addSeparator();
  downloadListedButton = ToolButton(bar, "ToolButton14", "Just download listed files", Tool::DownloadListed);
  downloadImagesButton =
      ToolButton(bar, "ToolButton11", "Download embedded images in listed pages", Tool::DownloadImages);
  downloadLinkedButton = ToolButton(bar, "ToolButton5", "Download hyperlinked files in url", Tool::DownloadLinked);
  stopButton = ToolButton(bar, "ToolButton6", "Stop Downloading", Tool::Stop);
  stopButton->setEnabled(false);
  bar->addSeparator();
  helpButton = ToolButton(bar, "ToolButton7", "Help", Tool::Help);
  aboutButton = ToolButton(bar, "ToolButton8", "About Quarrow", Tool::About);
  quitButton = ToolButton(bar, "ToolButton9", "Quit Quarrow", Tool::Quit);
}

void MainWindow::BuildPages() {
  pages = Named(new QTabWidget(this), "PageControl1");
  pages->setDocumentMode(false);
  // The tabs are created without a parent; addTab below reparents each one into the tab widget,
  // which then owns it.
  mainTab = new MainTab;
  appSettingsTab = new AppSettingsTab;
  connectionTab = new ConnectionTab(client->Settings());
  responseHeadersTab = new ResponseHeadersTab;
  miscTab = new MiscTab;
  using Icons::Tab;
  pages->addTab(mainTab, Icons::TabIcon(Tab::Main), QStringLiteral("  Main   "));
  pages->addTab(appSettingsTab, Icons::TabIcon(Tab::AppSettings), QStringLiteral("App Settings  "));
  pages->addTab(connectionTab, Icons::TabIcon(Tab::Connection), QStringLiteral("Connection Settings"));
  pages->addTab(responseHeadersTab, Icons::TabIcon(Tab::HeaderInspector), QStringLiteral("HTTP Header Inspector"));
  pages->addTab(miscTab, Icons::TabIcon(Tab::Misc), QStringLiteral("Misc"));
  pages->setCurrentIndex(0);
  setCentralWidget(pages);
}

void MainWindow::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar1"));
  bar->setSizeGripEnabled(false);
  // Panel 0 takes the spare width (stretch 1 in the loop below); panel 1 and the rate panel keep
  // their minimum widths.
  statusPanels[0] = Named(new QLabel(bar), "StatusPanel0");
  statusPanels[0]->setMinimumWidth(400);
  statusPanels[1] = Named(new QLabel(bar), "StatusPanel1");
  statusPanels[1]->setMinimumWidth(50);
  transferRatePanel = Named(new QLabel(bar), "TransferRatePanel");
  // Wide enough, plus 8 pixels, for the sample "9999 KB/s, 99:59:59 left" in the panel's font, so
  // rate text of that length fits without the panel resizing.
  transferRatePanel->setMinimumWidth(transferRatePanel->fontMetrics().horizontalAdvance(QStringLiteral("9999 KB/s, 99:59:59 left")) + 8);
  for (QLabel* panel : {statusPanels[0], statusPanels[1], transferRatePanel}) {
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    bar->addWidget(panel, panel == statusPanels[0] ? 1 : 0);
  }
}

void MainWindow::ConnectCommands() {
  // Shorthand for connecting a sender's signal to a MainWindow member that takes no arguments.
  const auto on = [this](auto* sender, auto signal, void (MainWindow::*command)()) {
    connect(sender, signal, this, command);
  };
  // Quit and Exit go through close(), so closeEvent decides whether a run must stop first.
  connect(quitButton, &QToolButton::clicked, this, &QWidget::close);
  connect(exitAction, &QAction::triggered, this, &QWidget::close);
  on(resetButton, &QToolButton::clicked, &MainWindow::ResetSettings);
  on(newAction, &QAction::triggered, &MainWindow::ResetSettings);
  on(openButton, &QToolButton::clicked, &MainWindow::OpenConfiguration);
  on(openAction, &QAction::triggered, &MainWindow::OpenConfiguration);
  on(saveButton, &QToolButton::clicked, &MainWindow::SaveConfiguration);
  on(saveAsAction, &QAction::triggered, &MainWindow::SaveConfiguration);
  on(downloadListedButton, &QToolButton::clicked, &MainWindow::DownloadListedFiles);
  on(downloadListedAction, &QAction::triggered, &MainWindow::DownloadListedFiles);
  on(downloadImagesButton, &QToolButton::clicked, &MainWindow::DownloadEmbeddedImages);
  on(downloadImagesAction, &QAction::triggered, &MainWindow::DownloadEmbeddedImages);
  on(downloadLinkedButton, &QToolButton::clicked, &MainWindow::DownloadHyperlinkedFiles);
  on(downloadLinkedAction, &QAction::triggered, &MainWindow::DownloadHyperlinkedFiles);
  on(stopButton, &QToolButton::clicked, &MainWindow::StopDownloading);
  on(stopAction, &QAction::triggered, &MainWindow::StopDownloading);
  on(skipAction, &QAction::triggered, &MainWindow::SkipCurrentFile);
  connect(stopKey, &QShortcut::activated, this, &MainWindow::StopDownloading);
  on(mainTab, &MainTab::skipRequested, &MainWindow::SkipCurrentFile);
  on(mainTab, &MainTab::clearLogRequested, &MainWindow::ClearLog);
  connect(mainTab, &MainTab::rowEditRequested, this, &MainWindow::EditRow);
  on(appSettingsTab, &AppSettingsTab::setInitialPasswordRequested, &MainWindow::SetInitialPassword);
  on(appSettingsTab, &AppSettingsTab::changePasswordRequested, &MainWindow::ChangePassword);
  on(addListButton, &QToolButton::clicked, &MainWindow::AddUrlList);
  on(addListAction, &QAction::triggered, &MainWindow::AddUrlList);
  on(extractLinksButton, &QToolButton::clicked, &MainWindow::ExtractLinks);
  on(extractLinksAction, &QAction::triggered, &MainWindow::ExtractLinks);
  on(pasteUrlsAction, &QAction::triggered, &MainWindow::PasteUrls);
  on(miscTab, &MiscTab::verifyRequested, &MainWindow::VerifyLinks);
  on(miscTab, &MiscTab::stopRequested, &MainWindow::StopDownloading);
  on(miscTab, &MiscTab::listRequested, &MainWindow::ShowVerifyListDialog);
  // Copies every caption of the main list, in row order, into the verify rows.
  connect(miscTab, &MiscTab::fromMainRequested, this, [this] {
    QStringList urls;
    for (int row = 0; row < mainTab->Rows().Count(); ++row) urls << mainTab->Rows().Caption(row);
    miscTab->AppendVerifyRows(urls);
  });
  // URLs sent from the Misc tab are appended to the main list, and the Main tab is brought to the
  // front.
  connect(miscTab, &MiscTab::toMainRequested, this, [this](const QStringList& urls) {
    AppendToMainList(urls);
    ShowMainTab();
  });
  connect(responseHeadersTab, &ResponseHeadersTab::inspectRequested, this, &MainWindow::InspectHeaders);
  // Both tabs limit the URLs they accept to the schemes that the secure-connection switch allows.
  connect(connectionTab, &ConnectionTab::secureConnectionsToggled, this, [this](bool allowed) {
    responseHeadersTab->SetAcceptedSchemes(WebUrls::SchemesFor(allowed));
    miscTab->SetAcceptedSchemes(WebUrls::SchemesFor(allowed));
  });
  on(appSettingsTab, &AppSettingsTab::registerHandlerRequested, &MainWindow::RegisterLinkHandler);
  on(connectionTab, &ConnectionTab::detectProxyRequested, &MainWindow::DetectSystemProxy);
  on(aboutButton, &QToolButton::clicked, &MainWindow::ShowAbout);
  on(aboutAction, &QAction::triggered, &MainWindow::ShowAbout);
  on(activityLogAction, &QAction::triggered, &MainWindow::ShowActivityLog);
  on(helpButton, &QToolButton::clicked, &MainWindow::OpenHelp);
  on(helpAction, &QAction::triggered, &MainWindow::OpenHelp);
  on(appSettingsTab, &AppSettingsTab::unregisterHandlerRequested, &MainWindow::UnregisterLinkHandler);
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // showEvent fires on every show; centring and the first-show setup run only the first time.
  if (shown) return;
  shown = true;
  CentreOnScreen();
  FirstShow();
}

void MainWindow::CentreOnScreen() {
  const QScreen* screen = this->screen();
  if (!screen) return;
  // frameGeometry includes the window decorations, so the whole frame is centred in the screen's
  // available area, which leaves out reserved areas such as task bars.
  QRect frame = frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}

void MainWindow::FirstShow() {
  // Runs once, after the window is first shown and after the constructor has put the stored
  // preferences into the tabs.
  connectionTab->LoadUserAgents();
  appSettingsTab->SetPasswordIsSet(passwordCommands->IsSet());
  appSettingsTab->SyncDependentControls();
  connectionTab->SyncClient();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A run executes nested inside this window's event handling and still uses
  // the window's lists and controls: ask it to stop and close once it has unwound.
  if (busy || RunFlags().Running) {
    RunFlags().StopRequested = true;
    closeWhenIdle = true;
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void MainWindow::EndSession() {
  if (isMinimized()) showNormal();
  close();
  // Whatever happened in between, close again before the session goes.
  close();
}

// The Edit and Connection menus are not disabled, so Paste URLs, Stop, Skip and the log viewer
// stay reachable while busy.
void MainWindow::SetBusy(bool isBusy) {
  busy = isBusy;
  const bool enabled = !isBusy;
  for (QToolButton* button : {resetButton, openButton, saveButton, addListButton, extractLinksButton,
                              downloadListedButton, downloadImagesButton, downloadLinkedButton, helpButton,
                              aboutButton, quitButton})
    button->setEnabled(enabled);
  // A disabled top-level menu also takes its items' keys away.
  for (QMenu* menu : {fileMenu, listMenu, helpMenu, downloadMenu}) {
    menu->menuAction()->setEnabled(enabled);
    for (QAction* item : menu->actions()) item->setEnabled(enabled);
  }
  mainTab->SetBusy(isBusy);
  appSettingsTab->SetBusy(isBusy);
  connectionTab->SetBusy(isBusy);
  responseHeadersTab->SetBusy(isBusy);
  miscTab->SetBusy(isBusy);
  // On leaving the busy state, a connection that is still open is dropped and a close deferred by
  // closeEvent is carried out.
  if (!isBusy) {
    if (client->Connected()) client->Disconnect();
    CloseIfAsked();
  }
}

void MainWindow::UpdateMenuStates() {
  // dialogs is null until AttachDialogs runs.
  if (dialogs) dialogs->extractLinks->UpdateMenuStates();
  mainTab->UpdateMenuStates();
  appSettingsTab->UpdateMenuStates();
  connectionTab->UpdateMenuStates();
  miscTab->UpdateMenuStates();
}

// ---- What a run needs of the frame ----

RunSettings MainWindow::CurrentRunSettings() const {
  // Each tab writes its own fields into one fresh RunSettings.
  RunSettings settings;
  mainTab->FillRunSettings(settings);
  appSettingsTab->FillRunSettings(settings);
  connectionTab->FillRunSettings(settings);
  return settings;
}

void MainWindow::ApplyConnectionSettings() { connectionTab->ApplyConnectionSettings(); }
void MainWindow::ShowMainTab() { pages->setCurrentIndex(0); }
// Any panel number other than 0 writes to panel 1.
void MainWindow::SetStatusPanel(int panel, const QString& text) { statusPanels[panel == 0 ? 0 : 1]->setText(text); }

void MainWindow::SetTransferRate(const QString& text) { transferRatePanel->setText(text); }

// Skip is switched on both the Main tab's button and the menu item, and Stop on the tool button
// and the menu item; the Ctrl+S key is switched by RunJob instead.
void MainWindow::SetStopAndSkipEnabled(bool enabled) {
  SetSkipEnabled(enabled);
  stopButton->setEnabled(enabled);
  stopAction->setEnabled(enabled);
}

void MainWindow::SetSkipEnabled(bool enabled) {
  mainTab->SetSkipEnabled(enabled);
  skipAction->setEnabled(enabled);
}

// ---- Download runs ----

void MainWindow::RunJob(void (DownloadJob::*mode)()) {
  RunState& state = RunFlags();
  if (state.Running) return;
  state.Running = true;
  mainTab->SetRowsLocked(true);
  // Save As gives up Ctrl+S to stopKey for the length of the run; saveKey keeps the old binding so
  // it can be restored afterwards.
  const QKeySequence saveKey = saveAsAction->shortcut();
  saveAsAction->setShortcut({});
  stopKey->setEnabled(true);
  // A fresh job for each run, working on the shared client, view and run state.
  DownloadJob job(*client, *runView, state);
  QElapsedTimer took;
  took.start();
  (job.*mode)();
  // A long run that ends while the user looks elsewhere is told on the desktop.
  if (Notifications::Worthwhile(std::chrono::milliseconds(took.elapsed()), isActiveWindow()))
    Notifications::Send(QStringLiteral("Downloads finished"), mainTab->StatusText());
  stopKey->setEnabled(false);
  saveAsAction->setShortcut(saveKey);
  // Running is cleared and the rows unlocked before the waiting links are added and a deferred
  // close is checked; CloseIfAsked returns early while Running is still set.
  state.Running = false;
  mainTab->SetRowsLocked(false);
  AddLinksWaiting();
  CloseIfAsked();
}

void MainWindow::CloseIfAsked() {
  // Acts only on a request left by closeEvent, and only when the window is neither busy nor
  // running. The close is posted with a zero-delay timer, so it happens after the current handler
  // has returned to the event loop.
  if (!closeWhenIdle || busy || RunFlags().Running) return;
  closeWhenIdle = false;
  QTimer::singleShot(0, this, &QWidget::close);
}

void MainWindow::DownloadListedFiles() { RunJob(&DownloadJob::DownloadListedFiles); }
void MainWindow::DownloadEmbeddedImages() { RunJob(&DownloadJob::DownloadEmbeddedImages); }
void MainWindow::DownloadHyperlinkedFiles() { RunJob(&DownloadJob::DownloadHyperlinkedFiles); }

void MainWindow::StopDownloading() {
  // Only raises the flag, for the running job or check to act on; the status panel says so only
  // while a connection is open.
  RunFlags().StopRequested = true;
  if (client->Connected()) SetStatusPanel(1, QStringLiteral("Aborting....Please wait."));
}

// Like Stop, only raises a flag for the running job.
void MainWindow::SkipCurrentFile() { RunFlags().SkipRequested = true; }

void MainWindow::EditRow(int row) {
  // Refused while a run holds the rows.
  if (!dialogs || RunFlags().Running) return;
  MainList& rows = mainTab->Rows();
  // Ok with any text, empty included, goes to SetCaption, which ignores unchanged text and
  // otherwise clears the row's Items value and mark.
  if (const std::optional<QString> edited = dialogs->editUrl->Edit(rows.Caption(row))) rows.SetCaption(row, *edited);
}

// ---- The tools ----

WebUrls::Schemes MainWindow::AcceptedSchemes() const {
  return WebUrls::SchemesFor(client->Settings().secureConnections);
}

void MainWindow::AppendToMainList(const QStringList& urls) {
  for (const QString& url : urls) mainTab->Rows().Append(url);
}

void MainWindow::AddUrlList() {
  if (dialogs) AppendToMainList(dialogs->addUrlList->Ask(AcceptedSchemes()));
}

void MainWindow::PasteUrls() {
  const QString text = QGuiApplication::clipboard()->text();
  if (text.isEmpty()) return;
  // Splitting on \n and then chopping a trailing \r handles both line endings: "a\r\nb" becomes
  // "a" and "b".
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  // Only the lines that UrlListReading returns for the accepted schemes are appended.
  AppendToMainList(UrlListReading::AcceptedUrls(this, lines, AcceptedSchemes()));
}

void MainWindow::ExtractLinks() {
  if (!dialogs) return;
  // The dialog gets its own settings, filled from the Connection tab, so the shared client's
  // settings are not changed; ModernPages chooses the Browser rules, otherwise the Patterns rules
  // apply.
  HttpSettings settings;
  connectionTab->FillConnectionSettings(settings);
  QStringList links;
  const PageReader::Rules rules = appSettingsTab->ModernPages() ? PageReader::Rules::Browser : PageReader::Rules::Patterns;
  for (const QString& link : dialogs->extractLinks->Run(settings, rules))
    links << FromStd(UrlFunctions::TranslateQuarwUrl(ToStd(link)));
  AppendToMainList(links);
}

void MainWindow::ShowVerifyListDialog() {
  if (!dialogs) return;
  // A cancelled dialog yields nothing and leaves the verify rows alone; otherwise the new rows are
  // appended and ResetVerifyRows runs.
  if (const std::optional<QStringList> urls = dialogs->verifyList->Ask(AcceptedSchemes())) {
    miscTab->AppendVerifyRows(*urls);
    miscTab->ResetVerifyRows();
  }
}

// Each row gets a HEAD request, redirects not followed and four seconds for
// an answer; only "200" counts as verified. Stop ends it after the row.
void MainWindow::VerifyLinks() {
  RunState& state = RunFlags();
  if (busy || state.Running) return;
  // The tab's connection settings go to the client first; the two overrides that follow are the
  // values the checks use.
  ApplyConnectionSettings();
  client->Settings().handleRedirects = false;
  client->Settings().readTimeoutMs = kVerifyTimeOutMs;
  SetBusy(true);
  miscTab->SetVerifying(true);
  // Cleared so that only a Stop pressed during this check ends it.
  state.StopRequested = false;
  const bool stopped = LinkVerifier::CheckRows(*client, state, *miscTab);
  miscTab->SetVerifying(false);
  SetBusy(false);
  if (stopped) client->Disconnect();
  // Links that TakeLink queued because the window was busy are added now.
  AddLinksWaiting();
}

void MainWindow::InspectHeaders(const std::string& url) {
  if (busy || RunFlags().Running) return;  // the client is the run's
  ApplyConnectionSettings();
  client->Settings().handleRedirects = false;  // a redirect shows as its own response
  client->ClearResponse();
  client->Head(url);  // an error status is shown like any other answer; no answer shows the emptied record
  ReportContext context;
  context.connectionOpen = client->Connected();
  context.http10 = client->Settings().http10;
  context.now = std::time(nullptr);
  // Example: a short date format "M/d/yy" gives '/' and "dd.MM.yy" gives '.'; the long time format
  // gives its separator the same way.
  context.dateSeparator = LocaleSeparator(QLocale().dateFormat(QLocale::ShortFormat), '/');
  context.timeSeparator = LocaleSeparator(QLocale().timeFormat(QLocale::LongFormat), ':');
  responseHeadersTab->Show(ReportHeaders(client->Response(), context, responseHeadersTab->ShownVersion()));
  // The inspection does not leave a connection open for the next user of the client.
  if (client->Connected()) client->Disconnect();
}

// ---- Drops ----

// Every drag is taken: a drop that brings no text judges the last text again.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }

// A drop counts as dropped shortcuts only when it has URLs and all of them are local files; a mix,
// or a drop with no URLs, takes the text route.
void MainWindow::dropEvent(QDropEvent* event) {
  const QMimeData* dropped = event->mimeData();
  std::vector<std::string> files;
  for (const QUrl& url : dropped->urls())
    if (url.isLocalFile()) files.push_back(ToStd(url.toLocalFile()));
  if (!files.empty() && files.size() == static_cast<std::size_t>(dropped->urls().size())) {
    ShortcutsDropped(files);
  } else {
    if (dropped->hasText() && !dropped->text().isEmpty()) droppedText = ToStd(dropped->text());
    TextDropped();  // a drop without text judges the last text again
  }
  event->acceptProposedAction();
}

void MainWindow::TextDropped() {
  const auto refuse = [this](const QString& text) {
    MessageBoxes::Show(this, QStringLiteral("Unsupported URL type"), text, MessageBoxes::Icon::Warning,
                       MessageBoxes::Ok);
  };
  // lastDroppedUrl changes only when a text is added, and it goes to the judge with the next drop;
  // a Repeat or Nothing verdict adds no row and shows no message.
  switch (Drops::JudgeText(droppedText, lastDroppedUrl, AcceptedSchemes())) {
    case Drops::TextVerdict::Secure:
      refuse(QStringLiteral("Secure HTTP connections (https://) are not supported.") +
             UrlListReading::SecureHint(droppedText, AcceptedSchemes()));
      break;
    case Drops::TextVerdict::Unsupported: refuse(QStringLiteral("That protocol is not supported.")); break;
    case Drops::TextVerdict::Add:
      mainTab->Rows().Append(FromStd(UrlFunctions::TranslateQuarwUrl(droppedText)));
      lastDroppedUrl = droppedText;
      break;
    case Drops::TextVerdict::Nothing:
    case Drops::TextVerdict::Repeat: break;
  }
}

void MainWindow::ShortcutsDropped(const std::vector<std::string>& paths) {
  // Rows are appended in the order ShortcutUrls returns them; when it finds no URL, nothing else
  // changes.
  const std::vector<std::string> urls = Drops::ShortcutUrls(paths);
  for (const std::string& url : urls) mainTab->Rows().Append(FromStd(UrlFunctions::TranslateQuarwUrl(url)));
  if (urls.empty()) return;
  // After a shortcut drop the window stays in front of other windows.
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // Qt hides a window whose flags change, so show() makes it visible again.
  show();
}

// ---- About and help ----

void MainWindow::ShowAbout() {
  // The About dialog is shown the client's proxy server, port and login.
  if (dialogs) dialogs->about->Show(client->Settings().proxyServer, client->Settings().proxyPort, client->ProxyLogin());
}

void MainWindow::OpenHelp() {
  const QString index = FromStd(ProgramPaths::HelpDirectory()) + QStringLiteral("index.html");
  // The error appears both when the index file is missing and when the desktop could not open it.
  if (QFileInfo::exists(index) && DesktopLinks::Open(QUrl::fromLocalFile(index).toString())) return;
  MessageBoxes::Show(this, QStringLiteral("Quarrow Help"),
                     QStringLiteral("Could not open your default browser to view help files.\rTry reinstalling Quarrow."),
                     MessageBoxes::Icon::Error, MessageBoxes::Ok);
}

// ---- The system's proxy ----

void MainWindow::DetectSystemProxy() {
  // SystemProxy gets a reader of environment variables plus the desktop source; when it finds a
  // proxy, the proxy's server and enabled state go to the Connection tab.
  const auto environment = [](const char* name) { return qEnvironmentVariable(name).toStdString(); };
  if (const auto proxy = SystemProxy::Detect(environment, SystemProxy::FromDesktop)) {
    connectionTab->ApplySystemProxy(proxy->server, proxy->enabled);
    return;
  }
  MessageBoxes::Show(this, QStringLiteral("Proxy Info"),
                     QStringLiteral("Your system is not configured to use a HTTP proxy."),
                     MessageBoxes::Icon::Information, MessageBoxes::Ok);
  // When none is found, the user is told and the tab's system proxy values are cleared.
  connectionTab->ClearSystemProxy();
}

// ---- The quarw:// link handler ----

void MainWindow::HandleCommandLine(const QStringList& arguments) {
  // Only a non-empty URL taken from the arguments becomes a row.
  const QString url = LinkHandler::UrlFromCommandLine(arguments);
  if (!url.isEmpty()) mainTab->Rows().Append(url);
}

// The link is wrapped as a command line, the program path followed by the link, for
// HandleCommandLine.
void MainWindow::TakeLink(const QString& link) {
  // A run owns the rows: the link waits for its end.
  if (busy || RunFlags().Running)
    linksWaiting << link;
  else
    HandleCommandLine({QApplication::applicationFilePath(), link});
  if (isMinimized()) showNormal();  // a maximised window stays maximised
  raise();
  activateWindow();
}

void MainWindow::AddLinksWaiting() {
  // std::exchange takes the queue and leaves it empty before any link is appended.
  const QStringList links = std::exchange(linksWaiting, {});
  for (const QString& link : links) HandleCommandLine({QApplication::applicationFilePath(), link});
}

void MainWindow::RegisterLinkHandler() {
  QString error;
  if (!LinkHandler::Register(QCoreApplication::applicationFilePath(), error)) {
    MessageBoxes::Show(this, QApplication::applicationName(),
                       QStringLiteral("The quarw:// handler could not be registered: ") + error,
                       MessageBoxes::Icon::Error, MessageBoxes::Ok);
    return;
  }
  MessageBoxes::Show(this, QStringLiteral("quarw:// Registered"),
                     QStringLiteral("Link type registered. When you click\ron a quarw:// link in your browser, "
                                    "Quarrow\rwill startup and handle it as a HTTP link."),
                     MessageBoxes::Icon::Information, MessageBoxes::Ok);
}

void MainWindow::UnregisterLinkHandler() {
  // Unregister reports no result, so the confirmation is shown either way.
  LinkHandler::Unregister();
  MessageBoxes::Show(this, QStringLiteral("quarw:// Unregistered"),
                     QStringLiteral("Link type unregistered. Quarrow will\rno longer handle quarw:// links."),
                     MessageBoxes::Icon::Information, MessageBoxes::Ok);
}

// ---- The activity log ----

void MainWindow::StartLog() {
  const ActivityLog::StartTime start = ActivityLog::Now();
  // The file name comes from the start time, and the file is created in the program directory.
  logFileName = ActivityLog::FileNameFor(start);
  // When the file cannot be created, the Main tab's log switch is turned off for the session.
  if (!log.Create(ProgramPaths::ProgramDirectory() + logFileName)) mainTab->DisableLogging();
  const QLocale locale;
  const QDateTime now = QDateTime::currentDateTime();
  const QString stamp = locale.toString(now.date(), QLocale::ShortFormat) + " " +
                        locale.toString(now.time(), QLocale::LongFormat);
  // The first line carries the start time in local seconds, then the date and time in the locale's
  // short and long formats; AddLogLine writes it only when logging is on and the file is open.
  AddLogLine(std::to_string(start.localSeconds) + " Log started at " + ToStd(stamp));
}

void MainWindow::ShowActivityLog() {
  // The session's own log; when it is gone (cleared and not made again), the newest one.
  const QString folder = FromStd(ProgramPaths::ProgramDirectory());
  QString file = folder + FromStd(logFileName);
  if (!log.IsOpen() || !QFileInfo::exists(file)) {
    const QStringList logs =
        QDir(folder).entryList({QStringLiteral("log_*.txt")}, QDir::Files, QDir::Time);
    file = logs.isEmpty() ? QString() : folder + logs.front();
  }
  if (file.isEmpty()) {
    MessageBoxes::Show(this, QStringLiteral("Activity Log"), QStringLiteral("No activity log has been written yet."),
                       MessageBoxes::Icon::Information, MessageBoxes::Ok);
    return;
  }
  // One viewer, parented to the window, is made on first use and is pointed at the chosen file
  // each time.
  if (!activityLogViewer) activityLogViewer = new ActivityLogViewer(this);
  activityLogViewer->Follow(file);
  activityLogViewer->show();
  activityLogViewer->raise();
  activityLogViewer->activateWindow();
}

void MainWindow::AddLogLine(const std::string& text) {
  // A line is written only while the log box is ticked and the file is open; otherwise it is
  // dropped.
  if (mainTab->LogDownloads() && log.IsOpen()) log.Append(text);
}

void MainWindow::ClearLog() {
  if (MessageBoxes::Confirm(this, QStringLiteral("Clear Log"), QStringLiteral("Are you sure you want to clear the log.")))
    log.Clear();  // on failure no log is open until the program ends
}

// ---- Stored preferences ----

void MainWindow::LoadPreferences() {
  const StoredPreferences p =
      ReadStoredPreferences(UserStore::Key::Open(kPreferencesKey, UserStore::DefaultStoreFile()));
  // Each tab takes what it needs from the same record; valuesRead says how far the reading got.
  mainTab->ApplyPreferences(p);
  appSettingsTab->ApplyPreferences(p);
  connectionTab->ApplyPreferences(p);
  // The window still opens centred; the position only travels through the store.
  if (p.valuesRead >= 29) move(x(), *p.frmTop);
  // Example: valuesRead 29 moves only the top edge, 30 or more moves both edges, and below 29
  // neither optional position value is read.
  if (p.valuesRead >= 30) move(*p.frmLeft, y());
}

bool MainWindow::SavePreferences() {
  StoredPreferences p;
  mainTab->StorePreferences(p);
  appSettingsTab->StorePreferences(p);
  connectionTab->StorePreferences(p);
  p.frmTop = y();
  p.frmLeft = x();
  UserStore::Key key = UserStore::Key::Open(kPreferencesKey, UserStore::DefaultStoreFile());
  WriteStoredPreferences(key, p);
  // Close's result tells whether the store was written; the destructor prints a message when it is
  // false.
  return key.Close();
}

void MainWindow::ResetSettings() {
  // Acts only after confirmation; MainTab::Reset leaves the download folder and the rows as they
  // are.
  if (!MessageBoxes::Confirm(this, QStringLiteral("Reset Configuration?"),
                             QStringLiteral("Are you sure you want to reset your configuration?")))
    return;
  mainTab->Reset();
  appSettingsTab->Reset();
  connectionTab->Reset();
}

// ---- Job files and the password ----

ConfigurationValues MainWindow::CurrentJob() const {
  // Each tab adds its own part to a fresh job; MainTab appends the row captions to the job's
  // still-empty URL list.
  ConfigurationValues job;
  mainTab->StoreJob(job);
  appSettingsTab->StoreJob(job);
  connectionTab->StoreJob(job);
  return job;
}

void MainWindow::ApplyJob(const ConfigurationValues& job) {
  mainTab->ApplyJob(job);
  appSettingsTab->ApplyJob(job);
  connectionTab->ApplyJob(job);
}

void MainWindow::OpenConfiguration() {
  if (!configurationCommands) return;
  // A cancelled or failed open returns nothing, and the tabs keep their values.
  if (const std::optional<ConfigurationValues> job = configurationCommands->Open()) ApplyJob(*job);
}

void MainWindow::SaveConfiguration() {
  // The App Settings tab's switch decides whether the file is saved encrypted.
  if (configurationCommands) configurationCommands->SaveAs(CurrentJob(), appSettingsTab->EncryptSettings());
}

void MainWindow::SetInitialPassword() {
  // The tab learns of the password only when setting it succeeded.
  if (dialogs && passwordCommands->SetInitialPassword(*dialogs->setPassword)) appSettingsTab->SetPasswordIsSet(true);
}

void MainWindow::ChangePassword() {
  // After a change, the Change Password control is enabled according to whether a password is
  // still set.
  if (dialogs && passwordCommands->ChangePassword(*dialogs->changePassword))
    appSettingsTab->SetChangePasswordEnabled(passwordCommands->IsSet());
}
