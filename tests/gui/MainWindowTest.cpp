// The main window: frame, commands, the busy lock, the idle
// update, closing, and the end of the session.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QThread>
#include <QComboBox>
#include <QRadioButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <csignal>
#include <map>
#include <set>

#include "GuiTestSupport.h"
#include "app/Application.h"
#include "ui/FileDialogs.h"
#include "ui/Icons.h"
#include "app/SessionEnd.h"

namespace {

// Each test gets a reset sandbox and new windows. control() looks children up through the support
// helper, and find() goes straight to findChild.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GuiTest::ResetSandbox();
    windows = std::make_unique<QuarrowWindows>();
  }
  MainWindow& form() { return windows->Main(); }
  template <typename T>
  T* control(const char* name) {
    return GuiTest::Control<T>(form(), name);
  }

  // findChild returns null when no child has the name, so callers assert that the result is not
  // null before they use it.
  template <typename T>
  T* find(const char* name) {
    return form().findChild<T*>(QString::fromLatin1(name));
  }

  std::unique_ptr<QuarrowWindows> windows;
};

TEST_F(MainWindowTest, FrameCaptionSizeAndFont) {
  EXPECT_EQ(form().windowTitle(), "Quarrow 1.0 (Beta)");
  // The application-wide name is a different fixed string from the window's caption, and both are
  // checked.
  EXPECT_EQ(QApplication::applicationName(), "Mirelight Quarrow 1.0 (Beta)");
  // The form's size where the font allows, more where it does not; resizable, in the desktop's font.
  EXPECT_GE(form().size().width(), 646);
  // The menu bar's own height is subtracted, so 441 measures the area below the menus.
  EXPECT_GE(form().size().height() - form().menuBar()->sizeHint().height(), 441);
  // A minimum width smaller than the maximum shows that the frame is not fixed in size.
  EXPECT_LT(form().minimumSize().width(), form().maximumSize().width()) << "the window can be resized";
  EXPECT_EQ(form().font(), QApplication::font());

  const QStringList captions = {"  Main   ", "App Settings  ", "Connection Settings", "HTTP Header Inspector",
                                "Misc"};
  ASSERT_EQ(control<QTabWidget>("PageControl1")->count(), 5);
  // Each of the five tabs must have its exact caption, padding spaces included, and an icon that
  // is not null.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(control<QTabWidget>("PageControl1")->tabText(i), captions[i]);
    EXPECT_FALSE(control<QTabWidget>("PageControl1")->tabIcon(i).isNull());
  }
  EXPECT_EQ(control<QTabWidget>("PageControl1")->currentIndex(), 0);
  EXPECT_EQ(control<QLabel>("StatusPanel0")->width(), 400);
  EXPECT_EQ(control<QLabel>("StatusPanel1")->width(), 50);
}

TEST_F(MainWindowTest, ToolBarButtonsHaveHintsPicturesAndDisabledLook) {
  const std::vector<std::pair<const char*, const char*>> buttons = {
      {"ToolButton1", "Reset All Fields"},
      {"ToolButton2", "Open Configuration"},
      {"ToolButton3", "Save Configuration"},
      {"ToolButton10", "Add List of URLs"},
      {"ToolButton4", "Extract Hyperlinks From File"},
      {"ToolButton14", "Just download listed files"},
      {"ToolButton11", "Download embedded images in listed pages"},
      {"ToolButton5", "Download hyperlinked files in url"},
      {"ToolButton6", "Stop Downloading"},
      {"ToolButton7", "Help"},
      {"ToolButton8", "About Quarrow"},
      {"ToolButton9", "Quit Quarrow"}};
  // Every tool button needs its hint, a 42×41 size, a 32-pixel picture and a separate disabled
  // look. Only ToolButton6, the stop button, starts disabled, because nothing is running yet.
  for (const auto& [name, hint] : buttons) {
    auto* button = find<QToolButton>(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_EQ(button->toolTip(), hint);
    EXPECT_EQ(button->size(), QSize(42, 41));
    const QImage normal = button->icon().pixmap(32, QIcon::Normal).toImage();
    const QImage disabled = button->icon().pixmap(32, QIcon::Disabled).toImage();
    EXPECT_EQ(normal.size(), QSize(32, 32)) << name;
    // The two pixmaps must differ, so a disabled button looks different from an enabled one.
    EXPECT_NE(normal, disabled) << name << " needs its own disabled look";
    EXPECT_EQ(button->isEnabled(), std::string(name) != "ToolButton6") << name;
  }
}

TEST_F(MainWindowTest, MenusCaptionsKeysAndStates) {
  // One expected menu entry: its object name, its caption with accelerator markers, its key and
  // whether it starts enabled.
  struct Item {
    const char* name;
    const char* caption;
    QKeySequence shortcut;
    bool enabled;
  };
  // The stop entry shows "\tCtrl+S" in its text but has no real key, because Ctrl+S is the key of
  // Save As. Both stop and skip start disabled because no run is under way.
  const std::vector<Item> items = {
      {"New1", "New", QKeySequence("Ctrl+N"), true},
      {"Open1", "Open...", QKeySequence("Ctrl+O"), true},
      {"SaveAs1", "Save As...", QKeySequence("Ctrl+S"), true},
      {"Exit1", "Exit", QKeySequence("Alt+F4"), true},
      {"PasteURLs1", "&Paste URLs", QKeySequence("Ctrl+V"), true},
      {"AddURLStoList1", "Add &URLS to List...", QKeySequence("Ctrl+U"), true},
      {"extractURLsfromwebpage1", "&Extract Links from webpage...", QKeySequence("Ctrl+T"), true},
      {"DownloadListedFiles1", "Download &Listed Files", QKeySequence("Ctrl+L"), true},
      {"DownloadEmbeddedImagesinwebpages1", "Download &Embedded Images in webpages", QKeySequence("Ctrl+E"), true},
      {"DownloadHyperlinkedfilesinURLs1", "Download &Hyperlinked files in webpages", QKeySequence("Ctrl+H"), true},
      {"StopDownloading1", "&Stop Downloading\tCtrl+S", QKeySequence(), false},
      {"SkipCurrentFile1", "S&kip Current File", QKeySequence("Ctrl+K"), false},
      {"QuarrowHelp1", "Quarrow &Help...", QKeySequence("F1"), true},
      {"ShowActivityLog1", "Show Activity &Log", QKeySequence(), true},
      {"AboutQuarrow1", "&About Quarrow...", QKeySequence(), true}};
  for (const auto& item : items) {
    auto* action = find<QAction>(item.name);
    ASSERT_NE(action, nullptr) << item.name;
    EXPECT_EQ(action->text(), item.caption);
    EXPECT_EQ(action->shortcut(), item.shortcut) << item.name;
    EXPECT_EQ(action->isEnabled(), item.enabled) << item.name;
  }
  // The Help menu's default action is its help entry, so that entry is the menu's emphasised item.
  EXPECT_EQ(control<QMenu>("Help1")->defaultAction(), control<QAction>("QuarrowHelp1"));
  QStringList titles;
  for (QAction* menu : form().menuBar()->actions()) titles << menu->text();
  // The menu titles are checked in menu-bar order; Help is the only title with an accelerator
  // marker.
  EXPECT_EQ(titles, QStringList({"File", "Edit", "List", "Download", "Connection", "&Help"}));
}

// The session's log opens from the Connection menu and follows what the session adds to it.
TEST_F(MainWindowTest, TheActivityLogOpensAndFollows) {
  // The form is shown first, so the viewer dialog it opens as a child can become visible.
  form().show();
  control<QAction>("ShowActivityLog1")->trigger();
  auto* viewer = form().findChild<QDialog*>("ActivityLogViewer");
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->isVisible());
  auto* text = viewer->findChild<QPlainTextEdit*>("logView");
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->toPlainText().contains("Log started at")) << text->toPlainText().toStdString();
  // The log viewer takes new lines asynchronously, so the test has to wait for this line to appear
  // instead of checking at once.
  form().AddLogLine("Getting http://example.com/followed.zip TO somewhere");
  QElapsedTimer waited;
  waited.start();
  // This polls for up to 5 seconds, processing events in 20 ms slices and sleeping 10 ms between
  // passes. On a timeout it falls through to the expectation below, which then fails with the
  // viewer's text.
  while (!text->toPlainText().contains("followed.zip") && waited.elapsed() < 5000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(10);
  }
  EXPECT_TRUE(text->toPlainText().contains("Getting http://example.com/followed.zip TO somewhere"));
  // Line ends reach the viewer without any carriage returns.
  EXPECT_FALSE(text->toPlainText().contains("\r"));
}

// Tab walks the form in its reading order; the tool bar (the menus' commands again) is not in the way.
TEST_F(MainWindowTest, TabWalksTheFormNotTheToolBar) {
  form().show();
  QApplication::processEvents();
  // No tool button may take Tab focus, so tabbing skips the whole tool bar.
  for (QToolButton* button : control<QToolBar>("ToolBar1")->findChildren<QToolButton*>())
    EXPECT_FALSE(button->focusPolicy() & Qt::TabFocus) << button->objectName().toStdString();
  QWidget* first = &form();
  // This walks the focus chain from the form to the first widget that takes Tab focus and is
  // visible and enabled; getting back to the form itself means no such widget was found.
  do first = first->nextInFocusChain();
  while (first != &form() && !((first->focusPolicy() & Qt::TabFocus) && first->isVisible() && first->isEnabled()));
  EXPECT_EQ(first->objectName(), "PageControl1") << "the page control first, then the Main page's fields";
}

TEST_F(MainWindowTest, EveryNamedControlExists) {
  // The names are grouped by the tab page they belong to.
  const char* names[] = {
      // Main
      "Edit2", "Button3", "cbDoSections", "ListView1", "ProgressBar1", "Label14", "lblStat", "lblBytes", "lblCount",
      "lblDuplicates", "CheckBox1", "btnclearLog", "BitBtn1", "PopupMenu2", "Edit6", "DeleteSelected2",
      "DeleteAll2",
      // App Settings
      "rgFileAlreadyExists", "Edit5", "Label24", "Label25", "CheckBox3", "CheckBox4", "Button2", "Button5",
      "ListBox4", "PopupMenu3", "SelectAll1", "DeleteSelected3", "seMaxExpand", "cbEncrypt", "Label34",
      "RadioButton7", "RadioButton8", "RadioButton9", "btnSetInitialPassword", "btnSetNewPassword", "Panel7",
      "btnCreateManifest", "btnDeleteManifest", "Panel10", "BitBtn2", "Button4", "Label36", "Label37",
      // Connection Settings
      "Panel3", "rbBlank", "rbAutoSpoof", "rbConstantRef", "Label2", "edtConstRef", "Label11", "cmbUserAgent",
      "BitBtn3", "BitBtn4", "cbThrottle", "Label12", "seThrottleSpeed", "Label15", "cbCookies", "cbSaveCookies",
      "cbEncryptCookies", "cbAllowRedirects", "Label28", "seRedirMax", "rbHttpProto10", "rbHttpProto11",
      "seTimeOut", "tbBufferRx", "tbBufferSend", "Label1", "Label26", "Panel4", "cbUseProxy", "Label31",
      "edtProxyServer", "Label20", "edtProxyPort", "btnDetectProxy", "Panel2", "ListView2", "Edit7",
      "edtCookieField", "edtCookieValue", "Button6", "Button1", "PopupMenu1", "DeleteSelected1", "DeleteAll1",
      // HTTP Header Inspector
      "edtHeadURL", "btnDoHead", "Button7", "edtKeepAlive", "edtCode", "edtHasContentLength", "edtContentLength",
      "edtResponseVersion", "edtLocation", "edtProxyConn", "edtServerSoftware", "edtCacheControl",
      "edtConnection", "edtRangeStart", "edtRangeEnd", "edtContentType", "edtContentVersion", "edtContentEnc",
      "edtContentLang", "edtPragma", "edtDate", "edtDateRead", "edtExpires", "edtExpiresRead", "edtLastMod",
      "edtLastModRead", "mmoRawHeaders", "mmoResponseStatus",
      // Misc
      "GroupBox1", "Memo1", "Button8", "Button9", "ListView3", "mnuVerifyList", "DeleteSelected4", "DeleteAll3",
      "btnStartVerifyLinks", "btnStopVerifyLinks", "btnAddVerifyList", "btnFromMain", "btnToMain"};
  // Each name is found exactly once: tests and tools reach controls by it.
  for (const char* name : names)
    EXPECT_EQ(form().findChildren<QObject*>(QString::fromLatin1(name)).size(), 1) << name;
}

TEST_F(MainWindowTest, FirstStartValuesRangesAndCaptions) {
  EXPECT_TRUE(control<QCheckBox>("cbDoSections")->isChecked());
  EXPECT_TRUE(control<QCheckBox>("CheckBox1")->isChecked());
  // At first start the option named Item1 is checked, and the preference tests read that same
  // state back as FileExistsAction() 1.
  EXPECT_TRUE(control<QRadioButton>("rgFileAlreadyExistsItem1")->isChecked());
  EXPECT_EQ(control<QLineEdit>("Edit5")->text(), ".zip");
  EXPECT_EQ(control<QLineEdit>("Edit5")->maxLength(), 10);
  EXPECT_EQ(control<QSpinBox>("seMaxExpand")->value(), 5000);
  EXPECT_TRUE(control<QRadioButton>("rbBlank")->isChecked());
  EXPECT_TRUE(control<QRadioButton>("rbHttpProto11")->isChecked());
  struct Spin {
    QSpinBox* box;
    int minimum, maximum, value;
  };
  // Each spin box's range and first value; the time-out is the only one whose range starts at 0.
  for (const Spin& s : {Spin{control<QSpinBox>("seThrottleSpeed"), 1, 10000, 50}, Spin{control<QSpinBox>("seRedirMax"), 1, 15, 5},
                        Spin{control<QSpinBox>("seTimeOut"), 0, 180, 30}}) {
    EXPECT_EQ(s.box->minimum(), s.minimum) << s.box->objectName().toStdString();
    EXPECT_EQ(s.box->maximum(), s.maximum);
    EXPECT_EQ(s.box->value(), s.value);
  }
  // Each slider position stands for 512 shifted left by that position: 5 gives 512·32 = 16384 and
  // 3 gives 512·8 = 4096, and the label shows the result.
  EXPECT_EQ(control<QSlider>("tbBufferRx")->value(), 5);
  EXPECT_EQ(control<QLabel>("Label1")->text(), "16384");
  EXPECT_EQ(control<QSlider>("tbBufferSend")->value(), 3);
  EXPECT_EQ(control<QLabel>("Label26")->text(), "4096");
  // On first start the user-agent box has a single entry and nothing more.
  EXPECT_EQ(control<QComboBox>("cmbUserAgent")->count(), 1) << "the first-start list holds one empty entry";
  EXPECT_FALSE(control<QWidget>("Panel2")->isEnabled());
  for (QLabel* label : {control<QLabel>("lblStat"), control<QLabel>("lblBytes"), control<QLabel>("lblCount"), control<QLabel>("Label14")})
    EXPECT_EQ(label->text(), "-");
  EXPECT_EQ(control<QLabel>("lblDuplicates")->text(), "");
  EXPECT_FALSE(control<QPushButton>("BitBtn1")->isEnabled());
  EXPECT_EQ(control<QPushButton>("BitBtn1")->text(), " Skip File");
  EXPECT_EQ(control<QTreeWidget>("ListView1")->headerItem()->text(0), "URL");
  EXPECT_EQ(control<QTreeWidget>("ListView1")->headerItem()->text(1), "Items");
  // Before the form is shown, both columns have their designed widths.
  EXPECT_EQ(control<QTreeWidget>("ListView1")->columnWidth(0), 495);
  EXPECT_EQ(control<QTreeWidget>("ListView1")->columnWidth(1), 90);
  // Shown, the URL column takes the room the list has, and follows the window's width.
  form().show();
  QApplication::processEvents();
  auto* urls = control<QTreeWidget>("ListView1");
  EXPECT_GE(urls->columnWidth(0), 495);
  // Once shown, the two columns together fill the viewport exactly. Widening the window by 200
  // then widens only the URL column by 200, and Items stays at 90.
  EXPECT_EQ(urls->columnWidth(0) + urls->columnWidth(1), urls->viewport()->width());
  const int before = urls->columnWidth(0);
  form().resize(form().width() + 200, form().height());
  QApplication::processEvents();
  EXPECT_EQ(urls->columnWidth(0), before + 200);
  EXPECT_EQ(urls->columnWidth(1), 90);
  EXPECT_EQ(control<QTreeWidget>("ListView3")->columnWidth(0), 400);
  EXPECT_EQ(control<QTreeWidget>("ListView3")->columnWidth(1), 100);
}

// Every enabled state in the window, by object name.
std::map<QString, bool> EnabledStates(MainWindow& form) {
  std::map<QString, bool> states;
  // Unnamed widgets and Qt's own "qt_" helpers are left out; they are not the window's controls.
  const auto ours = [](const QObject* object) {
    return !object->objectName().isEmpty() && !object->objectName().startsWith("qt_");
  };
  for (QWidget* widget : form.findChildren<QWidget*>())
    if (ours(widget)) states[widget->objectName()] = widget->isEnabled();
  for (QAction* action : form.findChildren<QAction*>())
    if (!action->objectName().isEmpty()) states["action:" + action->objectName()] = action->isEnabled();
  // A menu is recorded through its menuAction, which is what the menu bar greys out when the menu
  // is disabled.
  for (const char* name : {"File1", "List1", "Download1", "Connection1", "Help1"}) {
    auto* menu = GuiTest::Control<QMenu>(form, name);
    states["menu:" + menu->objectName()] = menu->menuAction()->isEnabled();
  }
  return states;
}

TEST_F(MainWindowTest, SetBusyLocksExactlyTheRunsControlsAndUnlocksThem) {
  // The idle snapshot is compared with the busy one; the set of names whose state flipped must
  // match the expected set exactly in both directions.
  const auto idle = EnabledStates(form());
  form().SetBusy(true);
  const auto busy = EnabledStates(form());

  std::set<QString> changed;
  for (const auto& [name, enabled] : idle)
    if (busy.at(name) != enabled) changed.insert(name);

  // The controls themselves, and every control inside the three locked pages.
  std::set<QString> expected = {"ToolButton1", "ToolButton2", "ToolButton3", "ToolButton10", "ToolButton4",
                                "ToolButton14", "ToolButton11", "ToolButton5", "ToolButton7", "ToolButton8",
                                "ToolButton9", "Edit2", "Button3", "cbDoSections", "Panel3", "btnclearLog", "CheckBox1",
                                "rgFileAlreadyExists", "menu:File1", "menu:List1", "menu:Help1",
                                "menu:Download1", "TabSheet2", "TabSheet3", "TabSheet4", "GroupBox1",
                                "btnStartVerifyLinks"};
  // Every named item in the four locked menus is expected to flip as well.
  for (QMenu* menu : {control<QMenu>("File1"), control<QMenu>("List1"), control<QMenu>("Help1"), control<QMenu>("Download1")})
    for (QAction* item : menu->actions())
      if (!item->objectName().isEmpty()) expected.insert("action:" + item->objectName());
  // In Qt, disabling a container makes isEnabled() false for all of its children, so each child
  // flips too. A child that was already disabled while idle cannot flip, so it is left out of the
  // expected set.
  for (QWidget* locked : std::initializer_list<QWidget*>{control<QWidget>("Panel3"), control<QGroupBox>("rgFileAlreadyExists"), control<QWidget>("TabSheet2"), control<QWidget>("TabSheet3"),
                          control<QWidget>("TabSheet4"), control<QGroupBox>("GroupBox1")})
    for (QWidget* child : locked->findChildren<QWidget*>())
      if (idle.count(child->objectName()) && idle.at(child->objectName())) expected.insert(child->objectName());
  QStringList unexpected, missing;
  for (const QString& name : changed)
    if (!expected.count(name)) unexpected << name;
  for (const QString& name : expected)
    if (!changed.count(name)) missing << name;
  EXPECT_TRUE(unexpected.isEmpty()) << "locked but not in the list: " << unexpected.join(' ').toStdString();
  EXPECT_TRUE(missing.isEmpty()) << "not locked: " << missing.join(' ').toStdString();

  // What stays usable during a run.
  EXPECT_TRUE(control<QMenu>("Connection1")->menuAction()->isEnabled());
  EXPECT_TRUE(control<QTreeWidget>("ListView1")->isEnabled());
  EXPECT_TRUE(control<QWidget>("TabSheet1")->isEnabled());
  EXPECT_TRUE(control<QWidget>("TabSheet5")->isEnabled());
  EXPECT_TRUE(control<QTreeWidget>("ListView3")->isEnabled());

  form().SetBusy(false);
  // SetBusy(false) must restore every recorded state, including controls that were disabled before
  // the run began.
  EXPECT_EQ(EnabledStates(form()), idle);
}

TEST_F(MainWindowTest, IdleUpdateFollowsTheListsContents) {
  // With every list empty, each delete, select-all and edit command is off after the update.
  form().UpdateMenuStates();
  for (QAction* item : {control<QAction>("DeleteAll1"), control<QAction>("DeleteSelected1"), control<QAction>("SelectAll1"), control<QAction>("DeleteAll2"),
                        control<QAction>("DeleteSelected2"), control<QAction>("Edit6"), control<QAction>("DeleteSelected3"), control<QAction>("DeleteSelected4"),
                        control<QAction>("DeleteAll3")})
    EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();

  MainList& rows = form().Main().Rows();
  rows.Append("http://a/1");
  rows.Append("http://a/2");
  control<QListWidget>("ListBox4")->addItem(".zip");
  // Building an item with the tree as its parent adds it as a top-level row that the tree owns.
  new QTreeWidgetItem(control<QTreeWidget>("ListView3"), QStringList{"http://a/1"});
  new QTreeWidgetItem(control<QTreeWidget>("ListView2"), QStringList{"id", "1"});
  // The update runs whenever the event queue runs empty.
  GuiTest::RunUntilIdle();
  EXPECT_TRUE(control<QAction>("DeleteAll2")->isEnabled());
  // The lists now have items but nothing is selected, so the "all" commands are on and the
  // "selected" ones and Edit stay off.
  EXPECT_FALSE(control<QAction>("DeleteSelected2")->isEnabled());
  EXPECT_FALSE(control<QAction>("Edit6")->isEnabled());
  EXPECT_TRUE(control<QAction>("SelectAll1")->isEnabled());
  EXPECT_FALSE(control<QAction>("DeleteSelected3")->isEnabled());
  EXPECT_TRUE(control<QAction>("DeleteAll3")->isEnabled());
  EXPECT_FALSE(control<QAction>("DeleteSelected4")->isEnabled());
  EXPECT_TRUE(control<QAction>("DeleteAll1")->isEnabled());
  EXPECT_FALSE(control<QAction>("DeleteSelected1")->isEnabled());

  // One item is selected in each of the four lists, so every command that works on a selection
  // becomes available.
  control<QTreeWidget>("ListView1")->topLevelItem(0)->setSelected(true);
  control<QListWidget>("ListBox4")->item(0)->setSelected(true);
  control<QTreeWidget>("ListView3")->topLevelItem(0)->setSelected(true);
  control<QTreeWidget>("ListView2")->topLevelItem(0)->setSelected(true);
  GuiTest::RunUntilIdle();
  EXPECT_TRUE(control<QAction>("Edit6")->isEnabled());
  EXPECT_TRUE(control<QAction>("DeleteSelected2")->isEnabled());
  EXPECT_TRUE(control<QAction>("DeleteSelected3")->isEnabled());
  EXPECT_TRUE(control<QAction>("DeleteSelected4")->isEnabled());
  EXPECT_TRUE(control<QAction>("DeleteSelected1")->isEnabled());

  control<QTreeWidget>("ListView1")->topLevelItem(1)->setSelected(true);
  GuiTest::RunUntilIdle();
  // A second selected row in ListView1 keeps Delete Selected on but turns Edit off.
  EXPECT_FALSE(control<QAction>("Edit6")->isEnabled()) << "Edit... wants exactly one row";
  EXPECT_TRUE(control<QAction>("DeleteSelected2")->isEnabled());
}

TEST_F(MainWindowTest, FolderChoiceKeepsTheTextWhenCancelled) {
  QString answer, askedTitle, askedInitial;
  // The responder answers the folder request in place of a user, and it records the title and
  // start folder it was given. An empty answer counts as a cancelled choice.
  FileDialogs::SetResponder([&](const FileDialogs::Request& request) {
    EXPECT_TRUE(request.folder);
    askedTitle = request.title;
    askedInitial = request.initial;
    return answer;
  });
  auto* folder = control<QLineEdit>("Edit2");
  folder->setText("/old");
  control<QPushButton>("Button3")->click();
  EXPECT_EQ(askedTitle, "Select Root Directory for Downloaded files");
  EXPECT_EQ(askedInitial, "/old");
  // The first answer was empty, so the box keeps "/old".
  EXPECT_EQ(folder->text(), "/old");
  answer = "/new/place";
  control<QPushButton>("Button3")->click();
  EXPECT_EQ(folder->text(), "/new/place");
  // The box is read-only, so the folder can change only through Button3.
  EXPECT_TRUE(folder->isReadOnly());
  // The responder is cleared because its lambda holds references to this test's locals, which end
  // with the test.
  FileDialogs::SetResponder({});
}

TEST_F(MainWindowTest, ClosingDuringARunStopsItAndClosesOnceItHasUnwound) {
  form().show();
  form().SetBusy(true);
  // close() returns false while a run is busy: the window stays open and the run is asked to stop.
  EXPECT_FALSE(form().close());
  EXPECT_TRUE(form().isVisible());
  EXPECT_TRUE(form().RunFlags().StopRequested);
  form().SetBusy(false);  // the run unwinds
  QApplication::processEvents();
  // When the run has unwound, the delayed close takes place as soon as events are processed.
  EXPECT_FALSE(form().isVisible());
}

TEST_F(MainWindowTest, QuitClosesTheWindow) {
  form().show();
  // Both the Quit tool button and File > Exit close the window.
  control<QToolButton>("ToolButton9")->click();
  EXPECT_FALSE(form().isVisible());
  form().show();
  control<QAction>("Exit1")->trigger();
  EXPECT_FALSE(form().isVisible());
}

TEST_F(MainWindowTest, TerminationSignalClosesTheWindowNormally) {
  form().showMinimized();
  // Once the handlers are installed, SIGTERM leads to a normal close. The loop allows up to 50
  // passes of 20 ms for that close to happen.
  InstallSessionEndHandlers(form());
  std::raise(SIGTERM);
  for (int i = 0; i < 50 && form().isVisible(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_FALSE(form().isVisible());
  // SIGTERM gets its default handling back, so later tests in this process are not affected by the
  // handler.
  std::signal(SIGTERM, SIG_DFL);
}

TEST_F(MainWindowTest, StopAndSkipOnlySetTheirFlags) {
  form().Run().OnConnected();  // a request under way makes both available
  control<QAction>("StopDownloading1")->trigger();
  EXPECT_TRUE(form().RunFlags().StopRequested);
  control<QAction>("SkipCurrentFile1")->trigger();
  EXPECT_TRUE(form().RunFlags().SkipRequested);
}

TEST(Icons, RowMarksAreThreeDistinctPictures) {
  GuiTest::App();
  // Marks 0, 1 and 2 are each drawn at 16 pixels, and every pair of them must differ.
  const QImage plain = Icons::RowMark(0).pixmap(16).toImage();
  const QImage verified = Icons::RowMark(1).pixmap(16).toImage();
  const QImage failed = Icons::RowMark(2).pixmap(16).toImage();
  EXPECT_NE(plain, verified);
  EXPECT_NE(plain, failed);
  EXPECT_NE(verified, failed);
}

}  // namespace
