// The stored preferences, the Reset command and the file-type list.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "GuiTestSupport.h"
#include "app/Application.h"
#include "settings/UserStore.h"

namespace {

// Every test reads and writes the preferences under this key; storeAll fills it and the exit save
// writes into it.
constexpr const char* kKey = "Software\\Mirelight\\Quarrow";

// Returns the list's texts in the order they are shown.
QStringList ListEntries(const QListWidget* list) {
  QStringList entries;
  for (int i = 0; i < list->count(); ++i) entries << list->item(i)->text();
  return entries;
}

// start() and stop() come from the base fixture; the tests treat stop() as the program's exit,
// which writes the store.
class PreferencesTest : public GuiTest::WindowTest {
 protected:


  // A complete store as a previous exit leaves it, with changes applied.
  void storeAll(const std::function<void(UserStore::Key&)>& change = {}, bool withTimeOut = true) {
    UserStore::Key key = UserStore::Key::Open(kKey);
    key.WriteString("DownloadDir", "/data/downloads");
    key.WriteBool("DoSections", false);
    key.WriteInteger("IfFileAlreadyExists", 0);
    key.WriteString("FilesToSaveEdit", ".rar");
    key.WriteBool("FilesToSaveAll", true);
    key.WriteBool("FilesToSaveCase", true);
    key.WriteString("FilesToSaveTypes", ".zip,.rar");
    key.WriteBool("EncSav", true);
    if (withTimeOut) key.WriteInteger("TimeOut", 90);
    key.WriteInteger("MaxExpandURL", 123);
    key.WriteBool("DoLog", false);
    key.WriteInteger("HTTPReferer", 2);
    key.WriteString("HTTPRefererConst", "http://ref.example/");
    key.WriteString("HTTPUserAgent", "Agent/1.0");
    key.WriteBool("HTTPThrottle", true);
    key.WriteInteger("HTTPThrottleSpeed", 77);
    key.WriteBool("HTTPAllowCookies", true);
    key.WriteBool("HTTPSaveCookies", true);
    key.WriteBool("HTTPEncryptCookies", true);
    key.WriteBool("HTTPAllowRedirects", true);
    key.WriteInteger("HTTPRedirectsMax", 9);
    key.WriteBool("HTTPProtocol1_1", false);
    key.WriteInteger("HTTPRxBuffer", 1024);
    key.WriteInteger("HTTPSendBuffer", 32768);
    // The stored slider positions agree with the stored sizes: 512<<1 = 1024 and 512<<6 = 32768.
    key.WriteInteger("HTTPRxBufferPos", 1);
    key.WriteInteger("HTTPSendBufferPos", 6);
    key.WriteBool("HTTPUseProxy", true);
    key.WriteString("HTTPProxyServer", "proxy.local");
    key.WriteString("HTTPProxyPort", "3128");
    key.WriteInteger("frmTop", 10);
    key.WriteInteger("frmLeft", 20);
    if (change) change(key);
  }

  // These are the values shown when reading produced nothing from DoSections onward: the
  // first-start defaults, with option 1 and an empty file-type list.
  void expectFirstStartValuesFromDoSectionsOn() {
    EXPECT_TRUE(control<QCheckBox>("cbDoSections")->isChecked());
    EXPECT_EQ(form().AppSettings().FileExistsAction(), 1);
    EXPECT_EQ(control<QLineEdit>("Edit5")->text(), ".zip");
    EXPECT_EQ(control<QSpinBox>("seMaxExpand")->value(), 5000);
    EXPECT_TRUE(control<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_TRUE(control<QRadioButton>("rbBlank")->isChecked());
    EXPECT_EQ(control<QSpinBox>("seTimeOut")->value(), 30);
    EXPECT_EQ(control<QSpinBox>("seThrottleSpeed")->value(), 50);
    EXPECT_EQ(control<QSpinBox>("seRedirMax")->value(), 5);
    EXPECT_TRUE(control<QRadioButton>("rbHttpProto11")->isChecked());
    EXPECT_EQ(control<QLabel>("Label1")->text(), "16384");
    EXPECT_EQ(control<QLabel>("Label26")->text(), "4096");
    EXPECT_FALSE(control<QCheckBox>("cbUseProxy")->isChecked());
    EXPECT_TRUE(ListEntries(control<QListWidget>("ListBox4")).isEmpty());
  }
};

TEST_F(PreferencesTest, FirstStartShowsDefaultsAndExitStoresAll31Values) {
  start();
  EXPECT_EQ(control<QLineEdit>("Edit2")->text(), "");
  expectFirstStartValuesFromDoSectionsOn();
  EXPECT_FALSE(control<QSpinBox>("seThrottleSpeed")->isEnabled()) << "the first show brings dependent controls in line";
  EXPECT_FALSE(control<QSpinBox>("seRedirMax")->isEnabled());
  EXPECT_FALSE(control<QLineEdit>("edtConstRef")->isEnabled());
  EXPECT_TRUE(control<QPushButton>("btnSetInitialPassword")->isEnabled());
  EXPECT_FALSE(control<QPushButton>("btnSetNewPassword")->isEnabled());
  EXPECT_FALSE(control<QCheckBox>("cbEncrypt")->isEnabled());
  stop();

  UserStore::Key key = UserStore::Key::Open(kKey);
  // Seven strings and 24 numbers, so the count check below expects 31.
  const char* strings[] = {"DownloadDir", "FilesToSaveEdit", "FilesToSaveTypes", "HTTPRefererConst", "HTTPUserAgent",
                           "HTTPProxyServer", "HTTPProxyPort"};
  const char* numbers[] = {"DoSections", "IfFileAlreadyExists", "FilesToSaveAll", "FilesToSaveCase", "EncSav",
                           "TimeOut", "MaxExpandURL", "DoLog", "HTTPReferer", "HTTPThrottle", "HTTPThrottleSpeed",
                           "HTTPAllowCookies", "HTTPSaveCookies", "HTTPEncryptCookies", "HTTPAllowRedirects",
                           "HTTPRedirectsMax", "HTTPProtocol1_1", "HTTPRxBuffer", "HTTPSendBuffer", "HTTPRxBufferPos",
                           "HTTPSendBufferPos", "HTTPUseProxy", "frmTop", "frmLeft"};
  EXPECT_EQ(std::size(strings) + std::size(numbers), 31u);
  // A string must both read back and exist as a value, so it has to be present even when empty, as
  // DownloadDir is at first start.
  for (const char* name : strings) EXPECT_TRUE(key.ReadString(name).has_value() && key.ValueExists(name)) << name;
  for (const char* name : numbers) EXPECT_TRUE(key.ReadInteger(name).has_value()) << name;
  // The first-start defaults themselves are what is written back at exit.
  EXPECT_EQ(key.ReadInteger("IfFileAlreadyExists"), 1);
  EXPECT_EQ(key.ReadInteger("HTTPRxBuffer"), 16384);
  EXPECT_EQ(key.ReadInteger("MaxExpandURL"), 5000);
}

TEST_F(PreferencesTest, EverySettingSurvivesARestart) {
  // Every value from the full store comes back, and the controls that depend on them are enabled
  // or disabled to match.
  storeAll();
  start();
  EXPECT_EQ(control<QLineEdit>("Edit2")->text(), "/data/downloads");
  EXPECT_FALSE(control<QCheckBox>("cbDoSections")->isChecked());
  EXPECT_EQ(form().AppSettings().FileExistsAction(), 0);
  EXPECT_EQ(control<QLineEdit>("Edit5")->text(), ".rar");
  EXPECT_TRUE(control<QCheckBox>("CheckBox3")->isChecked());
  EXPECT_FALSE(control<QListWidget>("ListBox4")->isEnabled()) << "All File Types locks the list";
  EXPECT_TRUE(control<QCheckBox>("CheckBox4")->isChecked());
  // ".zip,.rar" is shown sorted, with ".rar" before ".zip".
  EXPECT_EQ(ListEntries(control<QListWidget>("ListBox4")), QStringList({".rar", ".zip"}));
  EXPECT_TRUE(control<QCheckBox>("cbEncrypt")->isChecked());
  // EncSav ticks the box, but the box stays disabled because no password has been stored.
  EXPECT_FALSE(control<QCheckBox>("cbEncrypt")->isEnabled()) << "no password is stored";
  EXPECT_TRUE(control<QRadioButton>("RadioButton7")->isEnabled());
  EXPECT_EQ(control<QSpinBox>("seTimeOut")->value(), 90);
  EXPECT_EQ(control<QSpinBox>("seMaxExpand")->value(), 123);
  EXPECT_FALSE(control<QCheckBox>("CheckBox1")->isChecked());
  EXPECT_TRUE(control<QRadioButton>("rbConstantRef")->isChecked());
  EXPECT_TRUE(control<QLineEdit>("edtConstRef")->isEnabled());
  EXPECT_EQ(control<QLineEdit>("edtConstRef")->text(), "http://ref.example/");
  EXPECT_EQ(control<QComboBox>("cmbUserAgent")->currentText(), "Agent/1.0");
  EXPECT_TRUE(control<QCheckBox>("cbThrottle")->isChecked());
  EXPECT_TRUE(control<QSpinBox>("seThrottleSpeed")->isEnabled());
  EXPECT_EQ(control<QSpinBox>("seThrottleSpeed")->value(), 77);
  EXPECT_TRUE(control<QCheckBox>("cbCookies")->isChecked());
  EXPECT_TRUE(control<QCheckBox>("cbSaveCookies")->isChecked());
  EXPECT_TRUE(control<QCheckBox>("cbEncryptCookies")->isChecked());
  EXPECT_TRUE(control<QCheckBox>("cbAllowRedirects")->isChecked());
  EXPECT_EQ(control<QSpinBox>("seRedirMax")->value(), 9);
  EXPECT_TRUE(control<QRadioButton>("rbHttpProto10")->isChecked());
  EXPECT_EQ(control<QSlider>("tbBufferRx")->value(), 1);
  EXPECT_EQ(control<QLabel>("Label1")->text(), "1024");
  EXPECT_EQ(control<QSlider>("tbBufferSend")->value(), 6);
  EXPECT_EQ(control<QLabel>("Label26")->text(), "32768");
  EXPECT_TRUE(control<QCheckBox>("cbUseProxy")->isChecked());
  EXPECT_TRUE(control<QLineEdit>("edtProxyServer")->isEnabled());
  EXPECT_EQ(control<QLineEdit>("edtProxyServer")->text(), "proxy.local");
  EXPECT_EQ(control<QLineEdit>("edtProxyPort")->text(), "3128");
  stop();

  // Saved again unchanged, everything reads back the same.
  start();
  EXPECT_EQ(control<QLineEdit>("Edit2")->text(), "/data/downloads");
  EXPECT_EQ(ListEntries(control<QListWidget>("ListBox4")), QStringList({".rar", ".zip"}));
  EXPECT_EQ(control<QSpinBox>("seTimeOut")->value(), 90);
  EXPECT_EQ(control<QLineEdit>("edtProxyPort")->text(), "3128");
}

TEST_F(PreferencesTest, ReadingEndsSilentlyAtTheFirstAbsentNumber) {
  // DoSections is stored as a string, so it cannot be read as a number. DownloadDir, which is
  // written before it, is still applied, and everything after it keeps its first-start value.
  storeAll([](UserStore::Key& key) { key.WriteString("DoSections", "1"); });  // wrongly typed
  start();
  EXPECT_EQ(control<QLineEdit>("Edit2")->text(), "/data/downloads") << "the value before it stays applied";
  expectFirstStartValuesFromDoSectionsOn();
}

TEST_F(PreferencesTest, AStoreWithoutTimeOutRestoresEverythingElse) {
  // Unlike DoSections, a missing TimeOut does not stop the reading: TimeOut stays at 30 and the
  // values after it still come back.
  storeAll({}, /*withTimeOut=*/false);
  start();
  EXPECT_EQ(control<QSpinBox>("seTimeOut")->value(), 30);
  EXPECT_EQ(control<QLineEdit>("edtProxyServer")->text(), "proxy.local");
  EXPECT_EQ(control<QSpinBox>("seRedirMax")->value(), 9);
}

TEST_F(PreferencesTest, OutOfRangeValuesAreClampedOrTakenAsTheyAre) {
  struct Case {
    std::function<void(UserStore::Key&)> store;
    std::function<void(MainWindow&)> check;
  };
  // Values with an upper limit are cut down to it: option 7 becomes 2, referer 5 becomes the
  // constant-referer option, position 9 becomes 6, time-out 500 becomes 180 and throttle 0 becomes
  // 1. An option of -5 becomes -1, meaning none. MaxExpandURL is taken as stored, even -3 or 0.
  const Case cases[] = {
      {[](auto& k) { k.WriteInteger("IfFileAlreadyExists", 7); }, [](MainWindow& f) { EXPECT_EQ(f.AppSettings().FileExistsAction(), 2); }},
      {[](auto& k) { k.WriteInteger("IfFileAlreadyExists", -5); }, [](MainWindow& f) { EXPECT_EQ(f.AppSettings().FileExistsAction(), -1); }},
      {[](auto& k) { k.WriteInteger("HTTPReferer", 5); }, [](MainWindow& f) { EXPECT_TRUE(GuiTest::Control<QRadioButton>(f, "rbConstantRef")->isChecked()); }},
      {[](auto& k) { k.WriteInteger("HTTPRxBufferPos", 9); k.WriteInteger("HTTPRxBuffer", 512); },
       [](MainWindow& f) { EXPECT_EQ(GuiTest::Control<QSlider>(f, "tbBufferRx")->value(), 6); EXPECT_EQ(GuiTest::Control<QLabel>(f, "Label1")->text(), "32768"); }},
      {[](auto& k) { k.WriteInteger("TimeOut", 500); }, [](MainWindow& f) { EXPECT_EQ(GuiTest::Control<QSpinBox>(f, "seTimeOut")->value(), 180); }},
      {[](auto& k) { k.WriteInteger("MaxExpandURL", -3); }, [](MainWindow& f) { EXPECT_EQ(GuiTest::Control<QSpinBox>(f, "seMaxExpand")->value(), -3); }},
      {[](auto& k) { k.WriteInteger("MaxExpandURL", 0); }, [](MainWindow& f) { EXPECT_EQ(GuiTest::Control<QSpinBox>(f, "seMaxExpand")->value(), 0); }},
      {[](auto& k) { k.WriteInteger("HTTPThrottleSpeed", 0); }, [](MainWindow& f) { EXPECT_EQ(GuiTest::Control<QSpinBox>(f, "seThrottleSpeed")->value(), 1); }},
      // A text longer than the box lets one type is shown whole, and saved whole.
      {[](auto& k) { k.WriteString("FilesToSaveEdit", ".longer-than-10"); },
       [](MainWindow& f) { EXPECT_EQ(GuiTest::Control<QLineEdit>(f, "Edit5")->text(), ".longer-than-10"); }},
      {[](auto& k) { k.WriteString("FilesToSaveTypes", "\". tar\",.Zip .arj"); },
       [](MainWindow& f) { EXPECT_EQ(ListEntries(GuiTest::Control<QListWidget>(f, "ListBox4")), QStringList({". tar", ".arj", ".Zip"})); }},
  };
  // The sandbox is reset for each case, so no case sees values saved by the one before it.
  for (const auto& c : cases) {
    GuiTest::ResetSandbox();
    storeAll(c.store);
    start();
    c.check(form());
    stop();
  }
  // No option selected is written back as -1; a quoted entry as one entry.
  UserStore::Key key = UserStore::Key::Open(kKey);
  // The store now holds the last case's exit save: the list joined with commas, with the entry
  // that contains a space in quotes, in case-insensitive order (".arj" before ".Zip").
  EXPECT_EQ(key.ReadString("FilesToSaveTypes"), "\". tar\",.arj,.Zip");
  GuiTest::ResetSandbox();
  storeAll([](auto& k) { k.WriteString("FilesToSaveEdit", ".longer-than-10"); });
  start();
  stop();
  // The over-long text, shown whole, is also written back whole at exit.
  EXPECT_EQ(UserStore::Key::Open(kKey).ReadString("FilesToSaveEdit"), ".longer-than-10");
  GuiTest::ResetSandbox();
  storeAll([](auto& k) { k.WriteInteger("IfFileAlreadyExists", -5); });
  start();
  stop();
  // An option index read as none goes back out as -1, not as the -5 it was read from.
  EXPECT_EQ(UserStore::Key::Open(kKey).ReadInteger("IfFileAlreadyExists"), -1);
}

// Each save at exit stands on its own: a program folder that cannot take
// "useragents.txt" does not cost the user the preferences.
TEST_F(PreferencesTest, PreferencesAreSavedWhenTheUserAgentListCannotBe) {
  // The program folder is pointed at a path under a device file, which cannot hold files, so only
  // the user-agent list fails to save at exit. The old value is put back before asserting.
  const QByteArray saved = qgetenv("QUARROW_PROGRAM_DIR");
  qputenv("QUARROW_PROGRAM_DIR", "/dev/null/not-a-folder");
  start();
  control<QSpinBox>("seTimeOut")->setValue(111);
  stop();
  qputenv("QUARROW_PROGRAM_DIR", saved);
  EXPECT_EQ(UserStore::Key::Open(kKey).ReadInteger("TimeOut"), 111);
}

// A user-agent list that exists but cannot be read is reported and left as it is.
TEST_F(PreferencesTest, AnUnreadableUserAgentListIsReportedAndLeftAlone) {
  // A link whose target exists but cannot be read as a list, so the start-up read fails while the
  // file is present.
  const QString list = GuiTest::SandboxDir() + "/program/useragents.txt";
  ASSERT_TRUE(QFile::link("/proc/self/mem", list));
  GuiTest::ScriptedBoxes boxes;
  start();
  // Exactly one box, a warning, is shown at start, and the program goes on starting.
  ASSERT_EQ(boxes.Asked().size(), 1u);
  EXPECT_EQ(boxes.Asked()[0].icon, MessageBoxes::Icon::Warning);
  EXPECT_TRUE(boxes.Asked()[0].text.contains("cannot be read")) << boxes.Asked()[0].text.toStdString();
  stop();
  // The link is still in place after exit, so the exit save did not replace it.
  EXPECT_EQ(QFileInfo(list).symLinkTarget(), "/proc/self/mem") << "not replaced at exit";
}

// A string stored as an expandable string is read as the text it holds.
TEST_F(PreferencesTest, AnExpandableStringIsReadAsText) {
  // The store file is written by hand in the registry-export text format. The DownloadDir value is
  // a hex(2) string continued onto a second line with a trailing backslash, so the reader has to
  // join the two lines.
  const QString folder = GuiTest::SandboxDir() + "/config/Mirelight/Quarrow";
  QDir().mkpath(folder);
  QFile store(folder + "/Quarrow.reg");
  ASSERT_TRUE(store.open(QIODevice::WriteOnly));
  store.write("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Mirelight\\Quarrow]\r\n"
              "\"DownloadDir\"=hex(2):2f,73,72,76,2f,\\\r\n  64,6c,00\r\n\"DoSections\"=dword:00000000\r\n");
  store.close();
  start();
  EXPECT_EQ(control<QLineEdit>("Edit2")->text(), "/srv/dl");
  // DoSections comes after the expandable string and is still read as dword 0.
  EXPECT_FALSE(control<QCheckBox>("cbDoSections")->isChecked()) << "the reading goes on past it";
}

TEST_F(PreferencesTest, ADamagedStoreIsKeptAsideAndTheProgramStarts) {
  const QString folder = GuiTest::SandboxDir() + "/config/Mirelight/Quarrow";
  QDir().mkpath(folder);
  QFile damaged(folder + "/Quarrow.reg");
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  // The text ends with two literal zero bytes plus the literal's own terminator, and sizeof counts
  // all three, so three zero bytes are written after the last line.
  static const char content[] = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Mirelight\\Quarrow]\n\"DownloadDir\"=\"/x\"\n\0\0";
  damaged.write(content, sizeof content);
  damaged.close();
  start();
  // The damaged store gives nothing, not even the DownloadDir it holds, so the window shows its
  // first-start values.
  EXPECT_EQ(control<QLineEdit>("Edit2")->text(), "");
  expectFirstStartValuesFromDoSectionsOn();
  stop();
  // The damaged file is kept under a name with an "unreadable-" suffix, there is exactly one such
  // file, and the exit writes a new store in its place.
  const QStringList kept = QDir(folder).entryList({"Quarrow.reg.unreadable-*"});
  EXPECT_EQ(kept.size(), 1);
  EXPECT_TRUE(UserStore::Key::Open(kKey).ReadInteger("TimeOut").has_value()) << "a new store was written";
}

TEST_F(PreferencesTest, ResetAsksAndSetsItsOwnValues) {
  storeAll([](auto& k) { k.WriteInteger("TimeOut", 90); });
  start();
  GuiTest::ScriptedBoxes boxes;
  boxes.Answer(MessageBoxes::No);
  // Reset asks first, and No leaves every value as it was.
  control<QAction>("New1")->trigger();
  ASSERT_EQ(boxes.Asked().size(), 1u);
  EXPECT_EQ(boxes.Asked()[0].caption, "Reset Configuration?");
  EXPECT_EQ(boxes.Asked()[0].text, "Are you sure you want to reset your configuration?");
  EXPECT_EQ(boxes.Asked()[0].icon, MessageBoxes::Icon::Question);
  EXPECT_EQ(control<QSpinBox>("seTimeOut")->value(), 90) << "No changes nothing";

  boxes.Answer(MessageBoxes::Yes);
  control<QAction>("New1")->trigger();
  EXPECT_TRUE(control<QCheckBox>("cbDoSections")->isChecked());
  // Reset's values are not the first-start ones: it picks option 2 where first start shows 1, and
  // it empties Edit5 where first start shows ".zip".
  EXPECT_EQ(form().AppSettings().FileExistsAction(), 2) << "Reset picks 'Skip and start next file'";
  EXPECT_EQ(control<QLineEdit>("Edit5")->text(), "");
  EXPECT_FALSE(control<QCheckBox>("CheckBox3")->isChecked());
  EXPECT_FALSE(control<QCheckBox>("cbEncrypt")->isChecked());
  EXPECT_FALSE(control<QRadioButton>("RadioButton7")->isEnabled());
  EXPECT_FALSE(control<QCheckBox>("CheckBox4")->isChecked());
  EXPECT_EQ(control<QSpinBox>("seMaxExpand")->value(), 5000);
  EXPECT_TRUE(control<QCheckBox>("CheckBox1")->isChecked());
  EXPECT_TRUE(control<QRadioButton>("rbBlank")->isChecked());
  EXPECT_FALSE(control<QLineEdit>("edtConstRef")->isEnabled());
  EXPECT_FALSE(control<QCheckBox>("cbThrottle")->isChecked());
  EXPECT_FALSE(control<QCheckBox>("cbCookies")->isChecked());
  EXPECT_FALSE(control<QCheckBox>("cbSaveCookies")->isChecked());
  EXPECT_FALSE(control<QCheckBox>("cbAllowRedirects")->isChecked());
  EXPECT_EQ(control<QSpinBox>("seRedirMax")->value(), 5);
  EXPECT_TRUE(control<QRadioButton>("rbHttpProto11")->isChecked());
  EXPECT_EQ(control<QLabel>("Label1")->text(), "16384");
  EXPECT_EQ(control<QLabel>("Label26")->text(), "4096");
  EXPECT_EQ(control<QSpinBox>("seTimeOut")->value(), 30);
  // Kept: the file types, the proxy, the user agent, the directory.
  EXPECT_EQ(ListEntries(control<QListWidget>("ListBox4")), QStringList({".rar", ".zip"}));
  EXPECT_TRUE(control<QCheckBox>("cbUseProxy")->isChecked());
  EXPECT_EQ(control<QLineEdit>("edtProxyServer")->text(), "proxy.local");
  EXPECT_EQ(control<QComboBox>("cmbUserAgent")->currentText(), "Agent/1.0");
  // The throttle speed is kept even though Reset unticks throttling.
  EXPECT_EQ(control<QSpinBox>("seThrottleSpeed")->value(), 77);
  EXPECT_EQ(control<QLineEdit>("Edit2")->text(), "/data/downloads");
}

TEST_F(PreferencesTest, FileTypeListRules) {
  start();
  GuiTest::ScriptedBoxes boxes;
  // Puts the text into Edit5 and presses the add button (Button2).
  const auto add = [&](const QString& text) {
    control<QLineEdit>("Edit5")->setText(text);
    control<QPushButton>("Button2")->click();
  };
  add("");
  add("zip");
  ASSERT_EQ(boxes.Asked().size(), 2u);
  EXPECT_EQ(boxes.Asked()[0].text, "File extension cannot be blank.");
  // The message breaks its lines with "\r\r" before the example.
  EXPECT_EQ(boxes.Asked()[1].text, "File extensions must begin with a dot.\r\rExample:    .png");
  for (const auto& asked : boxes.Asked()) {
    EXPECT_EQ(asked.caption, "Invalid File Extension");
    EXPECT_EQ(asked.icon, MessageBoxes::Icon::Warning);
    EXPECT_EQ(asked.buttons, MessageBoxes::Ok);
  }
  add(".zip");
  // The list is sorted without regard to case: ". x" < ".arj" < ".Rar" < ".zip", a space sorting
  // before any letter.
  add(".ZIP");  // the same without regard to case: nothing, silently
  add(".Rar");
  add(".arj");
  add(". x");  // taken as it stands
  EXPECT_EQ(boxes.Asked().size(), 2u);
  EXPECT_EQ(ListEntries(control<QListWidget>("ListBox4")), QStringList({". x", ".arj", ".Rar", ".zip"}));
  EXPECT_EQ(control<QLineEdit>("Edit5")->text(), ". x") << "the box keeps its text";

  // Items 1 and 3, ".arj" and ".zip", are selected, and Button5 removes both.
  control<QListWidget>("ListBox4")->item(1)->setSelected(true);
  control<QListWidget>("ListBox4")->item(3)->setSelected(true);
  control<QPushButton>("Button5")->click();
  EXPECT_EQ(ListEntries(control<QListWidget>("ListBox4")), QStringList({". x", ".Rar"}));
  // The list's commands are enabled only by the update, so it runs before each trigger: once so
  // Select All sees items, and again so Delete Selected sees a selection.
  form().UpdateMenuStates();  // the list's commands follow its contents
  control<QAction>("SelectAll1")->trigger();
  form().UpdateMenuStates();
  control<QAction>("DeleteSelected3")->trigger();
  EXPECT_TRUE(ListEntries(control<QListWidget>("ListBox4")).isEmpty());

  // Ticking All File Types disables every control in the file-type group, and unticking it enables
  // them again.
  control<QCheckBox>("CheckBox3")->setChecked(true);
  for (QWidget* w : std::initializer_list<QWidget*>{control<QCheckBox>("CheckBox4"), control<QLineEdit>("Edit5"), control<QPushButton>("Button2"), control<QPushButton>("Button5"),
                                                    control<QListWidget>("ListBox4"), control<QLabel>("Label24"), control<QLabel>("Label25")})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  control<QCheckBox>("CheckBox3")->setChecked(false);
  EXPECT_TRUE(control<QListWidget>("ListBox4")->isEnabled());
}

TEST_F(PreferencesTest, ConnectionControlsKeepTheirDependentsInLine) {
  start();
  // Slider position 0 gives 512<<0 = 512, and position 6 gives 512<<6 = 32768.
  control<QSlider>("tbBufferRx")->setValue(0);
  EXPECT_EQ(control<QLabel>("Label1")->text(), "512");
  control<QSlider>("tbBufferSend")->setValue(6);
  EXPECT_EQ(control<QLabel>("Label26")->text(), "32768");
  // Ticking the proxy box enables the server box and fills the empty port box.
  control<QCheckBox>("cbUseProxy")->setChecked(true);
  EXPECT_EQ(control<QLineEdit>("edtProxyPort")->text(), "8080") << "an empty port box gets 8080";
  EXPECT_TRUE(control<QLineEdit>("edtProxyServer")->isEnabled());
  control<QCheckBox>("cbUseProxy")->setChecked(false);
  EXPECT_FALSE(control<QLineEdit>("edtProxyServer")->isEnabled());
  // The constant-referer option enables its label, and any other referer option disables it again.
  control<QRadioButton>("rbConstantRef")->setChecked(true);
  EXPECT_TRUE(control<QLabel>("Label2")->isEnabled());
  control<QRadioButton>("rbAutoSpoof")->setChecked(true);
  EXPECT_FALSE(control<QLabel>("Label2")->isEnabled());
  // Allowing redirects enables the label that goes with the maximum-redirects box.
  control<QCheckBox>("cbAllowRedirects")->setChecked(true);
  EXPECT_TRUE(control<QLabel>("Label28")->isEnabled());
}

}  // namespace
