// The stored preferences, the Reset command and the file-type list.
#include <gtest/gtest.h>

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
#include <functional>

#include "GuiTestSupport.h"
#include "app/Application.h"
#include "settings/UserStore.h"

namespace {

constexpr const char* kKey = "Software\\Mirelight\\Quarrow";

QStringList ListEntries(const QListWidget* list) {
  QStringList entries;
  for (int i = 0; i < list->count(); ++i) entries << list->item(i)->text();
  return entries;
}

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
    key.WriteInteger("HTTPRxBufferPos", 1);
    key.WriteInteger("HTTPSendBufferPos", 6);
    key.WriteBool("HTTPUseProxy", true);
    key.WriteString("HTTPProxyServer", "proxy.local");
    key.WriteString("HTTPProxyPort", "3128");
    key.WriteInteger("frmTop", 10);
    key.WriteInteger("frmLeft", 20);
    if (change) change(key);
  }

  void expectFirstStartValuesFromDoSectionsOn() {
    EXPECT_TRUE(form().cbDoSections->isChecked());
    EXPECT_EQ(form().FileExistsAction(), 1);
    EXPECT_EQ(form().Edit5->text(), ".zip");
    EXPECT_EQ(form().seMaxExpand->value(), 5000);
    EXPECT_TRUE(form().CheckBox1->isChecked());
    EXPECT_TRUE(form().rbBlank->isChecked());
    EXPECT_EQ(form().seTimeOut->value(), 30);
    EXPECT_EQ(form().seThrottleSpeed->value(), 50);
    EXPECT_EQ(form().seRedirMax->value(), 5);
    EXPECT_TRUE(form().rbHttpProto11->isChecked());
    EXPECT_EQ(form().Label1->text(), "16384");
    EXPECT_EQ(form().Label26->text(), "4096");
    EXPECT_FALSE(form().cbUseProxy->isChecked());
    EXPECT_TRUE(ListEntries(form().ListBox4).isEmpty());
  }
};

TEST_F(PreferencesTest, FirstStartShowsDefaultsAndExitStoresAll31Values) {
  start();
  EXPECT_EQ(form().Edit2->text(), "");
  expectFirstStartValuesFromDoSectionsOn();
  EXPECT_FALSE(form().seThrottleSpeed->isEnabled()) << "the first show brings dependent controls in line";
  EXPECT_FALSE(form().seRedirMax->isEnabled());
  EXPECT_FALSE(form().edtConstRef->isEnabled());
  EXPECT_TRUE(form().btnSetInitialPassword->isEnabled());
  EXPECT_FALSE(form().btnSetNewPassword->isEnabled());
  EXPECT_FALSE(form().cbEncrypt->isEnabled());
  stop();

  UserStore::Key key = UserStore::Key::Open(kKey);
  const char* strings[] = {"DownloadDir", "FilesToSaveEdit", "FilesToSaveTypes", "HTTPRefererConst", "HTTPUserAgent",
                           "HTTPProxyServer", "HTTPProxyPort"};
  const char* numbers[] = {"DoSections", "IfFileAlreadyExists", "FilesToSaveAll", "FilesToSaveCase", "EncSav",
                           "TimeOut", "MaxExpandURL", "DoLog", "HTTPReferer", "HTTPThrottle", "HTTPThrottleSpeed",
                           "HTTPAllowCookies", "HTTPSaveCookies", "HTTPEncryptCookies", "HTTPAllowRedirects",
                           "HTTPRedirectsMax", "HTTPProtocol1_1", "HTTPRxBuffer", "HTTPSendBuffer", "HTTPRxBufferPos",
                           "HTTPSendBufferPos", "HTTPUseProxy", "frmTop", "frmLeft"};
  EXPECT_EQ(std::size(strings) + std::size(numbers), 31u);
  for (const char* name : strings) EXPECT_TRUE(key.ReadString(name).has_value() && key.ValueExists(name)) << name;
  for (const char* name : numbers) EXPECT_TRUE(key.ReadInteger(name).has_value()) << name;
  EXPECT_EQ(key.ReadInteger("IfFileAlreadyExists"), 1);
  EXPECT_EQ(key.ReadInteger("HTTPRxBuffer"), 16384);
  EXPECT_EQ(key.ReadInteger("MaxExpandURL"), 5000);
}

TEST_F(PreferencesTest, EverySettingSurvivesARestart) {
  storeAll();
  start();
  EXPECT_EQ(form().Edit2->text(), "/data/downloads");
  EXPECT_FALSE(form().cbDoSections->isChecked());
  EXPECT_EQ(form().FileExistsAction(), 0);
  EXPECT_EQ(form().Edit5->text(), ".rar");
  EXPECT_TRUE(form().CheckBox3->isChecked());
  EXPECT_FALSE(form().ListBox4->isEnabled()) << "All File Types locks the list";
  EXPECT_TRUE(form().CheckBox4->isChecked());
  EXPECT_EQ(ListEntries(form().ListBox4), QStringList({".rar", ".zip"}));
  EXPECT_TRUE(form().cbEncrypt->isChecked());
  EXPECT_FALSE(form().cbEncrypt->isEnabled()) << "no password is stored";
  EXPECT_TRUE(form().RadioButton7->isEnabled());
  EXPECT_EQ(form().seTimeOut->value(), 90);
  EXPECT_EQ(form().seMaxExpand->value(), 123);
  EXPECT_FALSE(form().CheckBox1->isChecked());
  EXPECT_TRUE(form().rbConstantRef->isChecked());
  EXPECT_TRUE(form().edtConstRef->isEnabled());
  EXPECT_EQ(form().edtConstRef->text(), "http://ref.example/");
  EXPECT_EQ(form().cmbUserAgent->currentText(), "Agent/1.0");
  EXPECT_TRUE(form().cbThrottle->isChecked());
  EXPECT_TRUE(form().seThrottleSpeed->isEnabled());
  EXPECT_EQ(form().seThrottleSpeed->value(), 77);
  EXPECT_TRUE(form().cbCookies->isChecked());
  EXPECT_TRUE(form().cbSaveCookies->isChecked());
  EXPECT_TRUE(form().cbEncryptCookies->isChecked());
  EXPECT_TRUE(form().cbAllowRedirects->isChecked());
  EXPECT_EQ(form().seRedirMax->value(), 9);
  EXPECT_TRUE(form().rbHttpProto10->isChecked());
  EXPECT_EQ(form().tbBufferRx->value(), 1);
  EXPECT_EQ(form().Label1->text(), "1024");
  EXPECT_EQ(form().tbBufferSend->value(), 6);
  EXPECT_EQ(form().Label26->text(), "32768");
  EXPECT_TRUE(form().cbUseProxy->isChecked());
  EXPECT_TRUE(form().edtProxyServer->isEnabled());
  EXPECT_EQ(form().edtProxyServer->text(), "proxy.local");
  EXPECT_EQ(form().edtProxyPort->text(), "3128");
  stop();

  // Saved again unchanged, everything reads back the same.
  start();
  EXPECT_EQ(form().Edit2->text(), "/data/downloads");
  EXPECT_EQ(ListEntries(form().ListBox4), QStringList({".rar", ".zip"}));
  EXPECT_EQ(form().seTimeOut->value(), 90);
  EXPECT_EQ(form().edtProxyPort->text(), "3128");
}

TEST_F(PreferencesTest, ReadingEndsSilentlyAtTheFirstAbsentNumber) {
  storeAll([](UserStore::Key& key) { key.WriteString("DoSections", "1"); });  // wrongly typed
  start();
  EXPECT_EQ(form().Edit2->text(), "/data/downloads") << "the value before it stays applied";
  expectFirstStartValuesFromDoSectionsOn();
}

TEST_F(PreferencesTest, AStoreWithoutTimeOutRestoresEverythingElse) {
  storeAll({}, /*withTimeOut=*/false);
  start();
  EXPECT_EQ(form().seTimeOut->value(), 30);
  EXPECT_EQ(form().edtProxyServer->text(), "proxy.local");
  EXPECT_EQ(form().seRedirMax->value(), 9);
}

TEST_F(PreferencesTest, OutOfRangeValuesAreClampedOrTakenAsTheyAre) {
  struct Case {
    std::function<void(UserStore::Key&)> store;
    std::function<void(TForm1&)> check;
  };
  const Case cases[] = {
      {[](auto& k) { k.WriteInteger("IfFileAlreadyExists", 7); }, [](TForm1& f) { EXPECT_EQ(f.FileExistsAction(), 2); }},
      {[](auto& k) { k.WriteInteger("IfFileAlreadyExists", -5); }, [](TForm1& f) { EXPECT_EQ(f.FileExistsAction(), -1); }},
      {[](auto& k) { k.WriteInteger("HTTPReferer", 5); }, [](TForm1& f) { EXPECT_TRUE(f.rbConstantRef->isChecked()); }},
      {[](auto& k) { k.WriteInteger("HTTPRxBufferPos", 9); k.WriteInteger("HTTPRxBuffer", 512); },
       [](TForm1& f) { EXPECT_EQ(f.tbBufferRx->value(), 6); EXPECT_EQ(f.Label1->text(), "32768"); }},
      {[](auto& k) { k.WriteInteger("TimeOut", 500); }, [](TForm1& f) { EXPECT_EQ(f.seTimeOut->value(), 180); }},
      {[](auto& k) { k.WriteInteger("MaxExpandURL", -3); }, [](TForm1& f) { EXPECT_EQ(f.seMaxExpand->value(), -3); }},
      {[](auto& k) { k.WriteInteger("MaxExpandURL", 0); }, [](TForm1& f) { EXPECT_EQ(f.seMaxExpand->value(), 0); }},
      {[](auto& k) { k.WriteInteger("HTTPThrottleSpeed", 0); }, [](TForm1& f) { EXPECT_EQ(f.seThrottleSpeed->value(), 1); }},
      {[](auto& k) { k.WriteString("FilesToSaveTypes", "\". tar\",.Zip .arj"); },
       [](TForm1& f) { EXPECT_EQ(ListEntries(f.ListBox4), QStringList({". tar", ".arj", ".Zip"})); }},
  };
  for (const auto& c : cases) {
    GuiTest::ResetSandbox();
    storeAll(c.store);
    start();
    c.check(form());
    stop();
  }
  // No option selected is written back as -1; a quoted entry as one entry.
  UserStore::Key key = UserStore::Key::Open(kKey);
  EXPECT_EQ(key.ReadString("FilesToSaveTypes"), "\". tar\",.arj,.Zip");
  GuiTest::ResetSandbox();
  storeAll([](auto& k) { k.WriteInteger("IfFileAlreadyExists", -5); });
  start();
  stop();
  EXPECT_EQ(UserStore::Key::Open(kKey).ReadInteger("IfFileAlreadyExists"), -1);
}

TEST_F(PreferencesTest, ADamagedStoreIsKeptAsideAndTheProgramStarts) {
  const QString folder = GuiTest::SandboxDir() + "/config/Mirelight/Quarrow";
  QDir().mkpath(folder);
  QFile damaged(folder + "/Quarrow.reg");
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  static const char content[] = "REGEDIT4\n[HKEY_CURRENT_USER\\Software\\Mirelight\\Quarrow]\n\"DownloadDir\"=\"/x\"\n\0\0";
  damaged.write(content, sizeof content);
  damaged.close();
  start();
  EXPECT_EQ(form().Edit2->text(), "");
  expectFirstStartValuesFromDoSectionsOn();
  stop();
  const QStringList kept = QDir(folder).entryList({"Quarrow.reg.unreadable-*"});
  EXPECT_EQ(kept.size(), 1);
  EXPECT_TRUE(UserStore::Key::Open(kKey).ReadInteger("TimeOut").has_value()) << "a new store was written";
}

TEST_F(PreferencesTest, ResetAsksAndSetsItsOwnValues) {
  storeAll([](auto& k) { k.WriteInteger("TimeOut", 90); });
  start();
  GuiTest::ScriptedBoxes boxes;
  boxes.Answer(MessageBoxes::No);
  form().New1Click();
  ASSERT_EQ(boxes.Asked().size(), 1u);
  EXPECT_EQ(boxes.Asked()[0].caption, "Reset Configuration?");
  EXPECT_EQ(boxes.Asked()[0].text, "Are you sure you want to reset your configuration?");
  EXPECT_EQ(boxes.Asked()[0].icon, MessageBoxes::Icon::Question);
  EXPECT_EQ(form().seTimeOut->value(), 90) << "No changes nothing";

  boxes.Answer(MessageBoxes::Yes);
  form().New1Click();
  EXPECT_TRUE(form().cbDoSections->isChecked());
  EXPECT_EQ(form().FileExistsAction(), 2) << "Reset picks 'Skip and start next file'";
  EXPECT_EQ(form().Edit5->text(), "");
  EXPECT_FALSE(form().CheckBox3->isChecked());
  EXPECT_FALSE(form().cbEncrypt->isChecked());
  EXPECT_FALSE(form().RadioButton7->isEnabled());
  EXPECT_FALSE(form().CheckBox4->isChecked());
  EXPECT_EQ(form().seMaxExpand->value(), 5000);
  EXPECT_TRUE(form().CheckBox1->isChecked());
  EXPECT_TRUE(form().rbBlank->isChecked());
  EXPECT_FALSE(form().edtConstRef->isEnabled());
  EXPECT_FALSE(form().cbThrottle->isChecked());
  EXPECT_FALSE(form().cbCookies->isChecked());
  EXPECT_FALSE(form().cbSaveCookies->isChecked());
  EXPECT_FALSE(form().cbAllowRedirects->isChecked());
  EXPECT_EQ(form().seRedirMax->value(), 5);
  EXPECT_TRUE(form().rbHttpProto11->isChecked());
  EXPECT_EQ(form().Label1->text(), "16384");
  EXPECT_EQ(form().Label26->text(), "4096");
  EXPECT_EQ(form().seTimeOut->value(), 30);
  // Kept: the file types, the proxy, the user agent, the directory.
  EXPECT_EQ(ListEntries(form().ListBox4), QStringList({".rar", ".zip"}));
  EXPECT_TRUE(form().cbUseProxy->isChecked());
  EXPECT_EQ(form().edtProxyServer->text(), "proxy.local");
  EXPECT_EQ(form().cmbUserAgent->currentText(), "Agent/1.0");
  EXPECT_EQ(form().seThrottleSpeed->value(), 77);
  EXPECT_EQ(form().Edit2->text(), "/data/downloads");
}

TEST_F(PreferencesTest, FileTypeListRules) {
  start();
  GuiTest::ScriptedBoxes boxes;
  const auto add = [&](const QString& text) {
    form().Edit5->setText(text);
    form().Button2Click();
  };
  add("");
  add("zip");
  ASSERT_EQ(boxes.Asked().size(), 2u);
  EXPECT_EQ(boxes.Asked()[0].text, "File extension cannot be blank.");
  EXPECT_EQ(boxes.Asked()[1].text, "File extensions must begin with a dot.\r\rExample:    .png");
  for (const auto& asked : boxes.Asked()) {
    EXPECT_EQ(asked.caption, "Invalid File Extension");
    EXPECT_EQ(asked.icon, MessageBoxes::Icon::Warning);
    EXPECT_EQ(asked.buttons, MessageBoxes::Ok);
  }
  add(".zip");
  add(".ZIP");  // the same without regard to case: nothing, silently
  add(".Rar");
  add(".arj");
  add(". x");  // taken as it stands
  EXPECT_EQ(boxes.Asked().size(), 2u);
  EXPECT_EQ(ListEntries(form().ListBox4), QStringList({". x", ".arj", ".Rar", ".zip"}));
  EXPECT_EQ(form().Edit5->text(), ". x") << "the box keeps its text";

  form().ListBox4->item(1)->setSelected(true);
  form().ListBox4->item(3)->setSelected(true);
  form().Button5Click();
  EXPECT_EQ(ListEntries(form().ListBox4), QStringList({". x", ".Rar"}));
  form().SelectAll1Click();
  form().DeleteSelected3Click();
  EXPECT_TRUE(ListEntries(form().ListBox4).isEmpty());

  form().CheckBox3->setChecked(true);
  for (QWidget* w : std::initializer_list<QWidget*>{form().CheckBox4, form().Edit5, form().Button2, form().Button5,
                                                    form().ListBox4, form().Label24, form().Label25})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  form().CheckBox3->setChecked(false);
  EXPECT_TRUE(form().ListBox4->isEnabled());
}

TEST_F(PreferencesTest, ConnectionControlsKeepTheirDependentsInLine) {
  start();
  form().tbBufferRx->setValue(0);
  EXPECT_EQ(form().Label1->text(), "512");
  form().tbBufferSend->setValue(6);
  EXPECT_EQ(form().Label26->text(), "32768");
  form().cbUseProxy->setChecked(true);
  EXPECT_EQ(form().edtProxyPort->text(), "8080") << "an empty port box gets 8080";
  EXPECT_TRUE(form().edtProxyServer->isEnabled());
  form().cbUseProxy->setChecked(false);
  EXPECT_FALSE(form().edtProxyServer->isEnabled());
  form().rbConstantRef->setChecked(true);
  EXPECT_TRUE(form().Label2->isEnabled());
  form().rbAutoSpoof->setChecked(true);
  EXPECT_FALSE(form().Label2->isEnabled());
  form().cbAllowRedirects->setChecked(true);
  EXPECT_TRUE(form().Label28->isEnabled());
}

}  // namespace
