// The Connection Settings tab and the window's HTTP client: settings that
// reach the client, the user-agent list file, the credential dialog, the
// activity log and the progress display.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>

#include "GuiTestSupport.h"
#include "TestServers.h"
#include "app/Application.h"

namespace {

// The sandbox's program folder, where these tests expect the user-agent list and the log file to
// be.
QString ProgramDir() { return GuiTest::SandboxDir() + "/program"; }

// Fixture with two shortcuts: the client's live settings and the full path of the current log
// file.
class ConnectionTabTest : public GuiTest::WindowTest {
 protected:
  // Returns a reference, so each check reads the settings as they stand at that moment.
  HttpSettings& client() { return form().Client().Settings(); }
  // The name comes from the running window, so call this after each start(); a later start may
  // give a different name.
  QString logPath() { return ProgramDir() + "/" + QString::fromStdString(form().LogFileName()); }
};

// Some controls write the client the moment they change, while the time-out, redirect maximum and
// cookie box reach it only when ApplyConnectionSettings runs; this test checks both groups in
// turn.
TEST_F(ConnectionTabTest, ControlsReachTheClientAtOnceAndBeforeEachRun) {
  start();
  EXPECT_EQ(client().readTimeoutMs, 0) << "the time-out is copied before a run, not on change";
  control<QSpinBox>("seTimeOut")->setValue(180);
  control<QComboBox>("cmbUserAgent")->setEditText("Agent/2");
  control<QCheckBox>("cbAllowRedirects")->setChecked(true);
  control<QSpinBox>("seRedirMax")->setValue(9);
  control<QRadioButton>("rbHttpProto10")->setChecked(true);
  // The slider positions give buffer sizes in bytes: receive position 0 gives 512 and send
  // position 6 gives 32768, as checked below.
  control<QSlider>("tbBufferRx")->setValue(0);
  control<QSlider>("tbBufferSend")->setValue(6);
  control<QCheckBox>("cbCookies")->setChecked(true);
  // The speed box is in KB per second: 3 reaches the client as 3 * 1024 bytes per second once the
  // throttle box is checked.
  control<QSpinBox>("seThrottleSpeed")->setValue(3);
  control<QCheckBox>("cbThrottle")->setChecked(true);
  EXPECT_EQ(client().userAgent, "Agent/2");
  EXPECT_TRUE(client().handleRedirects);
  EXPECT_TRUE(client().http10);
  EXPECT_EQ(client().recvBufferSize, 512);
  EXPECT_EQ(client().sendBufferSize, 32768);
  EXPECT_EQ(client().throttleBytesPerSecond, 3 * 1024);

  // Copies the deferred settings; the time-out box counts seconds, so 180 arrives as 180000 ms.
  form().ApplyConnectionSettings();
  EXPECT_EQ(client().readTimeoutMs, 180000);
  EXPECT_EQ(client().redirectMaximum, 9);
  EXPECT_TRUE(client().allowCookies);

  control<QCheckBox>("cbThrottle")->setChecked(false);
  EXPECT_EQ(client().throttleBytesPerSecond, 0) << "unchecking removes the limit at once";
  form().ApplyConnectionSettings();
  EXPECT_EQ(client().throttleBytesPerSecond, 0);

  // At apply time the buffer sizes are read back from Label1 and Label26; text that is no number,
  // or empty, falls back to 16384 for receive and 8192 for send.
  control<QLabel>("Label1")->setText("not a number");
  control<QLabel>("Label26")->setText("");
  form().ApplyConnectionSettings();
  EXPECT_EQ(client().recvBufferSize, 16384);
  EXPECT_EQ(client().sendBufferSize, 8192);
}

// Settings that an older store lacks must open with values that keep the old behaviour, and once
// changed must survive a stop and a fresh start.
TEST_F(ConnectionTabTest, SettingsAddedSinceReadAsTheirDefaultsUntilChangedAndThenStored) {
  start();
  auto* secure = control<QCheckBox>("cbSecureConnections");
  EXPECT_FALSE(secure->isChecked()) << "a store without the value (an older program's) reads as off";
  EXPECT_EQ(control<QSpinBox>("seSimultaneous")->value(), 1) << "one file at a time, as before";
  EXPECT_FALSE(control<QCheckBox>("cbModernPages")->isChecked()) << "pages read by the fixed patterns, as before";
  control<QSpinBox>("seSimultaneous")->setValue(8);
  control<QCheckBox>("cbModernPages")->setChecked(true);
  // The CA bundle box stays disabled until secure connections is checked.
  EXPECT_FALSE(control<QLineEdit>("edtCABundle")->isEnabled());
  secure->setChecked(true);
  control<QLineEdit>("edtCABundle")->setText("/etc/private/ca.pem");
  EXPECT_TRUE(client().secureConnections) << "at once, like the other boxes";
  EXPECT_EQ(client().extraCaBundle, "/etc/private/ca.pem");
  // Closes the window; the following start() opens a new one against the same store, so every
  // check after it reads stored values.
  stop();

  start();
  EXPECT_TRUE(control<QCheckBox>("cbSecureConnections")->isChecked());
  EXPECT_TRUE(control<QLineEdit>("edtCABundle")->isEnabled());
  EXPECT_EQ(control<QLineEdit>("edtCABundle")->text(), "/etc/private/ca.pem");
  EXPECT_TRUE(client().secureConnections);
  EXPECT_EQ(control<QSpinBox>("seSimultaneous")->value(), 8);
  EXPECT_TRUE(control<QCheckBox>("cbModernPages")->isChecked());
}

TEST_F(ConnectionTabTest, ProxyBoxesAndTheirRules) {
  start();
  control<QLineEdit>("edtProxyServer")->setText("proxy.local");
  control<QCheckBox>("cbUseProxy")->setChecked(true);
  // Checking the box with an empty port fills in 8080 and hands server and port to the client at
  // once.
  EXPECT_EQ(control<QLineEdit>("edtProxyPort")->text(), "8080");
  EXPECT_EQ(client().proxyServer, "proxy.local");
  EXPECT_EQ(client().proxyPort, 8080);
  // The port text is parsed only at apply time; when the parse fails the client gets 8080 and the
  // box keeps the text as typed.
  control<QLineEdit>("edtProxyPort")->setText("31x");
  form().ApplyConnectionSettings();
  EXPECT_EQ(client().proxyPort, 8080) << "a port that is no number gives 8080";
  EXPECT_EQ(control<QLineEdit>("edtProxyPort")->text(), "31x") << "the box keeps its text";
  control<QCheckBox>("cbUseProxy")->setChecked(false);
  EXPECT_EQ(client().proxyServer, "") << "unchecked: direct connections";
  // Even with the box checked, an empty server leaves the client's proxy server empty.
  control<QLineEdit>("edtProxyServer")->clear();
  control<QCheckBox>("cbUseProxy")->setChecked(true);
  EXPECT_EQ(client().proxyServer, "") << "an empty server connects directly";
}

TEST_F(ConnectionTabTest, UserAgentListFileAndButtons) {
  start();
  // At first start the file holds one empty entry, written with a CR LF ending.
  EXPECT_EQ(GuiTest::ReadAll(ProgramDir() + "/useragents.txt"), "\r\n") << "created from the first-start list at first show";
  const auto choices = [&] { return form().Connection().UserAgentChoices(); };
  control<QComboBox>("cmbUserAgent")->setEditText("zeta/1");
  // BitBtn3 adds the box text unless an entry equal to it ignoring case is already there; BitBtn4
  // removes the entry that matches ignoring case. The list stays sorted ignoring case with the
  // empty entry first, so the three adds give "", "Alpha/2", "zeta/1".
  control<QPushButton>("BitBtn3")->click();
  control<QComboBox>("cmbUserAgent")->setEditText("Alpha/2");
  control<QPushButton>("BitBtn3")->click();
  control<QComboBox>("cmbUserAgent")->setEditText("ALPHA/2");
  control<QPushButton>("BitBtn3")->click();  // differs only in case: nothing
  EXPECT_EQ(choices(), QStringList({"", "Alpha/2", "zeta/1"}));
  EXPECT_EQ(control<QComboBox>("cmbUserAgent")->currentText(), "ALPHA/2") << "the text stays in the box";
  control<QComboBox>("cmbUserAgent")->setEditText("ZETA/1");
  control<QPushButton>("BitBtn4")->click();
  EXPECT_EQ(choices(), QStringList({"", "Alpha/2"}));
  // The list is written at stop, each entry followed by CR LF, so the empty entry gives the
  // leading "\r\n".
  stop();
  EXPECT_EQ(GuiTest::ReadAll(ProgramDir() + "/useragents.txt"), "\r\nAlpha/2\r\n");

  // An existing file is read at first show, sorted without regard to case,
  // with CR LF, CR or LF ending its lines.
  QFile file(ProgramDir() + "/useragents.txt");
  // Overwrites the list with mixed line endings before the next start reads it.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("b-agent\rA-agent\nc-agent\r\n");
  file.close();
  start();
  // The file no longer holds an empty entry, so the choices hold none either.
  EXPECT_EQ(choices(), QStringList({"A-agent", "b-agent", "c-agent"}));
}

TEST_F(ConnectionTabTest, CookiePanelAddsEntries) {
  start();
  control<QLineEdit>("edtCookieField")->setText("session");
  control<QLineEdit>("edtCookieValue")->setText("abc");
  // Panel2 is disabled on the tab; enabling it lets Button6 be clicked, which appends field and
  // value as one row and leaves the field box as it was.
  control<QWidget>("Panel2")->setEnabled(true);  // out of the user's reach, but it works
  control<QPushButton>("Button6")->click();
  ASSERT_EQ(control<QTreeWidget>("ListView2")->topLevelItemCount(), 1);
  EXPECT_EQ(control<QTreeWidget>("ListView2")->topLevelItem(0)->text(0), "session");
  EXPECT_EQ(control<QTreeWidget>("ListView2")->topLevelItem(0)->text(1), "abc");
  EXPECT_EQ(control<QLineEdit>("edtCookieField")->text(), "session");
}

TEST_F(ConnectionTabTest, TheLogFileItsLinesAndItsEnd) {
  start();
  const QString path = logPath();
  // The name is "log_", a run of digits, "_", one to three digits and ".txt".
  EXPECT_TRUE(QRegularExpression("^log_\\d+_\\d{1,3}\\.txt$").match(QString::fromStdString(form().LogFileName())).hasMatch())
      << form().LogFileName();
  const QByteArray first = GuiTest::ReadAll(path);
  EXPECT_TRUE(QRegularExpression("^\\d+ Log started at .+\r\n$").match(QString::fromUtf8(first)).hasMatch()) << first.toStdString();
  // Takes the digits between "log_" and the next underscore: for "log_123_4.txt", find gives 7, so
  // substr(4, 3) is "123", which the first line must start with.
  EXPECT_TRUE(first.startsWith(QByteArray::fromStdString(form().LogFileName().substr(4, form().LogFileName().find('_', 4) - 4))))
      << "the first line carries the same seconds as the name";

  // CheckBox1 gates writing: a line added while it is unchecked never reaches the file.
  control<QCheckBox>("CheckBox1")->setChecked(false);
  form().AddLogLine("not written");
  control<QCheckBox>("CheckBox1")->setChecked(true);
  form().AddLogLine("Getting http://host/a.zip TO /dl/host/a.zip");
  EXPECT_TRUE(GuiTest::ReadAll(path).endsWith("\r\nGetting http://host/a.zip TO /dl/host/a.zip\r\n"));
  EXPECT_FALSE(GuiTest::ReadAll(path).contains("not written"));

  // ScriptedBoxes records each message box the window asks and answers it with the scripted
  // button; No leaves the log untouched.
  GuiTest::ScriptedBoxes boxes;
  boxes.Answer(MessageBoxes::No);
  control<QPushButton>("btnclearLog")->click();
  EXPECT_TRUE(GuiTest::ReadAll(path).contains("Getting"));
  ASSERT_EQ(boxes.Asked().size(), 1u);
  EXPECT_EQ(boxes.Asked()[0].caption, "Clear Log");
  EXPECT_EQ(boxes.Asked()[0].text, "Are you sure you want to clear the log.");
  boxes.Answer(MessageBoxes::Yes);
  // Yes empties the file without writing a new first line, and the button stays usable.
  control<QPushButton>("btnclearLog")->click();
  EXPECT_EQ(GuiTest::ReadAll(path), "") << "cleared, without a new first line";
  EXPECT_TRUE(control<QPushButton>("btnclearLog")->isEnabled());
  stop();
  EXPECT_FALSE(QFile::exists(path)) << "a log under 55 bytes is deleted at exit";

  // A new run writes one long line, so its log passes the size limit and is kept at exit.
  start();
  const QString kept = logPath();
  form().AddLogLine("Getting http://host/some/rather/long/path/file.zip TO /downloads/host/file.zip");
  stop();
  EXPECT_TRUE(QFile::exists(kept));
}

// A program folder under /dev/null cannot hold a file, so log creation fails and the window
// unchecks and disables CheckBox1.
TEST_F(ConnectionTabTest, ALogThatCannotBeCreatedDisablesLogging) {
  const QByteArray saved = qgetenv("QUARROW_PROGRAM_DIR");
  qputenv("QUARROW_PROGRAM_DIR", "/dev/null/not-a-folder");
  start();
  EXPECT_FALSE(control<QCheckBox>("CheckBox1")->isChecked());
  EXPECT_FALSE(control<QCheckBox>("CheckBox1")->isEnabled());
  form().AddLogLine("goes nowhere");  // no crash, no file
  stop();
  // Restored so later tests use the sandbox again.
  qputenv("QUARROW_PROGRAM_DIR", saved);
}

TEST_F(ConnectionTabTest, ProgressDisplayCountsIn64Bits) {
  start();
  // 5 GiB is beyond 32-bit range; in KB it is 5 * 1024 * 1024 = 5242880.
  const std::int64_t fiveGiB = std::int64_t{5} << 30;
  // A Skip set before OnWorkBegin is cleared when the data starts, so it cannot skip the transfer
  // that follows.
  form().RunFlags().SkipRequested = true;
  form().Run().OnWorkBegin(fiveGiB);
  EXPECT_FALSE(form().RunFlags().SkipRequested) << "a Skip before the data flows is cleared";
  // The label shows KB received of KB announced, each the byte count divided by 1024.
  EXPECT_EQ(control<QLabel>("lblBytes")->text(), "0 of 5242880KB");
  form().Run().OnWork(fiveGiB / 2);
  EXPECT_EQ(control<QLabel>("Label14")->text(), "50%");
  EXPECT_EQ(control<QLabel>("lblBytes")->text(), "2621440 of 5242880KB");
  // Compared through the maximum, so the check holds whatever scale the bar uses.
  EXPECT_EQ(control<QProgressBar>("ProgressBar1")->value() * 2, control<QProgressBar>("ProgressBar1")->maximum());
  // Ending halfway keeps the counts and the percent and does not show Done; only a transfer that
  // reaches its announced length ends with Done, 100% and a full bar.
  form().Run().OnWorkEnd();
  EXPECT_EQ(control<QLabel>("lblBytes")->text(), "2621440 of 5242880KB") << "a cut transfer shows what arrived";
  EXPECT_EQ(control<QLabel>("Label14")->text(), "50%");
  EXPECT_NE(control<QLabel>("lblStat")->text(), "Done");
  form().Run().OnWorkBegin(fiveGiB);
  form().Run().OnWork(fiveGiB);
  form().Run().OnWorkEnd();
  EXPECT_EQ(control<QLabel>("lblBytes")->text(), "5242880 of 5242880KB");
  EXPECT_EQ(control<QLabel>("lblStat")->text(), "Done");
  EXPECT_EQ(control<QLabel>("Label14")->text(), "100%");
  EXPECT_EQ(control<QProgressBar>("ProgressBar1")->value(), control<QProgressBar>("ProgressBar1")->maximum())
      << "a full bar beside 100%";

  // 1023 bytes is under 1 KB, so both counts show as 0.
  form().Run().OnWorkBegin(1023);
  form().Run().OnWork(1023);
  EXPECT_EQ(control<QLabel>("lblBytes")->text(), "0 of 0KB");
  // With no announced length the received count still moves: 4096 bytes shows as 4 of 0KB.
  form().Run().OnWorkBegin(0);  // no announced length: the display must not stop the transfer
  form().Run().OnWork(4096);
  EXPECT_EQ(control<QLabel>("lblBytes")->text(), "4 of 0KB");
}

TEST_F(ConnectionTabTest, StopAndSkipFollowTheConnection) {
  start();
  // OnConnected enables the stop button, the toolbar button and both menu actions.
  form().Run().OnConnected();
  EXPECT_EQ(control<QLabel>("StatusPanel0")->text(), "Connected");
  for (QWidget* widget : std::initializer_list<QWidget*>{control<QPushButton>("BitBtn1"), control<QToolButton>("ToolButton6")})
    EXPECT_TRUE(widget->isEnabled());
  EXPECT_TRUE(control<QAction>("SkipCurrentFile1")->isEnabled());
  EXPECT_TRUE(control<QAction>("StopDownloading1")->isEnabled());
  // A leftover aborting message in the second status panel is cleared on disconnect.
  control<QLabel>("StatusPanel1")->setText("Aborting....Please wait.");
  form().Run().OnDisconnected();
  EXPECT_EQ(control<QLabel>("StatusPanel0")->text(), "Disconnected");
  EXPECT_EQ(control<QLabel>("StatusPanel1")->text(), "");
  EXPECT_FALSE(control<QPushButton>("BitBtn1")->isEnabled());
  EXPECT_FALSE(control<QAction>("StopDownloading1")->isEnabled());
}

TEST_F(ConnectionTabTest, ARealTransferDrivesTheDisplayAndTheCredentialDialog) {
  // A local web server serving the files and the login-protected path used below.
  TestServers::Nginx web;
  start();
  std::string text;
  // GetText runs on the window's own client, so its progress callbacks update the same labels a
  // run does.
  ASSERT_TRUE(form().Client().GetText(web.Url("/files/big.bin"), text));
  EXPECT_EQ(control<QLabel>("lblBytes")->text(), "3200 of 3200KB");
  EXPECT_EQ(control<QLabel>("Label14")->text(), "100%");
  EXPECT_EQ(control<QLabel>("lblStat")->text(), "Done");
  EXPECT_EQ(control<QLabel>("StatusPanel0")->text(), "Connected");
  EXPECT_TRUE(control<QPushButton>("BitBtn1")->isEnabled());
  // Closing the connection here is what turns the status panel to Disconnected.
  form().SetBusy(false);  // the end of a run closes the connection
  EXPECT_EQ(control<QLabel>("StatusPanel0")->text(), "Disconnected");

  QString caption, label, target;
  // The watcher's callback gets the modal dialog as it opens; it records the dialog's texts, fills
  // in the server's login and presses OK.
  GuiTest::ModalWatcher answering([&](QWidget* dialog) {
    caption = dialog->windowTitle();
    label = dialog->findChild<QLabel*>("Label3")->text();
    target = dialog->findChild<QLabel*>("lblURL")->text();
    dialog->findChild<QLineEdit*>("edtUserName")->setText(TestServers::Nginx::kUser);
    dialog->findChild<QLineEdit*>("edtPassword")->setText(TestServers::Nginx::kPassword);
    dialog->findChild<QPushButton*>("btnOk")->click();
  });
  // The protected path makes the server ask for a login, which opens the dialog; the request then
  // succeeds with the given login and returns the body.
  ASSERT_TRUE(form().Client().GetText(web.Url("/auth/secret.txt"), text));
  EXPECT_EQ(text, "the secret\n");
  EXPECT_EQ(caption, "HTTP Authenticate");
  EXPECT_EQ(label, "URL:");
  EXPECT_EQ(target, "/auth/secret.txt");
  // Once the dialog closes, its password box has been emptied.
  EXPECT_EQ(GuiTest::Control<QLineEdit>(*windows->Dialogs().credentials, "edtPassword")->text(), "") << "no secret stays in the dialog";
}

}  // namespace
