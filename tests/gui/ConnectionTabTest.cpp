// The Connection Settings tab and the window's HTTP client: settings that
// reach the client, the user-agent list file, the credential dialog, the
// activity log and the progress display.
#include <gtest/gtest.h>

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

QString ProgramDir() { return GuiTest::SandboxDir() + "/program"; }

class ConnectionTabTest : public GuiTest::WindowTest {
 protected:
  HttpSettings& client() { return form().IdHTTP1->Settings(); }
  QString logPath() { return ProgramDir() + "/" + QString::fromStdString(form().LogFileName); }
};

TEST_F(ConnectionTabTest, ControlsReachTheClientAtOnceAndBeforeEachRun) {
  start();
  EXPECT_EQ(client().readTimeoutMs, 0) << "the time-out is copied before a run, not on change";
  form().seTimeOut->setValue(180);
  form().cmbUserAgent->setEditText("Agent/2");
  form().cbAllowRedirects->setChecked(true);
  form().seRedirMax->setValue(9);
  form().rbHttpProto10->setChecked(true);
  form().tbBufferRx->setValue(0);
  form().tbBufferSend->setValue(6);
  form().cbCookies->setChecked(true);
  form().seThrottleSpeed->setValue(3);
  form().cbThrottle->setChecked(true);
  EXPECT_EQ(client().userAgent, "Agent/2");
  EXPECT_TRUE(client().handleRedirects);
  EXPECT_TRUE(client().http10);
  EXPECT_EQ(client().recvBufferSize, 512);
  EXPECT_EQ(client().sendBufferSize, 32768);
  EXPECT_EQ(client().throttleBytesPerSecond, 3 * 1024);

  form().ApplyConnectionSettings();
  EXPECT_EQ(client().readTimeoutMs, 180000);
  EXPECT_EQ(client().redirectMaximum, 9);
  EXPECT_TRUE(client().allowCookies);

  form().cbThrottle->setChecked(false);
  EXPECT_EQ(client().throttleBytesPerSecond, 0) << "unchecking removes the limit at once";
  form().ApplyConnectionSettings();
  EXPECT_EQ(client().throttleBytesPerSecond, 0);

  form().Label1->setText("not a number");
  form().Label26->setText("");
  form().ApplyConnectionSettings();
  EXPECT_EQ(client().recvBufferSize, 16384);
  EXPECT_EQ(client().sendBufferSize, 8192);
}

TEST_F(ConnectionTabTest, ProxyBoxesAndTheirRules) {
  start();
  form().edtProxyServer->setText("proxy.local");
  form().cbUseProxy->setChecked(true);
  EXPECT_EQ(form().edtProxyPort->text(), "8080");
  EXPECT_EQ(client().proxyServer, "proxy.local");
  EXPECT_EQ(client().proxyPort, 8080);
  form().edtProxyPort->setText("31x");
  form().ApplyConnectionSettings();
  EXPECT_EQ(client().proxyPort, 8080) << "a port that is no number gives 8080";
  EXPECT_EQ(form().edtProxyPort->text(), "31x") << "the box keeps its text";
  form().cbUseProxy->setChecked(false);
  EXPECT_EQ(client().proxyServer, "") << "unchecked: direct connections";
  form().edtProxyServer->clear();
  form().cbUseProxy->setChecked(true);
  EXPECT_EQ(client().proxyServer, "") << "an empty server connects directly";
}

TEST_F(ConnectionTabTest, UserAgentListFileAndButtons) {
  start();
  EXPECT_EQ(GuiTest::ReadAll(ProgramDir() + "/useragents.txt"), "\r\n") << "created from the designed list at first show";
  const auto choices = [&] { return form().UserAgentChoices(); };
  form().cmbUserAgent->setEditText("zeta/1");
  form().BitBtn3Click();
  form().cmbUserAgent->setEditText("Alpha/2");
  form().BitBtn3Click();
  form().cmbUserAgent->setEditText("ALPHA/2");
  form().BitBtn3Click();  // differs only in case: nothing
  EXPECT_EQ(choices(), QStringList({"", "Alpha/2", "zeta/1"}));
  EXPECT_EQ(form().cmbUserAgent->currentText(), "ALPHA/2") << "the text stays in the box";
  form().cmbUserAgent->setEditText("ZETA/1");
  form().BitBtn4Click();
  EXPECT_EQ(choices(), QStringList({"", "Alpha/2"}));
  stop();
  EXPECT_EQ(GuiTest::ReadAll(ProgramDir() + "/useragents.txt"), "\r\nAlpha/2\r\n");

  // An existing file is read at first show, sorted without regard to case,
  // with CR LF, CR or LF ending its lines.
  QFile file(ProgramDir() + "/useragents.txt");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("b-agent\rA-agent\nc-agent\r\n");
  file.close();
  start();
  EXPECT_EQ(choices(), QStringList({"A-agent", "b-agent", "c-agent"}));
}

TEST_F(ConnectionTabTest, CookiePanelAddsEntries) {
  start();
  form().edtCookieField->setText("session");
  form().edtCookieValue->setText("abc");
  form().Button6Click();
  ASSERT_EQ(form().ListView2->topLevelItemCount(), 1);
  EXPECT_EQ(form().ListView2->topLevelItem(0)->text(0), "session");
  EXPECT_EQ(form().ListView2->topLevelItem(0)->text(1), "abc");
  EXPECT_EQ(form().edtCookieField->text(), "session");
}

TEST_F(ConnectionTabTest, TheLogFileItsLinesAndItsEnd) {
  start();
  const QString path = logPath();
  EXPECT_TRUE(QRegularExpression("^log_\\d+_\\d{1,3}\\.txt$").match(QString::fromStdString(form().LogFileName)).hasMatch())
      << form().LogFileName;
  const QByteArray first = GuiTest::ReadAll(path);
  EXPECT_TRUE(QRegularExpression("^\\d+ Log started at .+\r\n$").match(QString::fromUtf8(first)).hasMatch()) << first.toStdString();
  EXPECT_TRUE(first.startsWith(QByteArray::fromStdString(form().LogFileName.substr(4, form().LogFileName.find('_', 4) - 4))))
      << "the first line carries the same seconds as the name";

  form().CheckBox1->setChecked(false);
  form().AddLogLine("not written");
  form().CheckBox1->setChecked(true);
  form().AddLogLine("Getting http://host/a.zip TO /dl/host/a.zip");
  EXPECT_TRUE(GuiTest::ReadAll(path).endsWith("\r\nGetting http://host/a.zip TO /dl/host/a.zip\r\n"));
  EXPECT_FALSE(GuiTest::ReadAll(path).contains("not written"));

  GuiTest::ScriptedBoxes boxes;
  boxes.Answer(MessageBoxes::No);
  form().btnclearLog->click();
  EXPECT_TRUE(GuiTest::ReadAll(path).contains("Getting"));
  ASSERT_EQ(boxes.Asked().size(), 1u);
  EXPECT_EQ(boxes.Asked()[0].caption, "Clear Log");
  EXPECT_EQ(boxes.Asked()[0].text, "Are you sure you want to clear the log.");
  boxes.Answer(MessageBoxes::Yes);
  form().btnclearLog->click();
  EXPECT_EQ(GuiTest::ReadAll(path), "") << "cleared, without a new first line";
  EXPECT_TRUE(form().btnclearLog->isEnabled());
  stop();
  EXPECT_FALSE(QFile::exists(path)) << "a log under 55 bytes is deleted at exit";

  start();
  const QString kept = logPath();
  form().AddLogLine("Getting http://host/some/rather/long/path/file.zip TO /downloads/host/file.zip");
  stop();
  EXPECT_TRUE(QFile::exists(kept));
}

TEST_F(ConnectionTabTest, ALogThatCannotBeCreatedDisablesLogging) {
  const QByteArray saved = qgetenv("QUARROW_PROGRAM_DIR");
  qputenv("QUARROW_PROGRAM_DIR", "/dev/null/not-a-folder");
  start();
  EXPECT_FALSE(form().CheckBox1->isChecked());
  EXPECT_FALSE(form().CheckBox1->isEnabled());
  form().AddLogLine("goes nowhere");  // no crash, no file
  stop();
  qputenv("QUARROW_PROGRAM_DIR", saved);
}

TEST_F(ConnectionTabTest, ProgressDisplayCountsIn64Bits) {
  start();
  const std::int64_t fiveGiB = std::int64_t{5} << 30;
  form().Run.SkipRequested = true;
  form().OnWorkBegin(fiveGiB);
  EXPECT_FALSE(form().Run.SkipRequested) << "a Skip before the data flows is cleared";
  EXPECT_EQ(form().lblBytes->text(), "0 of 5242880KB");
  form().OnWork(fiveGiB / 2);
  EXPECT_EQ(form().Label14->text(), "50%");
  EXPECT_EQ(form().lblBytes->text(), "2621440 of 5242880KB");
  EXPECT_EQ(form().ProgressBar1->value() * 2, form().ProgressBar1->maximum());
  form().OnWorkEnd();
  EXPECT_EQ(form().lblBytes->text(), "5242880 of 5242880KB");
  EXPECT_EQ(form().lblStat->text(), "Done");
  EXPECT_EQ(form().Label14->text(), "100%");
  EXPECT_EQ(form().ProgressBar1->maximum(), 10);

  form().OnWorkBegin(1023);
  form().OnWork(1023);
  EXPECT_EQ(form().lblBytes->text(), "0 of 0KB");
  form().OnWorkBegin(0);  // no announced length: the display must not stop the transfer
  form().OnWork(4096);
  EXPECT_EQ(form().lblBytes->text(), "4 of 0KB");
}

TEST_F(ConnectionTabTest, StopAndSkipFollowTheConnection) {
  start();
  form().OnConnected();
  EXPECT_EQ(form().StatusPanel0->text(), "Connected");
  for (QObject* control : std::initializer_list<QObject*>{form().BitBtn1, form().ToolButton6})
    EXPECT_TRUE(qobject_cast<QWidget*>(control)->isEnabled());
  EXPECT_TRUE(form().SkipCurrentFile1->isEnabled());
  EXPECT_TRUE(form().StopDownloading1->isEnabled());
  form().StatusPanel1->setText("Aborting....Please wait.");
  form().OnDisconnected();
  EXPECT_EQ(form().StatusPanel0->text(), "Disconnected");
  EXPECT_EQ(form().StatusPanel1->text(), "");
  EXPECT_FALSE(form().BitBtn1->isEnabled());
  EXPECT_FALSE(form().StopDownloading1->isEnabled());
}

TEST_F(ConnectionTabTest, ARealTransferDrivesTheDisplayAndTheCredentialDialog) {
  TestServers::Nginx web;
  start();
  std::string text;
  ASSERT_TRUE(form().IdHTTP1->GetText(web.Url("/files/big.bin"), text));
  EXPECT_EQ(form().lblBytes->text(), "3200 of 3200KB");
  EXPECT_EQ(form().Label14->text(), "100%");
  EXPECT_EQ(form().lblStat->text(), "Done");
  EXPECT_EQ(form().StatusPanel0->text(), "Connected");
  EXPECT_TRUE(form().BitBtn1->isEnabled());
  form().SetBusy(false);  // the end of a run closes the connection
  EXPECT_EQ(form().StatusPanel0->text(), "Disconnected");

  QString caption, label, target;
  GuiTest::ModalWatcher answering([&](QWidget* dialog) {
    caption = dialog->windowTitle();
    label = dialog->findChild<QLabel*>("Label3")->text();
    target = dialog->findChild<QLabel*>("lblURL")->text();
    dialog->findChild<QLineEdit*>("edtUserName")->setText(TestServers::Nginx::kUser);
    dialog->findChild<QLineEdit*>("edtPassword")->setText(TestServers::Nginx::kPassword);
    dialog->findChild<QPushButton*>("btnOk")->click();
  });
  ASSERT_TRUE(form().IdHTTP1->GetText(web.Url("/auth/secret.txt"), text));
  EXPECT_EQ(text, "the secret\n");
  EXPECT_EQ(caption, "HTTP Authenticate");
  EXPECT_EQ(label, "URL:");
  EXPECT_EQ(target, "/auth/secret.txt");
  EXPECT_EQ(windows->Dialogs().frmAuthentication->edtPassword->text(), "") << "no secret stays in the dialog";
}

}  // namespace
