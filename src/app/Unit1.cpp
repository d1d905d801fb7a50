// The main window's lifecycle and commands: creation, first show, idle
// update, the busy lock of a run, closing, and the main list's commands.
#include "app/Unit1.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "app/Dialogs.h"
#include "app/MessageBoxes.h"
#include "app/Unit2.h"

TForm1::TForm1() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Quarrow 1.0 (Beta)"));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  // Fixed border with system menu and minimise box only.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setAttribute(Qt::WA_DeleteOnClose, false);

  IdHTTP1 = std::make_unique<HttpClient>(*this);
  BuildMenu();
  BuildToolBar();
  BuildPages();
  BuildStatusBar();
  ConnectCommands();
  ConnectSettingsHandlers();
  ConnectConnectionHandlers();
  ConnectConfigurationHandlers();

  // Client area 646 x 441 below the menu bar, not resizable.
  setFixedSize(646, 441 + menuBar()->sizeHint().height());

  FormCreate();

  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
          &TForm1::UpdateMenuStates);
}

TForm1::~TForm1() { FormDestroy(); }

void TForm1::FormCreate() {
  // The look-and-feel buttons, drop registration and the command line join
  // here as their modules arrive.
  Run = RunState{};
  StartLog();
  LoadPreferences();
}

void TForm1::FormShow() {
  LoadUserAgents();
  const bool passwordSet = PasswordIsSet();
  btnSetInitialPassword->setEnabled(!passwordSet);
  btnSetNewPassword->setEnabled(passwordSet);
  cbEncrypt->setEnabled(passwordSet);

  // Bring the dependent controls and the HTTP client in line with the loaded settings.
  CheckBox3Click();
  cmbUserAgentChange();
  cbThrottleClick();
  cbCookiesClick();
  cbAllowRedirectsClick();
  tbBufferSendChange();
  tbBufferRxChange();
  cbUseProxyClick();
  if (rbBlank->isChecked() || rbAutoSpoof->isChecked()) {
    Label2->setEnabled(false);
    edtConstRef->setEnabled(false);
  }
  if (rbHttpProto11->isChecked())
    rbHttpProto11Click();
  else
    rbHttpProto10Click();
}

void TForm1::FormDestroy() {
  Run = RunState{};
  LogFile.Close();
  // Nothing may escape from the saving at exit; when the user-agent list
  // cannot be written, the preferences are not saved either.
  try {
    if (SaveUserAgents()) SavePreferences();
  } catch (...) {
  }
}

void TForm1::ConnectCommands() {
  auto on = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
    connect(sender, signal, this, handler);
  };
  on(ToolButton9, &QToolButton::clicked, &TForm1::Exit1Click);
  on(Exit1, &QAction::triggered, &TForm1::Exit1Click);
  on(ToolButton6, &QToolButton::clicked, &TForm1::StopDownloading1Click);
  on(StopDownloading1, &QAction::triggered, &TForm1::StopDownloading1Click);
  on(BitBtn1, &QPushButton::clicked, &TForm1::SkipCurrentFile1Click);
  on(SkipCurrentFile1, &QAction::triggered, &TForm1::SkipCurrentFile1Click);
  on(Button3, &QPushButton::clicked, &TForm1::Button3Click);
  on(Edit6, &QAction::triggered, &TForm1::Edit6Click);
  on(DeleteSelected2, &QAction::triggered, &TForm1::DeleteSelected2Click);
  on(DeleteAll2, &QAction::triggered, &TForm1::DeleteAll2Click);
  on(btnclearLog, &QPushButton::clicked, &TForm1::btnclearLogClick);
  on(ToolButton14, &QToolButton::clicked, &TForm1::ToolButton14Click);
  on(DownloadListedFiles1, &QAction::triggered, &TForm1::ToolButton14Click);
  on(ToolButton11, &QToolButton::clicked, &TForm1::ToolButton11Click);
  on(DownloadEmbeddedImagesinwebpages1, &QAction::triggered, &TForm1::ToolButton11Click);
  on(ToolButton5, &QToolButton::clicked, &TForm1::ToolButton5Click);
  on(DownloadHyperlinkedfilesinURLs1, &QAction::triggered, &TForm1::ToolButton5Click);
  connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1DblClick(); });

  // The lists report context requests in their viewport's coordinates.
  for (auto [list, menu] : {std::pair<QAbstractScrollArea*, QMenu*>{ListView1, PopupMenu2},
                            {ListBox4, PopupMenu3}, {ListView3, mnuVerifyList}, {ListView2, PopupMenu1}}) {
    connect(list, &QWidget::customContextMenuRequested, menu,
            [list, menu](const QPoint& at) { menu->popup(list->viewport()->mapToGlobal(at)); });
  }

  // The lists' own editing commands.
  connect(DeleteSelected4, &QAction::triggered, this, [this] { qDeleteAll(ListView3->selectedItems()); });
  connect(DeleteAll3, &QAction::triggered, ListView3, &QTreeWidget::clear);
  connect(DeleteSelected1, &QAction::triggered, this, [this] { qDeleteAll(ListView2->selectedItems()); });
  connect(DeleteAll1, &QAction::triggered, ListView2, &QTreeWidget::clear);
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (Shown) return;
  Shown = true;
  CentreOnScreen();
  FormShow();
}

void TForm1::CentreOnScreen() {
  const QScreen* screen = this->screen();
  if (!screen) return;
  QRect frame = frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  move(frame.topLeft());
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A run executes nested inside this window's event handling and still uses
  // the window's lists and controls: ask it to stop and close once it has unwound.
  if (Busy || Run.Running) {
    Run.StopRequested = true;
    CloseWhenIdle = true;
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

void TForm1::WMEndSession() {
  if (isMinimized()) showNormal();
  close();
  // Whatever happened in between, close again before the session goes.
  close();
}

void TForm1::SetBusy(bool busy) {
  Busy = busy;
  const bool enabled = !busy;
  for (QToolButton* button : {ToolButton1, ToolButton2, ToolButton3, ToolButton10, ToolButton4, ToolButton14,
                              ToolButton11, ToolButton5, ToolButton7, ToolButton8, ToolButton9})
    button->setEnabled(enabled);
  Edit2->setEnabled(enabled);
  cbDoSections->setEnabled(enabled);
  Panel3->setEnabled(enabled);
  btnclearLog->setEnabled(enabled);
  CheckBox1->setEnabled(enabled);
  rgFileAlreadyExists->setEnabled(enabled);
  // A disabled top-level menu also takes its items' keys away, as a disabled
  // menu does on the desktop this program was designed for.
  for (QMenu* menu : {File1, List1, Help1, Download1}) {
    menu->menuAction()->setEnabled(enabled);
    for (QAction* item : menu->actions()) item->setEnabled(enabled);
  }
  // The pages stay selectable; their contents are locked.
  for (QWidget* page : {TabSheet2, TabSheet3, TabSheet4}) page->setEnabled(enabled);
  GroupBox1->setEnabled(enabled);
  btnStartVerifyLinks->setEnabled(enabled);
  if (!busy) {
    if (IdHTTP1->Connected()) IdHTTP1->Disconnect();
    CloseIfAsked();
  }
}

void TForm1::UpdateMenuStates() {
  const auto selectedRows = [](const QTreeWidget* list) { return list->selectedItems().size(); };
  DeleteAll1->setEnabled(ListView2->topLevelItemCount() > 0);
  DeleteSelected1->setEnabled(selectedRows(ListView2) > 0);
  SelectAll1->setEnabled(ListBox4->count() > 0);
  // While a run reads and writes rows by position, the rows keep still.
  const bool rowsFree = !Run.Running;
  DeleteAll2->setEnabled(rowsFree && ListView1->topLevelItemCount() > 0);
  DeleteSelected2->setEnabled(rowsFree && selectedRows(ListView1) > 0);
  Edit6->setEnabled(rowsFree && selectedRows(ListView1) == 1);
  DeleteSelected3->setEnabled(!ListBox4->selectedItems().isEmpty());
  DeleteSelected4->setEnabled(selectedRows(ListView3) > 0);
  DeleteAll3->setEnabled(ListView3->topLevelItemCount() > 0);
}

void TForm1::Exit1Click() { close(); }

QString TForm1::BrowseForFolder(const QString& title, const QString& initial) {
  const QString chosen = QFileDialog::getExistingDirectory(this, title, initial);
  return chosen.isEmpty() ? initial : chosen;
}

void TForm1::Button3Click() {
  Edit2->setText(BrowseForFolder(QStringLiteral("Select Root Directory for Downloaded files"), Edit2->text()));
}

void TForm1::Edit6Click() {
  const std::vector<int> selected = Rows->SelectedRows();
  if (selected.size() != 1 || !Dialogs || Run.Running) return;
  const int row = selected.front();
  TForm2& dialog = *Dialogs->Form2;
  dialog.Edit1->setText(Rows->Caption(row));
  if (dialog.exec() == QDialog::Accepted) Rows->SetCaption(row, dialog.Edit1->text());
}

void TForm1::ListView1DblClick() {
  if (Rows->SelectedRows().size() == 1) Edit6Click();
}

void TForm1::DeleteSelected2Click() {
  if (!Run.Running) Rows->DeleteSelected();
}

void TForm1::DeleteAll2Click() {
  if (Run.Running) return;
  const int answer = MessageBoxes::Show(this, QStringLiteral("Delete All?"),
                                        QStringLiteral("Are you sure you want to delete all URLs?"),
                                        MessageBoxes::Icon::Question, MessageBoxes::Yes | MessageBoxes::No);
  if (answer == MessageBoxes::Yes && !Run.Running) Rows->Clear();
}

void TForm1::StopDownloading1Click() {
  Run.StopRequested = true;
  if (IdHTTP1->Connected()) StatusPanel1->setText(QStringLiteral("Aborting....Please wait."));
}

void TForm1::SkipCurrentFile1Click() { Run.SkipRequested = true; }
