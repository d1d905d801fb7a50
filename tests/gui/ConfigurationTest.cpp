// Configuration files, their encrypted form, and the password commands.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

#include "GuiTestSupport.h"
#include "TestServers.h"
#include "app/Application.h"
#include "ui/FileDialogs.h"
#include "settings/SettingsCipher.h"

namespace {

// Answers the file dialogs with one name and records what they asked.
class ChosenFile {
 public:
  // Installs a responder that records each dialog request in Asked and answers with the given
  // name. The lambda captures this, so tests keep each ChosenFile in an inner block or to the end
  // of the test, and the destructor removes it.
  explicit ChosenFile(QString name) {
    FileDialogs::SetResponder([this, name](const FileDialogs::Request& request) {
      Asked.push_back(request);
      return name;
    });
  }
  // An empty responder is installed on destruction, so no later dialog calls into this object
  // through the captured pointer.
  ~ChosenFile() { FileDialogs::SetResponder({}); }
  std::vector<FileDialogs::Request> Asked;
};

// Types into the password boxes of the next modal dialog and presses Ok (or Cancel).
GuiTest::ModalWatcher Answer(std::vector<std::pair<const char*, QString>> boxes, bool ok = true) {
  // Boxes and the Ok flag are captured by value because the watcher acts after Answer has
  // returned. Each caller keeps the returned watcher in a local, named typing, across the click
  // that opens the dialog.
  return GuiTest::ModalWatcher([boxes, ok](QWidget* dialog) {
    // Every named box is filled before any button is pressed, so the dialog's checks see all the
    // texts at once.
    for (const auto& [name, text] : boxes) dialog->findChild<QLineEdit*>(name)->setText(text);
    dialog->findChild<QPushButton*>(ok ? "btnOk" : "btnCancel")->click();
  });
}

// Each test gets a started window from SetUp. It also gets its own temporary folder for job files,
// so tests share no files on disk.
class ConfigurationTest : public GuiTest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    start();
  }
  // Joins a bare file name onto this test's temporary folder.
  QString path(const QString& name) { return QString::fromStdString(folder.Path()) + "/" + name; }
  // Gives every group the job file holds a value that differs from what opening a file with absent
  // keys yields. This lets expectJob tell a real round trip from defaults.
  void fillJob() {
    control<QLineEdit>("Edit5")->setText(".rar");
    control<QCheckBox>("CheckBox4")->setChecked(true);
    // Set in the order .zip, .arj. expectJob reads them back as .arj, .zip.
    form().AppSettings().SetFileTypes({".zip", ".arj"});
    control<QSpinBox>("seTimeOut")->setValue(77);
    control<QRadioButton>("rbAutoSpoof")->setChecked(true);
    control<QLineEdit>("edtConstRef")->setText("http://ref/");
    control<QComboBox>("cmbUserAgent")->setEditText("Agent/3");
    // Slider positions 2 and 6 are saved as BufferSizeRX=2048 and BufferSizeSend=32768. Label1 and
    // Label26 show these sizes.
    control<QSlider>("tbBufferRx")->setValue(2);
    control<QSlider>("tbBufferSend")->setValue(6);
    control<QLineEdit>("edtProxyServer")->setText("proxy.local");
    control<QCheckBox>("cbUseProxy")->setChecked(true);
    control<QLineEdit>("edtProxyPort")->setText("3128");
    control<QCheckBox>("cbDoSections")->setChecked(false);
    control<QCheckBox>("cbSecureConnections")->setChecked(true);
    control<QLineEdit>("edtCABundle")->setText("/srv/ca.pem");
    control<QSpinBox>("seSimultaneous")->setValue(6);
    control<QCheckBox>("cbModernPages")->setChecked(true);
    form().AppSettings().SetFileExistsAction(2);
    control<QLineEdit>("edtCookieField")->setText("id");
    control<QLineEdit>("edtCookieValue")->setText("42");
    control<QWidget>("Panel2")->setEnabled(true);  // out of the user's reach, but it works
    // With Panel2 enabled, Button6 takes the field and value typed above, id and 42, into
    // ListView2. expectJob reads this as one row whose second column is 42.
    control<QPushButton>("Button6")->click();
    form().Main().Rows().Append("http://host/a.zip");
    form().Main().Rows().Append("http://host/p{1-3}.jpg");
  }
  // Checks the values fillJob set after they have gone through a file. The buffers are checked
  // both by label text and by slider position, and the cookie list by its single row.
  void expectJob() {
    EXPECT_EQ(control<QLineEdit>("Edit5")->text(), ".rar");
    EXPECT_TRUE(control<QCheckBox>("CheckBox4")->isChecked());
    EXPECT_EQ(form().AppSettings().FileTypes(), (std::vector<std::string>{".arj", ".zip"}));
    EXPECT_EQ(control<QSpinBox>("seTimeOut")->value(), 77);
    EXPECT_TRUE(control<QRadioButton>("rbAutoSpoof")->isChecked());
    EXPECT_EQ(control<QLineEdit>("edtConstRef")->text(), "http://ref/");
    EXPECT_EQ(control<QComboBox>("cmbUserAgent")->currentText(), "Agent/3");
    EXPECT_EQ(control<QLabel>("Label1")->text(), "2048");
    EXPECT_EQ(control<QSlider>("tbBufferRx")->value(), 2);
    EXPECT_EQ(control<QLabel>("Label26")->text(), "32768");
    EXPECT_TRUE(control<QCheckBox>("cbUseProxy")->isChecked());
    EXPECT_EQ(control<QLineEdit>("edtProxyServer")->text(), "proxy.local");
    EXPECT_EQ(control<QLineEdit>("edtProxyPort")->text(), "3128");
    EXPECT_FALSE(control<QCheckBox>("cbDoSections")->isChecked());
    EXPECT_TRUE(control<QCheckBox>("cbSecureConnections")->isChecked());
    EXPECT_EQ(control<QLineEdit>("edtCABundle")->text(), "/srv/ca.pem");
    EXPECT_EQ(control<QSpinBox>("seSimultaneous")->value(), 6);
    EXPECT_TRUE(control<QCheckBox>("cbModernPages")->isChecked());
    EXPECT_EQ(form().AppSettings().FileExistsAction(), 2);
    ASSERT_EQ(control<QTreeWidget>("ListView2")->topLevelItemCount(), 1);
    EXPECT_EQ(control<QTreeWidget>("ListView2")->topLevelItem(0)->text(1), "42");
    ASSERT_EQ(form().Main().Rows().Count(), 2);
    EXPECT_EQ(form().Main().Rows().Caption(1), "http://host/p{1-3}.jpg");
  }
  // The same text goes into both boxes, so the match check passes and only the length rules can
  // refuse it.
  void setPassword(const QString& password) {
    auto typing = Answer({{"Edit1", password}, {"Edit2", password}});
    control<QPushButton>("btnSetInitialPassword")->click();
  }

  TestServers::TempDir folder;
};

// Saves through ToolButton3 into a plain .hfs file and checks its exact text, with CRLF line ends
// and keys in a fixed order. It then opens the file in a fresh sandbox through ToolButton2, whose
// filter accepts both .hfs and .hfe.
TEST_F(ConfigurationTest, PlainSaveAndOpenRoundTrip) {
  fillJob();
  {
    ChosenFile chosen(path("job.hfs"));
    control<QToolButton>("ToolButton3")->click();
    ASSERT_EQ(chosen.Asked.size(), 1u);
    EXPECT_EQ(chosen.Asked[0].title, "Save Settings");
    EXPECT_EQ(chosen.Asked[0].filter, "Quarrow File (*.hfs)|*.hfs");
    EXPECT_EQ(chosen.Asked[0].defaultSuffix, "hfs");
  }
  const QByteArray text = GuiTest::ReadAll(path("job.hfs"));
  EXPECT_TRUE(text.startsWith("[FileTypes]\r\nEdit=.rar\r\nAllFiles=0\r\nCaseSensitive=1\r\n")) << text.toStdString();
  EXPECT_TRUE(text.contains("[TypeList]\r\nType0=.arj\r\nType1=.zip\r\n"));
  // rbAutoSpoof is written as RefererType=1. EncryptSettings=0 is written here as in every file,
  // even the encrypted ones checked below.
  EXPECT_TRUE(text.contains("[Main]\r\nTimeOut=77\r\nRefererType=1\r\nReferer=http://ref/\r\nUserAgent=Agent/3\r\n"
                            "BufferSizeRX=2048\r\nBufferSizeSend=32768\r\nUseProxy=1\r\nDoSections=0\r\n"
                            "ProxyServer=proxy.local\r\nProxyPort=3128\r\nFileExistsAction=2\r\nEncryptSettings=0\r\nCipher=0\r\n"
                            "SecureConnections=1\r\nCABundle=/srv/ca.pem\r\nSimultaneousDownloads=6\r\n"));
  EXPECT_TRUE(text.contains("ModernPages=1\r\n"));
  EXPECT_TRUE(text.contains("[Cookies]\r\nCookieField0=id\r\nCookieValue0=42\r\n"));
  EXPECT_TRUE(text.contains("[URLS]\r\nUrl0=http://host/a.zip\r\nUrl1=http://host/p{1-3}.jpg\r\n"));

  // The sandbox is reset and the window restarted, so expectJob can only pass on values read from
  // job.hfs.
  GuiTest::ResetSandbox();
  start();
  {
    ChosenFile chosen(path("job.hfs"));
    control<QToolButton>("ToolButton2")->click();
    EXPECT_EQ(chosen.Asked[0].filter, "Quarrow Files (*.hfs; *.hfe)|*.hfs;*.hfe");
  }
  expectJob();
}

// Saving over an existing file keeps keys the program doesn't write, such as Mine, and replaces
// the URL list whole. Neither stale URL survives, though the old list was longer than the new one.
TEST_F(ConfigurationTest, SavingOverAFileKeepsForeignKeysAndReplacesLists) {
  TestServers::WriteFile(path("old.hfs").toStdString(),
                         "[Main]\r\nMine=keep\r\nRefererType=2\r\n[URLS]\r\nUrl0=http://stale/\r\nUrl1=http://stale2/\r\n");
  form().Main().Rows().Append("http://fresh/");
  for (QRadioButton* r : {control<QRadioButton>("rbBlank"), control<QRadioButton>("rbAutoSpoof"), control<QRadioButton>("rbConstantRef")}) {
    // An auto-exclusive Qt button that is checked won't uncheck itself. Exclusivity is lifted for
    // the moment, so all three referer buttons end unchecked and no RefererType is written.
    r->setAutoExclusive(false);
    r->setChecked(false);
    r->setAutoExclusive(true);
  }
  ChosenFile chosen(path("old.hfs"));
  control<QToolButton>("ToolButton3")->click();
  const QByteArray text = GuiTest::ReadAll(path("old.hfs"));
  EXPECT_TRUE(text.contains("Mine=keep"));
  EXPECT_TRUE(text.contains("RefererType=2")) << "no button checked: the old key stays";
  EXPECT_TRUE(text.contains("Url0=http://fresh/"));
  EXPECT_FALSE(text.contains("stale"));
}

TEST_F(ConfigurationTest, ReadingRulesOfTheFormat) {
  TestServers::WriteFile(path("rules.hfs").toStdString(),
                         "[Main]\r\nRefererType=3\r\nFileExistsAction=5\r\nBufferSizeRX=0x4000\r\nBufferSizeSend=1000\r\n"
                         "[Cookies]\r\nCookieField0=a\r\nCookieValue0=1\r\nCookieField1=b\r\n"
                         "[URLS]\r\nfirst=QUARW://host/x.zip\r\nsecond=http://host/y.zip\r\n");
  // These values are set away from what absent keys give: 25, off, 1 and off. The assertions below
  // then prove the file overrode them.
  control<QSpinBox>("seTimeOut")->setValue(90);
  control<QCheckBox>("cbSecureConnections")->setChecked(true);
  control<QSpinBox>("seSimultaneous")->setValue(5);
  control<QCheckBox>("cbModernPages")->setChecked(true);
  // A type left in ListBox4 shows that opening empties the type list when the file has no
  // [TypeList].
  control<QListWidget>("ListBox4")->addItem(".old");
  {
    ChosenFile chosen(path("rules.hfs"));
    control<QToolButton>("ToolButton2")->click();
  }
  EXPECT_EQ(control<QSpinBox>("seTimeOut")->value(), 25) << "an absent TimeOut gives 25";
  EXPECT_FALSE(control<QCheckBox>("cbSecureConnections")->isChecked()) << "a file older than the setting reads as off";
  EXPECT_EQ(control<QSpinBox>("seSimultaneous")->value(), 1) << "and as one file at a time";
  EXPECT_FALSE(control<QCheckBox>("cbModernPages")->isChecked()) << "and pages read by the fixed patterns";
  EXPECT_FALSE(control<QRadioButton>("rbBlank")->isChecked() || control<QRadioButton>("rbAutoSpoof")->isChecked() || control<QRadioButton>("rbConstantRef")->isChecked());
  EXPECT_EQ(form().AppSettings().FileExistsAction(), 0);
  EXPECT_EQ(control<QLabel>("Label1")->text(), "16384");
  EXPECT_EQ(control<QSlider>("tbBufferRx")->value(), 5);
  EXPECT_EQ(control<QLabel>("Label26")->text(), "2048");
  EXPECT_EQ(control<QSlider>("tbBufferSend")->value(), 2);
  EXPECT_EQ(control<QTreeWidget>("ListView2")->topLevelItemCount(), 1) << "three keys make one pair";
  EXPECT_EQ(form().Main().Rows().Caption(0), "http://host/x.zip");
  EXPECT_EQ(form().Main().Rows().Caption(1), "http://host/y.zip");
  EXPECT_EQ(control<QListWidget>("ListBox4")->count(), 0);

  TestServers::WriteFile(path("big.hfs").toStdString(), "[Main]\r\nTimeOut=400\r\n");
  ChosenFile chosen(path("big.hfs"));
  control<QToolButton>("ToolButton2")->click();
  // A TimeOut of 400 is brought down to 180.
  EXPECT_EQ(control<QSpinBox>("seTimeOut")->value(), 180);
  EXPECT_EQ(form().Main().Rows().Count(), 0) << "opening replaces the lists";
}

// Encryption needs a stored password first; cbEncrypt is checked as enabled only after
// setPassword. The save asks for the password, replaces the 100 planted bytes, and leaves only
// job.hfe in the folder.
TEST_F(ConfigurationTest, EncryptedSaveAndOpenUnderTheStoredPassword) {
  setPassword("s3cret-pw");
  ASSERT_TRUE(control<QCheckBox>("cbEncrypt")->isEnabled());
  control<QCheckBox>("cbEncrypt")->setChecked(true);
  fillJob();
  TestServers::WriteFile(path("job.hfe").toStdString(), std::string(100, '\x9c'));  // an older encrypted file
  {
    ChosenFile chosen(path("job.hfe"));
    auto typing = Answer({{"Edit1", "s3cret-pw"}});
    control<QToolButton>("ToolButton3")->click();
    EXPECT_EQ(chosen.Asked[0].filter, "Encrypted Quarrow File (*.hfe)|*.hfe");
    EXPECT_EQ(chosen.Asked[0].defaultSuffix, "hfe");
  }
  const QByteArray encrypted = GuiTest::ReadAll(path("job.hfe"));
  EXPECT_FALSE(encrypted.contains("[Main]"));
  EXPECT_FALSE(encrypted.contains("proxy.local"));
  EXPECT_EQ(QDir(QString::fromStdString(folder.Path())).entryList(QDir::Files), QStringList({"job.hfe"}))
      << "no plain or temporary file survives";
  // The plain text inside is a fresh job, not merged with the old ciphertext.
  ASSERT_TRUE(SettingsCipher::DecryptSettingsFile(path("job.hfe").toStdString(), path("plain").toStdString(),
                                                        "s3cret-pw"));
  // The decrypted text starts at [FileTypes], as a fresh plain save does. Nothing of the planted
  // bytes was kept.
  EXPECT_TRUE(GuiTest::ReadAll(path("plain")).startsWith("[FileTypes]"));
  // Removed, so that the later folder listings again hold only job.hfe.
  QFile::remove(path("plain"));

  // A fresh program opens it with the same password.
  windows.reset();
  // A new window set opens the file using only the password typed at the prompt.
  start();
  {
    ChosenFile chosen(path("job.hfe"));
    auto typing = Answer({{"Edit1", "s3cret-pw"}});
    control<QToolButton>("ToolButton2")->click();
  }
  expectJob();
  EXPECT_TRUE(control<QCheckBox>("cbEncrypt")->isChecked())
      << "files always say EncryptSettings=0, but a job that came encrypted is saved encrypted";
  EXPECT_EQ(GuiTest::Control<QLineEdit>(*windows->Dialogs().enterPassword, "Edit1")->text(), "") << "the password box is emptied";
  EXPECT_EQ(QDir(QString::fromStdString(folder.Path())).entryList(QDir::Files), QStringList({"job.hfe"}));

  // A wrong password loads nothing and leaves nothing behind.
  GuiTest::ScriptedBoxes boxes;
  // The two loaded rows plus this one make three. A count of three after the failed open shows
  // nothing was replaced.
  form().Main().Rows().Append("http://kept/");
  {
    ChosenFile chosen(path("job.hfe"));
    // Differs from the stored password only in the case of its first letter. IsStoredPassword is
    // case-sensitive, as SetPasswordChecksInOrder shows.
    auto typing = Answer({{"Edit1", "S3cret-pw"}});
    control<QToolButton>("ToolButton2")->click();
  }
  ASSERT_EQ(boxes.Asked().size(), 1u);
  EXPECT_EQ(boxes.Asked()[0].text, "Failed to decrypt job.hfe");
  EXPECT_EQ(form().Main().Rows().Count(), 3) << "the lists keep their contents";
  EXPECT_EQ(QDir(QString::fromStdString(folder.Path())).entryList(QDir::Files), QStringList({"job.hfe"}));
}

// With no stored password, an encrypted save refuses whatever password is typed and writes no file
// at all.
TEST_F(ConfigurationTest, EncryptedSaveRefusesAnotherPassword) {
  control<QCheckBox>("cbEncrypt")->setChecked(true);  // restored from the store while no password exists
  GuiTest::ScriptedBoxes boxes;
  ChosenFile chosen(path("job.hfe"));
  auto typing = Answer({{"Edit1", "anything"}});
  control<QToolButton>("ToolButton3")->click();
  ASSERT_EQ(boxes.Asked().size(), 1u);
  EXPECT_EQ(boxes.Asked()[0].text, "That is not your stored password. Not saved");
  EXPECT_FALSE(QFile::exists(path("job.hfe")));
}

// ".HFE" is as encrypted as ".hfe"; and a job file holding binary data (a
// ciphertext under a plain name) is refused, never applied as settings.
TEST_F(ConfigurationTest, EncryptedFilesWhateverTheCaseAndBinaryFilesRefused) {
  setPassword("s3cret-pw");
  control<QCheckBox>("cbEncrypt")->setChecked(true);
  control<QSpinBox>("seTimeOut")->setValue(77);
  form().Main().Rows().Append("http://host/a.zip");
  {
    ChosenFile chosen(path("job.hfe"));
    auto typing = Answer({{"Edit1", "s3cret-pw"}});
    control<QToolButton>("ToolButton3")->click();
  }
  // Two copies of the same ciphertext: one under an upper-case encrypted suffix, one under the
  // plain .hfs suffix.
  QFile::copy(path("job.hfe"), path("JOB.HFE"));
  QFile::copy(path("job.hfe"), path("cipher.hfs"));
  form().Main().Rows().Clear();
  // TimeOut is moved away from the saved 77, so reading 77 back proves the upper-case file was
  // decrypted and applied.
  control<QSpinBox>("seTimeOut")->setValue(5);
  {
    ChosenFile chosen(path("JOB.HFE"));
    auto typing = Answer({{"Edit1", "s3cret-pw"}});
    control<QToolButton>("ToolButton2")->click();
  }
  EXPECT_EQ(form().Main().Rows().Count(), 1) << "decrypted and loaded";
  EXPECT_EQ(control<QSpinBox>("seTimeOut")->value(), 77);

  GuiTest::ScriptedBoxes boxes;
  // Set to 5 again, so an unchanged 5 after the failed open shows no setting came from the binary
  // file.
  control<QSpinBox>("seTimeOut")->setValue(5);
  ChosenFile chosen(path("cipher.hfs"));
  control<QToolButton>("ToolButton2")->click();
  ASSERT_EQ(boxes.Asked().size(), 1u);
  EXPECT_EQ(boxes.Asked()[0].text, "Failed to open cipher.hfs");
  EXPECT_EQ(form().Main().Rows().Count(), 1) << "nothing of the garbage is applied";
  EXPECT_EQ(control<QSpinBox>("seTimeOut")->value(), 5);
}

// Each refusal names the first failed check. A mismatch is reported even when one box is empty.
// Two empty boxes are reported as blank. Four characters fall below the 5 to 32 range, and the box
// itself takes at most 32.
TEST_F(ConfigurationTest, SetPasswordChecksInOrder) {
  GuiTest::ScriptedBoxes boxes;
  const auto set = [&](const QString& first, const QString& second) {
    auto typing = Answer({{"Edit1", first}, {"Edit2", second}});
    control<QPushButton>("btnSetInitialPassword")->click();
  };
  set("", "filled");
  set("", "");
  set("abcd", "abcd");
  ASSERT_EQ(boxes.Asked().size(), 3u);
  EXPECT_EQ(boxes.Asked()[0].text, "Passwords don't match!");
  EXPECT_EQ(boxes.Asked()[1].text, "Password cannot be blank");
  EXPECT_EQ(boxes.Asked()[2].text, "Password too short. 5-32 chars");
  EXPECT_FALSE(form().Password().IsSet());
  EXPECT_EQ(GuiTest::Control<QLineEdit>(*windows->Dialogs().setPassword, "Edit1")->maxLength(), 32);
  set("abcde", "abcde");
  EXPECT_EQ(boxes.Asked().size(), 3u);
  EXPECT_TRUE(form().Password().IsSet());
  EXPECT_FALSE(control<QPushButton>("btnSetInitialPassword")->isEnabled());
  EXPECT_TRUE(control<QPushButton>("btnSetNewPassword")->isEnabled());
  EXPECT_TRUE(control<QCheckBox>("cbEncrypt")->isEnabled());
  EXPECT_TRUE(form().Password().IsStoredPassword("abcde"));
  EXPECT_FALSE(form().Password().IsStoredPassword("ABCDE"));
}

// The checks come in a fixed order: all boxes filled, then the new boxes match, then the old
// password is right, then the length. The third call has a wrong old password but matching new
// ones, so its message places the old-password check after the match check.
TEST_F(ConfigurationTest, ChangePasswordChecksInOrder) {
  setPassword("first-pw");
  GuiTest::ScriptedBoxes boxes;
  const auto change = [&](const QString& old, const QString& fresh, const QString& confirm) {
    auto typing = Answer({{"Edit3", old}, {"Edit1", fresh}, {"Edit2", confirm}});
    control<QPushButton>("btnSetNewPassword")->click();
  };
  change("first-pw", "", "x");
  change("wrong", "new-pw-1", "new-pw-2");
  change("wrong", "new-pw-1", "new-pw-1");
  change("first-pw", "abc", "abc");
  const QStringList expected = {"You must fill all boxes, pw not changed",
                                "New password boxes don't match, pw not changed",
                                "Old password is incorrect, pw not changed", "Password too short. 5-32 chars"};
  ASSERT_EQ(boxes.Asked().size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(boxes.Asked()[static_cast<std::size_t>(i)].text, expected[i]);
  EXPECT_TRUE(form().Password().IsStoredPassword("first-pw"));
  change("first-pw", "second-pw", "second-pw");
  EXPECT_TRUE(form().Password().IsStoredPassword("second-pw"));
  // The old-password box of the change dialog is empty after a successful change.
  EXPECT_EQ(GuiTest::Control<QLineEdit>(*windows->Dialogs().changePassword, "Edit3")->text(), "") << "the boxes are wiped after a change";
}

}  // namespace
