// The main window's frame as designed: tool bar, main menu, page control,
// status bar, and the Main tab.
#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/Icons.h"
#include "app/Unit1.h"
#include "app/Widgets.h"

using Widgets::Label;
using Widgets::Named;

namespace {

// Buttons are appended in call order, so the calls in BuildToolBar fix the left-to-right order;
// each shows a 32-pixel icon in a fixed 42 by 41 frame.
QToolButton* ToolButton(QToolBar* bar, const char* name, const char* hint, Icons::Tool picture) {
  auto* button = Named(new QToolButton(bar), name);
  button->setToolTip(QString::fromLatin1(hint));
  button->setIcon(Icons::ToolIcon(picture));
  button->setIconSize(QSize(32, 32));
  button->setFixedSize(42, 41);
  button->setAutoRaise(true);  // flat
  bar->addWidget(button);
  return button;
}

// With the default empty key sequence the item gets no shortcut.
QAction* MenuItem(QMenu* menu, const char* name, const char* caption,
                  const QKeySequence& shortcut = {}) {
  auto* action = Named(menu->addAction(QString::fromLatin1(caption)), name);
  action->setShortcut(shortcut);
  return action;
}

}  // namespace

void TForm1::BuildToolBar() {
  ToolBar1 = Named(new QToolBar(this), "ToolBar1");
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setIconSize(QSize(32, 32));
  // PreventContextMenu stops the right-click from reaching the main window, whose own menu would
  // otherwise let the user hide the bar.
  ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
  // Zero spacing keeps the fixed-size buttons touching, as the separators alone split the groups.
  ToolBar1->layout()->setSpacing(0);
  ToolBar1->layout()->setContentsMargins(2, 1, 2, 1);
  addToolBar(Qt::TopToolBarArea, ToolBar1);

  using Icons::Tool;
  // The separators divide the bar into file and list commands, download commands, and help and
  // quit.
  ToolButton1 = ToolButton(ToolBar1, "ToolButton1", "Reset All Fields", Tool::Reset);
  ToolButton2 = ToolButton(ToolBar1, "ToolButton2", "Open Configuration", Tool::Open);
  ToolButton3 = ToolButton(ToolBar1, "ToolButton3", "Save Configuration", Tool::Save);
  ToolButton10 = ToolButton(ToolBar1, "ToolButton10", "Add List of URLs", Tool::AddList);
  ToolButton4 = ToolButton(ToolBar1, "ToolButton4", "Extract Hyperlinks From File", Tool::ExtractLinks);
  ToolBar1->addSeparator();
  ToolButton14 = ToolButton(ToolBar1, "ToolButton14", "Just download listed files", Tool::DownloadListed);
  ToolButton11 = ToolButton(ToolBar1, "ToolButton11", "Download embedded images in listed pages",
                            Tool::DownloadImages);
  ToolButton5 = ToolButton(ToolBar1, "ToolButton5", "Download hyperlinked files in url", Tool::DownloadLinked);
  ToolButton6 = ToolButton(ToolBar1, "ToolButton6", "Stop Downloading", Tool::Stop);
  // Stop starts disabled; SetStopAndSkipEnabled turns it on when the client reports a connection
  // and off on disconnect.
  ToolButton6->setEnabled(false);
  ToolBar1->addSeparator();
  ToolButton7 = ToolButton(ToolBar1, "ToolButton7", "Help", Tool::Help);
  ToolButton8 = ToolButton(ToolBar1, "ToolButton8", "About Quarrow", Tool::About);
  ToolButton9 = ToolButton(ToolBar1, "ToolButton9", "Quit Quarrow", Tool::Quit);
}

void TForm1::BuildMenu() {
  QMenuBar* bar = menuBar();
  // The menu bar belongs to the main window, so it is only named here, not created.
  bar->setObjectName(QStringLiteral("MainMenu1"));

  File1 = Named(bar->addMenu(QStringLiteral("File")), "File1");
  New1 = MenuItem(File1, "New1", "New", QKeySequence(Qt::CTRL | Qt::Key_N));
  Open1 = MenuItem(File1, "Open1", "Open...", QKeySequence(Qt::CTRL | Qt::Key_O));
  SaveAs1 = MenuItem(File1, "SaveAs1", "Save As...", QKeySequence(Qt::CTRL | Qt::Key_S));
  File1->addSeparator();
  // Alt+F4 is bound as an ordinary action shortcut on this item.
  Exit1 = MenuItem(File1, "Exit1", "Exit", QKeySequence(Qt::ALT | Qt::Key_F4));

  List1 = Named(bar->addMenu(QStringLiteral("List")), "List1");
  AddURLStoList1 = MenuItem(List1, "AddURLStoList1", "Add &URLS to List...", QKeySequence(Qt::CTRL | Qt::Key_U));
  extractURLsfromwebpage1 = MenuItem(List1, "extractURLsfromwebpage1", "&Extract Links from webpage...",
                                     QKeySequence(Qt::CTRL | Qt::Key_T));

  Download1 = Named(bar->addMenu(QStringLiteral("Download")), "Download1");
  DownloadListedFiles1 = MenuItem(Download1, "DownloadListedFiles1", "Download &Listed Files",
                                  QKeySequence(Qt::CTRL | Qt::Key_L));
  DownloadEmbeddedImagesinwebpages1 =
      MenuItem(Download1, "DownloadEmbeddedImagesinwebpages1", "Download &Embedded Images in webpages",
               QKeySequence(Qt::CTRL | Qt::Key_E));
  DownloadHyperlinkedfilesinURLs1 =
      MenuItem(Download1, "DownloadHyperlinkedfilesinURLs1", "Download &Hyperlinked files in webpages",
               QKeySequence(Qt::CTRL | Qt::Key_H));

  Connection1 = Named(bar->addMenu(QStringLiteral("Connection")), "Connection1");
  // Ctrl+S belongs to "Save As..." and is only shown here, as designed: a
  // second real binding would make the key ambiguous and fire neither item.
  StopDownloading1 = Named(Connection1->addAction(QStringLiteral("&Stop Downloading\tCtrl+S")),
                           "StopDownloading1");
  SkipCurrentFile1 = MenuItem(Connection1, "SkipCurrentFile1", "S&kip Current File",
                              QKeySequence(Qt::CTRL | Qt::Key_K));
  // Both stay disabled until OnConnected enables them through SetStopAndSkipEnabled.
  StopDownloading1->setEnabled(false);
  SkipCurrentFile1->setEnabled(false);

  Help1 = Named(bar->addMenu(QStringLiteral("&Help")), "Help1");
  QuarrowHelp1 = MenuItem(Help1, "QuarrowHelp1", "Quarrow &Help...", QKeySequence(Qt::Key_F1));
  // A menu's default action is drawn in bold, marking help as the main item.
  Help1->setDefaultAction(QuarrowHelp1);
  Help1->addSeparator();
  AboutQuarrow1 = MenuItem(Help1, "AboutQuarrow1", "&About Quarrow...");
}

// Two fixed-width panels: StatusPanel0 receives the client's status text and StatusPanel1 is
// cleared on disconnect; widgets added this way can be covered by temporary status messages.
void TForm1::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar1"));
  bar->setSizeGripEnabled(false);
  StatusPanel0 = Named(new QLabel(bar), "StatusPanel0");
  StatusPanel0->setFixedWidth(400);
  StatusPanel1 = Named(new QLabel(bar), "StatusPanel1");
  StatusPanel1->setFixedWidth(50);
  for (QLabel* panel : {StatusPanel0, StatusPanel1}) {
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    bar->addWidget(panel);
  }
}

void TForm1::BuildPages() {
  PageControl1 = Named(new QTabWidget(this), "PageControl1");
  PageControl1->setDocumentMode(false);
  using Icons::Tab;
  // The tabs take indexes 0 to 4 in this order; ShowMainTab and the last line here rely on Main
  // being index 0, and the trailing spaces in the captions pad the tab widths.
  PageControl1->addTab(TabSheet1 = BuildMainTab(), Icons::TabIcon(Tab::Main), QStringLiteral("  Main   "));
  PageControl1->addTab(TabSheet2 = BuildAppSettingsTab(), Icons::TabIcon(Tab::AppSettings),
                       QStringLiteral("App Settings  "));
  PageControl1->addTab(TabSheet3 = BuildConnectionTab(), Icons::TabIcon(Tab::Connection),
                       QStringLiteral("Connection Settings"));
  PageControl1->addTab(TabSheet4 = BuildHeaderInspectorTab(), Icons::TabIcon(Tab::HeaderInspector),
                       QStringLiteral("HTTP Header Inspector"));
  PageControl1->addTab(TabSheet5 = BuildMiscTab(), Icons::TabIcon(Tab::Misc), QStringLiteral("Misc"));
  // The pages are named only after addTab because each comes from its own Build function.
  Named(TabSheet1, "TabSheet1");
  Named(TabSheet2, "TabSheet2");
  Named(TabSheet3, "TabSheet3");
  Named(TabSheet4, "TabSheet4");
  Named(TabSheet5, "TabSheet5");
  PageControl1->setCurrentIndex(0);
  setCentralWidget(PageControl1);
}

QWidget* TForm1::BuildMainTab() {
  auto* page = new QWidget;
  // The page stacks the directory row, the URL list, the progress row, the counters and the bottom
  // buttons; only the list gets stretch, so it takes any extra height.
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(6, 6, 6, 4);
  layout->setSpacing(5);

  auto* directoryRow = new QHBoxLayout;
  directoryRow->addWidget(Label("Save to:", page));
  Edit2 = Named(new QLineEdit(page), "Edit2");
  // The field is read-only; CurrentSettings reads its text as the download directory of a run.
  Edit2->setReadOnly(true);
  directoryRow->addWidget(Edit2, 1);
  Button3 = Named(new QPushButton(page), "Button3");
  Button3->setToolTip(QStringLiteral("Select Directory"));
  Button3->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  Button3->setFixedWidth(30);
  directoryRow->addWidget(Button3);
  directoryRow->addSpacing(8);
  cbDoSections = Named(new QCheckBox(QStringLiteral("Expand Sections"), page), "cbDoSections");
  // Checked by default, so runs expand sections unless the user clears it.
  cbDoSections->setChecked(true);
  directoryRow->addWidget(cbDoSections);
  layout->addLayout(directoryRow);

  // The URL column starts at 495 pixels and the Items column at 90.
  ListView1 = Widgets::ReportList("ListView1", {QStringLiteral("URL"), QStringLiteral("Items")}, {495, 90}, page);
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(ListView1, 1);
  // Rows must be made after ListView1 exists; RowCount, RowCaption and the other row methods all
  // go through it.
  Rows = std::make_unique<MainList>(ListView1);

  // With CustomContextMenu the list shows no menu itself and only emits
  // customContextMenuRequested, so this menu appears only where that signal is handled.
  PopupMenu2 = Named(new QMenu(ListView1), "PopupMenu2");
  Edit6 = Named(PopupMenu2->addAction(QStringLiteral("Edit...")), "Edit6");
  PopupMenu2->setDefaultAction(Edit6);
  DeleteSelected2 = Named(PopupMenu2->addAction(QStringLiteral("D&elete Selected")), "DeleteSelected2");
  DeleteSelected2->setShortcut(QKeySequence(Qt::Key_Delete));
  PopupMenu2->addSeparator();
  DeleteAll2 = Named(PopupMenu2->addAction(QStringLiteral("&Delete All")), "DeleteAll2");
  DeleteAll2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
  // The keys act while the list has the focus, like the designed pop-up menu.
  for (QAction* action : {Edit6, DeleteSelected2, DeleteAll2}) {
    // Adding the actions to the list keeps their keys active even though the pop-up menu is not
    // showing.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ListView1->addAction(action);
  }

  auto* progressRow = new QHBoxLayout;
  ProgressBar1 = Named(new QProgressBar(page), "ProgressBar1");
  ProgressBar1->setTextVisible(false);
  // The idle range is 0 to 10; OnWorkBegin switches to thousandths for a transfer and OnWorkEnd
  // restores 0 to 10.
  ProgressBar1->setRange(0, 10);
  ProgressBar1->setValue(0);
  ProgressBar1->setFixedHeight(16);
  progressRow->addWidget(ProgressBar1, 1);
  // Shows the percentage from OnWork; 40 pixels fits "100%".
  Label14 = Named(Label("-", page), "Label14");
  Label14->setFixedWidth(40);
  Label14->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  progressRow->addWidget(Label14);
  layout->addLayout(progressRow);

  auto* counters = new QGridLayout;
  counters->setHorizontalSpacing(6);
  counters->setVerticalSpacing(2);
  auto valueLabel = [page](const char* name, const char* text) {
    QLabel* label = Named(Label(text, page), name);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // long URLs must not widen the window
    // Selectable text lets the user copy a status or byte count.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
  };
  lblStat = valueLabel("lblStat", "-");
  lblBytes = valueLabel("lblBytes", "-");
  lblCount = valueLabel("lblCount", "-");
  // Unlike the other counters this one starts empty rather than "-".
  lblDuplicates = valueLabel("lblDuplicates", "");
  counters->addWidget(Label("Status:", page), 0, 0);
  // The status spans columns 1 to 3 so a long message gets the full width; columns 1 and 3 share
  // the extra space.
  counters->addWidget(lblStat, 0, 1, 1, 3);
  counters->addWidget(Label("Bytes:", page), 1, 0);
  counters->addWidget(lblBytes, 1, 1);
  counters->addWidget(Label("File count:", page), 1, 2);
  counters->addWidget(lblCount, 1, 3);
  counters->addWidget(Label("Removed Duplicates:", page), 2, 2);
  counters->addWidget(lblDuplicates, 2, 3);
  counters->setColumnStretch(1, 1);
  counters->setColumnStretch(3, 1);
  layout->addLayout(counters);

  auto* bottomRow = new QHBoxLayout;
  CheckBox1 = Named(new QCheckBox(QStringLiteral("Log Downloads"), page), "CheckBox1");
  // Checked means AddLogLine writes; StartLog unchecks and disables the box when the log file
  // cannot be created.
  CheckBox1->setChecked(true);
  bottomRow->addWidget(CheckBox1);
  btnclearLog = Named(new QPushButton(QStringLiteral("Clear Log"), page), "btnclearLog");
  bottomRow->addWidget(btnclearLog);
  bottomRow->addStretch(1);
  BitBtn1 = Named(new QPushButton(Icons::SmallIcon(Icons::Small::Skip), QStringLiteral(" Skip File"), page),
                  "BitBtn1");
  // Skip starts disabled and is turned on only while connected.
  BitBtn1->setEnabled(false);
  bottomRow->addWidget(BitBtn1);
  layout->addLayout(bottomRow);
  // The page has no parent yet; addTab in BuildPages reparents it under the tab widget.
  return page;
}
