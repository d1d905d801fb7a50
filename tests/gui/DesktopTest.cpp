// Desktop integration: the quarw:// handler's registration and the command line.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QToolButton>
#include <cstdio>
#include <QCheckBox>
#include <QLineEdit>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QPushButton>
#include <QTemporaryDir>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFileInfo>
#include <csignal>
#include <cstdlib>
#include <QElapsedTimer>
#include <QThread>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "GuiTestSupport.h"
#include "text/WebUrls.h"
#include "TestServers.h"
#include "ui/DesktopLinks.h"
#include "desktop/LinkHandler.h"
#include "desktop/Notifications.h"
#include "desktop/SingleInstance.h"
#include "desktop/Manifest.h"
#include "desktop/SystemProxy.h"

namespace {

// Points XDG_DATA_HOME at a fresh temporary folder for each test, so desktop entries and mime
// settings land there, and restores the old value afterwards.
class DesktopTest : public GuiTest::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Saved before the change so TearDown can put it back.
    saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
  }
  void TearDown() override { qputenv("XDG_DATA_HOME", saved); }

  // Removed with its contents when the fixture is destroyed.
  QTemporaryDir data;
  QByteArray saved;
};

// A long run that ends while the user looks elsewhere is told through the
// desktop's notification service: a private session bus and a stand-in
// service that keeps what it was sent.
TEST_F(DesktopTest, ALongRunEndsWithANotification) {
  // Each row holds a run length in ms, a flag and the expected answer: 11000 ms with the flag 0 is
  // worth a notification, the same run with the flag 1 is not, and 9000 ms with the flag 0 is not
  // either.
  const char* cases[][3] = {{"11000", "0", "1"}, {"11000", "1", "0"}, {"9000", "0", "0"}};
  for (const auto& c : cases)
    EXPECT_EQ(Notifications::Worthwhile(std::chrono::milliseconds(std::atoi(c[0])), c[1][0] == '1'), c[2][0] == '1');

  if (!QFileInfo::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed";
  const QString busPath = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/test-bus";
  QFile::remove(busPath);
  // Starts a private session bus on a socket in XDG_RUNTIME_DIR, so the test never touches the
  // user's bus; its output goes to a file.
  const pid_t daemon = TestServers::StartProgram(
      {"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + busPath.toStdString()}, {},
      "", (qEnvironmentVariable("XDG_RUNTIME_DIR") + "/bus-output.txt").toStdString());
  // Waits up to 500 × 10 ms, five seconds, for the socket file to appear.
  for (int i = 0; i < 500 && !QFileInfo::exists(busPath); ++i) QThread::msleep(10);
  // Set before sessionBus() is called, so that connection goes to the private bus.
  qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + busPath).toLocal8Bit());
  QDBusConnection bus = QDBusConnection::sessionBus();
  ASSERT_TRUE(bus.isConnected());

  // Keeps the arguments of the last Notify call and answers with id 7; any other method returns
  // false, leaving it unhandled.
  struct StandInService : QDBusVirtualObject {
    QList<QVariant> sent;
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
      if (message.member() != "Notify") return false;
      sent = message.arguments();
      connection.send(message.createReply(QVariant::fromValue(7u)));
      return true;
    }
  } service;
  // The object path and service name that the desktop notification standard defines.
  ASSERT_TRUE(bus.registerVirtualObject("/org/freedesktop/Notifications", &service));
  ASSERT_TRUE(bus.registerService("org.freedesktop.Notifications"));

  EXPECT_TRUE(Notifications::Send("Downloads finished", "Done, 1 failed"));
  QElapsedTimer waited;
  waited.start();
  while (service.sent.isEmpty() && waited.elapsed() < 5000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  // Notify takes eight arguments in the standard's order, with the summary at index 3 and the body
  // at index 4.
  ASSERT_EQ(service.sent.size(), 8);
  EXPECT_EQ(service.sent[3].toString(), "Downloads finished");
  EXPECT_EQ(service.sent[4].toString(), "Done, 1 failed");
  bus.unregisterService("org.freedesktop.Notifications");
  bus.unregisterObject("/org/freedesktop/Notifications");
  ::kill(daemon, SIGTERM);
  // Reaps the daemon so no process outlives the test.
  TestServers::WaitForExit(daemon);
}

// A second start hands its link to the window that runs and ends at once,
// leaving the store alone; a socket left by a crashed window blocks nothing.
TEST_F(DesktopTest, ASecondStartHandsItsLinkToTheRunningWindow) {
  start();
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QString socketPath = runtime + "/quarrow.socket";
  // Removes a socket left by an earlier run so the bind below can succeed.
  QFile::remove(socketPath);
  {
    // What a crashed window leaves: a socket file nobody listens on.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroed so sun_path ends in NUL; snprintf cuts a path longer than the field.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.toLocal8Bit().constData());
    // bind creates the socket file; closing without listen leaves a file nobody answers on.
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
  }
  // HandOver returns false when it cannot reach a listener.
  EXPECT_FALSE(SingleInstance::HandOver(QString())) << "nobody answers on a stale socket";
  SingleInstance instance;
  // Listen must succeed even though the stale file is there.
  ASSERT_TRUE(instance.Listen());
  SingleInstance another;
  EXPECT_FALSE(another.Listen()) << "one window listens; a second never takes its socket";
  // Each link that arrives on the socket is passed to TakeLink and becomes a row.
  QObject::connect(&instance, &SingleInstance::linkReceived, &form(), &MainWindow::TakeLink);

  // The second process gets its own config folder, so any store it wrote would show up there.
  TestServers::TempDir otherStore;
  // The child shares XDG_RUNTIME_DIR so it finds the socket, and runs offscreen so it needs no
  // display.
  const pid_t second = TestServers::StartProgram(
      {QUARROW_PROGRAM, "quarw://host/handed.zip"},
      {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", runtime.toStdString()},
       {"XDG_CONFIG_HOME", otherStore.Path()}},
      "", runtime.toStdString() + "/second-output.txt");
  int status = -1;
  QElapsedTimer waited;
  waited.start();
  // This window reads the link only while its event loop runs, so events are pumped while waiting
  // up to 20 s for the child to exit.
  while (waited.elapsed() < 20000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    int raw = 0;
    if (::waitpid(second, &raw, WNOHANG) == second) {
      // A child ended by a signal counts as -1, which fails the check below.
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      break;
    }
    QThread::msleep(5);
  }
  EXPECT_EQ(status, 0);
  // One more pass delivers a link whose signal is still queued.
  QApplication::processEvents();
  ASSERT_EQ(form().Main().Rows().Count(), 1);
  EXPECT_EQ(form().Main().Rows().Caption(0), "http://host/handed.zip");
  EXPECT_TRUE(QDir(QString::fromStdString(otherStore.Path())).isEmpty()) << "the second start wrote no store";
}

TEST_F(DesktopTest, RegisteringWritesADesktopEntryAndUnregisteringRemovesIt) {
  start();
  GuiTest::ScriptedBoxes boxes;
  // BitBtn2 writes the desktop entry under XDG_DATA_HOME/applications and shows a message.
  control<QPushButton>("BitBtn2")->click();
  const QString file = data.path() + "/applications/quarrow-quarw.desktop";
  ASSERT_EQ(LinkHandler::DesktopFile(), file);
  const QByteArray entry = GuiTest::ReadAll(file);
  EXPECT_TRUE(entry.contains("MimeType=x-scheme-handler/quarw;\n")) << entry.toStdString();
  // The Exec line quotes the program path and passes the link as %u.
  EXPECT_TRUE(entry.contains("Exec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\" %u\n"))
      << entry.toStdString();
  ASSERT_EQ(boxes.Asked().size(), 1u);
  EXPECT_EQ(boxes.Asked()[0].caption, "quarw:// Registered");
  EXPECT_EQ(boxes.Asked()[0].text,
            "Link type registered. When you click\ron a quarw:// link in your browser, Quarrow\rwill startup and handle "
            "it as a HTTP link.");

  // The default xdg-mime set goes with the entry; other programs' defaults stay.
  const QString mimeApps = LinkHandler::MimeAppsFile();
  // Creates the folder of the mime settings file before writing it.
  QDir().mkpath(QFileInfo(mimeApps).path());
  const std::string others = "[Default Applications]\nx-scheme-handler/http=browser.desktop\n";
  // A file as xdg-mime would leave it, with another program's default beside the quarw lines.
  TestServers::WriteFile(mimeApps.toStdString(), others + "x-scheme-handler/quarw=quarrow-quarw.desktop\n"
                                                 "[Added Associations]\nx-scheme-handler/quarw=quarrow-quarw.desktop;\n");
  // Button4 removes the quarw default line naming this entry along with the desktop file; the
  // Added Associations section stays, and a second click still shows its message.
  for (int time = 0; time < 2; ++time) control<QPushButton>("Button4")->click();
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_EQ(GuiTest::ReadAll(mimeApps).toStdString(),
            others + "[Added Associations]\nx-scheme-handler/quarw=quarrow-quarw.desktop;\n");
  const std::string another = "[Default Applications]\nx-scheme-handler/quarw=other.desktop\n";
  TestServers::WriteFile(mimeApps.toStdString(), another);
  // A default naming another desktop entry is left as it is.
  control<QPushButton>("Button4")->click();
  EXPECT_EQ(GuiTest::ReadAll(mimeApps).toStdString(), another) << "another program's default is not ours to undo";
  // One register message and three unregister messages.
  ASSERT_EQ(boxes.Asked().size(), 4u) << "the message comes every time";
  EXPECT_EQ(boxes.Asked()[2].caption, "quarw:// Unregistered");
  EXPECT_EQ(boxes.Asked()[2].text, "Link type unregistered. Quarrow will\rno longer handle quarw:// links.");
}

// A program path with blanks, quotes, a dollar sign, a backslash or a
// percent sign is quoted for the desktop, never left for a shell to read.
TEST(LinkHandler, TheProgramPathIsQuotedForTheDesktop) {
  // Blanks need only the surrounding quotes.
  EXPECT_TRUE(LinkHandler::DesktopEntry("/opt/my apps/quarrow").contains("Exec=\"/opt/my apps/quarrow\" %u\n"));
  EXPECT_TRUE(LinkHandler::DesktopEntry("/opt/a\"b$c`d\\e%f/quarrow")
                  .contains("Exec=\"/opt/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e%%f/quarrow\" %u\n"))
      << LinkHandler::DesktopEntry("/opt/a\"b$c`d\\e%f/quarrow").toStdString();
}

// Only the first argument counts: a quarw link, its scheme matched ignoring case, becomes http
// with the rest kept as given; an empty quarw link, an http link, a link after another argument or
// no argument gives an empty string.
TEST(LinkHandler, TheCommandLineAddsAQuarwLinkOnly) {
  const std::vector<std::pair<QStringList, QString>> cases = {
      {{"quarrow", "quarw://host/a.zip"}, "http://host/a.zip"},
      {{"quarrow", "QUARW://Host/A.zip"}, "http://Host/A.zip"},
      {{"quarrow", "quarw://"}, ""},
      {{"quarrow", "http://host/a.zip"}, ""},
      {{"quarrow", "--x", "quarw://host/b.zip"}, ""},
      {{"quarrow"}, ""},
  };
  for (const auto& [arguments, url] : cases) EXPECT_EQ(LinkHandler::UrlFromCommandLine(arguments), url) << arguments.join(' ').toStdString();
}

TEST_F(DesktopTest, AQuarwLinkOnTheCommandLineBecomesARow) {
  start();
  // Only the first link becomes a row.
  form().HandleCommandLine({"quarrow", "quarw://host/x.zip", "quarw://host/y.zip"});
  ASSERT_EQ(form().Main().Rows().Count(), 1);
  EXPECT_EQ(form().Main().Rows().Caption(0), "http://host/x.zip");
}

// Drops a text, or local files, on the main window as a drag from another program would.
void DropOn(QWidget& window, QMimeData* data) {
  // Enter is sent before the drop so the window can accept the drag; the events do not own the
  // mime data, so it is deleted after both.
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  delete data;
}

// The caller hands the result to DropOn, which deletes it.
QMimeData* Text(const QString& text) {
  auto* data = new QMimeData;
  data->setText(text);
  return data;
}

TEST_F(DesktopTest, DroppedTextsAreJudgedByTheirScheme) {
  start();
  GuiTest::ScriptedBoxes boxes;
  // The same text right after itself is ignored, but A after B is added again; https without
  // secure connections and ftp give messages and no row; any other text starting with http is
  // added as it is; a QUARW link becomes http.
  for (const char* text : {"http://host/a.zip", "http://host/a.zip", "http://host/b.zip", "http://host/a.zip",
                           "HTTPS://host/secure.zip", "ftp://host/x", "httpnot a url", "QUARW://host/q.zip"})
    DropOn(form(), Text(QString::fromLatin1(text)));
  QStringList rows;
  for (int i = 0; i < form().Main().Rows().Count(); ++i) rows << form().Main().Rows().Caption(i);
  EXPECT_EQ(rows, QStringList({"http://host/a.zip", "http://host/b.zip", "http://host/a.zip", "httpnot a url",
                               "http://host/q.zip"}))
      << "the same link twice in a row once; A, B, A three times";
  ASSERT_EQ(boxes.Asked().size(), 2u);
  EXPECT_EQ(boxes.Asked()[0].caption, "Unsupported URL type");
  EXPECT_EQ(boxes.Asked()[0].text, QStringLiteral("Secure HTTP connections (https://) are not supported.\r\r") +
                                       WebUrls::kSecureConnectionsHint);
  EXPECT_EQ(boxes.Asked()[1].text, "That protocol is not supported.");

  // A drop that brings no text judges the last text again.
  DropOn(form(), Text("ftp://again"));
  // A drop without text repeats the last text's judgement, so the ftp text gives a second message:
  // four in all.
  DropOn(form(), new QMimeData);
  EXPECT_EQ(boxes.Asked().size(), 4u);

  // With secure connections on, an https text is added like an http one.
  control<QCheckBox>("cbSecureConnections")->setChecked(true);
  DropOn(form(), Text("HTTPS://host/secure.zip"));
  // With the box checked, the https text is added in the case it was dropped in.
  EXPECT_EQ(form().Main().Rows().Caption(form().Main().Rows().Count() - 1), "HTTPS://host/secure.zip");
  EXPECT_EQ(boxes.Asked().size(), 4u);
}

TEST_F(DesktopTest, DroppedShortcutsAddTheirUrlsUpToAFolder) {
  start();
  QTemporaryDir folder;
  // Writes the file in the temporary folder and returns its local URL; the file closes when the
  // lambda returns.
  const auto shortcut = [&](const QString& name, const QByteArray& content) {
    QFile file(folder.path() + "/" + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return QUrl::fromLocalFile(file.fileName());
  };
  // Extensions match ignoring case; only .url files count, and only their [InternetShortcut]
  // section. A section without URL gives an empty row, a quarw URL becomes http, and the folder
  // ends the drop, so after.url is never read.
  const QList<QUrl> urls = {
      shortcut("one.url", "[InternetShortcut]\r\nURL=http://host/one.zip\r\n"),
      shortcut("TWO.URL", "[InternetShortcut]\nURL=quarw://host/two.zip\n"),
      shortcut("note.txt", "[InternetShortcut]\nURL=http://host/not-a-shortcut\n"),
      shortcut("nokey.url", "[InternetShortcut]\nIconIndex=0\n"),
      shortcut("other.url", "[Other]\nURL=http://host/other\n"),
      QUrl::fromLocalFile(folder.path()),
      shortcut("after.url", "[InternetShortcut]\nURL=http://host/after.zip\n"),
  };
  auto* data = new QMimeData;
  data->setUrls(urls);
  DropOn(form(), data);
  QStringList rows;
  for (int i = 0; i < form().Main().Rows().Count(); ++i) rows << form().Main().Rows().Caption(i);
  EXPECT_EQ(rows, QStringList({"http://host/one.zip", "http://host/two.zip", ""}))
      << "a section without URL gives an empty entry; the folder ends the drop";
  // A drop leaves the window with the stay-on-top flag.
  EXPECT_TRUE(form().windowFlags() & Qt::WindowStaysOnTopHint) << "the window stays on top";
}

TEST(SystemProxy, TheEnvironmentFirstThenTheDesktop) {
  // Detect takes an environment reader and a desktop reader, so both sources are stubbed here.
  const auto none = [](const char*) { return std::string(); };
  const auto desktop = [] { return std::optional<SystemProxy::Setting>(SystemProxy::Setting{"gnome:8000", false}); };
  // Builds a reader that answers only http_proxy, with the given value.
  const auto env = [](std::string value) { return [value](const char* name) { return std::string(name) == "http_proxy" ? value : ""; }; };
  // Scheme, login and trailing slash are stripped to host:port, and a proxy from the environment
  // is enabled.
  EXPECT_EQ(SystemProxy::Detect(env("http://user:pw@proxy.local:3128/"), desktop)->server, "proxy.local:3128");
  EXPECT_TRUE(SystemProxy::Detect(env("proxy:3128"), desktop)->enabled);
  // With no environment value the desktop setting comes back as given, its off flag included; with
  // neither source there is no result.
  EXPECT_EQ(SystemProxy::Detect(none, desktop)->server, "gnome:8000");
  EXPECT_FALSE(SystemProxy::Detect(none, desktop)->enabled);
  EXPECT_FALSE(SystemProxy::Detect(none, {}).has_value());
}

TEST_F(DesktopTest, DetectProxyFillsTheBoxesOrSaysThereIsNone) {
  const QByteArray saved = qgetenv("http_proxy");
  qputenv("http_proxy", "http://proxy.local:3128/");
  start();
  // The button splits the detected server at its first colon into the two boxes and checks the use
  // box, whose handler passes the server on to the client.
  control<QPushButton>("btnDetectProxy")->click();
  EXPECT_EQ(control<QLineEdit>("edtProxyServer")->text(), "proxy.local");
  EXPECT_EQ(control<QLineEdit>("edtProxyPort")->text(), "3128");
  EXPECT_TRUE(control<QCheckBox>("cbUseProxy")->isChecked());
  EXPECT_EQ(form().Client().Settings().proxyServer, "proxy.local") << "the box's own handler followed";

  qputenv("http_proxy", "noport");
  control<QPushButton>("btnDetectProxy")->click();
  EXPECT_EQ(control<QLineEdit>("edtProxyServer")->text(), "") << "split at the first colon; none: all is the port";
  EXPECT_EQ(control<QLineEdit>("edtProxyPort")->text(), "noport");

  qunsetenv("http_proxy");
  qunsetenv("HTTP_PROXY");
  // The no-proxy message can only be checked when the desktop has no proxy either.
  if (!SystemProxy::FromDesktop()) {
    GuiTest::ScriptedBoxes boxes;
    control<QPushButton>("btnDetectProxy")->click();
    ASSERT_EQ(boxes.Asked().size(), 1u);
    EXPECT_EQ(boxes.Asked()[0].caption, "Proxy Info");
    EXPECT_EQ(boxes.Asked()[0].text, "Your system is not configured to use a HTTP proxy.");
    EXPECT_FALSE(control<QCheckBox>("cbUseProxy")->isChecked());
  }
  // Restored only if the variable held a value before the test.
  if (!saved.isEmpty()) qputenv("http_proxy", saved);
}

TEST(Manifest, FifteenLinesWrittenOnceAndDeleted) {
  QTemporaryDir folder;
  const std::string program = (folder.path() + "/quarrow").toStdString();
  // The manifest is written beside the program path given, at the name FileFor gives.
  ASSERT_TRUE(Manifest::Write(program));
  const QByteArray text = GuiTest::ReadAll(QString::fromStdString(Manifest::FileFor(program)));
  // Fifteen lines, each ending in CR LF.
  EXPECT_EQ(text.count("\r\n"), 15);
  EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"));
  EXPECT_TRUE(text.contains("\r\n\tname=\"Mirelight.Quarrow\"\r\n"));
  EXPECT_TRUE(text.endsWith("</dependency>\r\n</assembly>\r\n"));
  QFile::remove(QString::fromStdString(Manifest::FileFor(program)));
  QFile other(QString::fromStdString(Manifest::FileFor(program)));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("mine");
  other.close();
  // Write still returns true when it leaves an existing file alone.
  EXPECT_TRUE(Manifest::Write(program));
  EXPECT_EQ(GuiTest::ReadAll(other.fileName()), "mine") << "an existing manifest is left alone";
  // Delete removes the file even though Write did not create it.
  Manifest::Delete(program);
  EXPECT_FALSE(QFile::exists(other.fileName()));
  EXPECT_FALSE(Manifest::ButtonsApply());
}

// The version check against a real server: each body, a missing file, and a proxy.
TEST_F(DesktopTest, VersionCheckReadsTheNumberTheServerGives) {
  TestServers::Nginx web;
  const QByteArray savedHost = qgetenv("QUARROW_VERSION_HOST");
  // Points the version check at the local server.
  qputenv("QUARROW_VERSION_HOST", ("127.0.0.1:" + std::to_string(web.Port())).c_str());
  start();
  // The file the check fetches; each case below rewrites or removes it.
  const std::string file = web.DocumentRoot() + "/vercheck/quarrow.txt";
  struct Case {
    const char* body;  // nullptr: no such file
    const char* caption;
    QString text;
  };
  const QString none = "There is no new verison available.";
  // A plain decimal is compared with the running version: 1.0 and 0.9 are not new, 1.01 and 1.1
  // are, with blanks and line end trimmed; any other body gives the no-new message; a missing file
  // gives the connection failure.
  const Case cases[] = {
      {"1.0", "Quarrow Version Status", none},
      {"0.9", "Quarrow Version Status", none},
      {"1.01", "Quarrow Version Status",
       "There is a new version available.\rVersion Number: 1.01\r\rTo download visit mirelight.net or a mirror download site."},
      {" 1.1\r\n", "Quarrow Version Status",
       "There is a new version available.\rVersion Number: 1.1\r\rTo download visit mirelight.net or a mirror download site."},
      {"words", "Quarrow Version Status", none},
      {"", "Quarrow Version Status", none},
      // Only a plain decimal is a version number.
      {"1,000", "Quarrow Version Status", none},
      {"inf", "Quarrow Version Status", none},
      {"1e3", "Quarrow Version Status", none},
      {"-2", "Quarrow Version Status", none},
      {"1.2.3", "Quarrow Version Status", none},
      {nullptr, "Connection failed.", "Failed to get new version information from mirelight.net"},
  };
  // Opens the About box, checks for a new version, closes it: the boxes that came.
  const auto checkVersion = [&] {
    // The watcher clicks Button2 to run the check, then Button1 to close the About box; the boxes
    // asked during the check are returned.
    GuiTest::ScriptedBoxes boxes;
    GuiTest::ModalWatcher checking([](QWidget* about) {
      about->findChild<QPushButton*>("Button2")->click();
      about->findChild<QPushButton*>("Button1")->click();
    });
    // ToolButton8 opens the About box.
    control<QToolButton>("ToolButton8")->click();
    return boxes.Asked();
  };
  for (const Case& c : cases) {
    // A null body removes the file, so the server has nothing to serve.
    if (c.body) TestServers::WriteFile(file, c.body); else std::remove(file.c_str());
    const auto asked = checkVersion();
    ASSERT_EQ(asked.size(), 1u) << (c.body ? c.body : "missing");
    EXPECT_EQ(asked[0].caption, c.caption) << (c.body ? c.body : "missing");
    EXPECT_EQ(asked[0].text, c.text) << (c.body ? c.body : "missing");
  }
  // The check names itself in its user agent, which the server's access log records.
  EXPECT_NE(web.AccessLog().find("ua=Quarrow Version Checker"), std::string::npos);

  // An answer of 20 MB is no version number, and is not read to its end.
  TestServers::WriteFile(file, "2.0" + std::string(20 << 20, ' '));
  {
    const auto asked = checkVersion();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, none);
  }

  // Through the proxy of the Connection Settings: a dead one makes the check fail.
  TestServers::WriteFile(file, "1.01");
  control<QLineEdit>("edtProxyServer")->setText("127.0.0.1");
  // A free port, so nothing answers there.
  control<QLineEdit>("edtProxyPort")->setText(QString::number(TestServers::FreePort()));
  control<QCheckBox>("cbUseProxy")->setChecked(true);
  GuiTest::ScriptedBoxes boxes;
  GuiTest::ModalWatcher checking([](QWidget* about) {
    about->findChild<QPushButton*>("Button2")->click();
    about->findChild<QPushButton*>("Button1")->click();
  });
  // The menu action opens the same About box as the toolbar button.
  control<QAction>("AboutQuarrow1")->trigger();
  ASSERT_EQ(boxes.Asked().size(), 1u);
  EXPECT_EQ(boxes.Asked()[0].caption, "Connection failed.");

  // A proxy that demands a login: the one given to the main client in this session serves the check too.
  TestServers::Proxy guarded("checkuser", "checkpass");
  control<QLineEdit>("edtProxyServer")->setText("127.0.0.1");
  control<QLineEdit>("edtProxyPort")->setText(QString::number(guarded.Port()));
  control<QCheckBox>("cbUseProxy")->setChecked(true);
  // Apply makes the client take the port typed into the box.
  form().ApplyConnectionSettings();
  // The login is set only on the main client, yet the check gets through the proxy with it.
  form().Client().SetProxyLogin("checkuser", "checkpass");
  {
    const auto asked = checkVersion();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, "Quarrow Version Status") << asked[0].text.toStdString();
  }
  qputenv("QUARROW_VERSION_HOST", savedHost);
}

TEST_F(DesktopTest, HelpOpensThePagesBesideTheProgramOrSaysWhy) {
  start();
  QStringList opened;
  // The responder replaces the opener for this test, recording each URL and reporting success; it
  // is cleared below.
  DesktopLinks::SetResponder([&](const QString& url) {
    opened << url;
    return true;
  });
  GuiTest::ScriptedBoxes boxes;
  // Without help/index.html the message comes and the responder is never called, since opened ends
  // with one URL.
  control<QAction>("QuarrowHelp1")->trigger();  // the sandbox's program folder has no help
  ASSERT_EQ(boxes.Asked().size(), 1u);
  EXPECT_EQ(boxes.Asked()[0].caption, "Quarrow Help");
  EXPECT_EQ(boxes.Asked()[0].text, "Could not open your default browser to view help files.\rTry reinstalling Quarrow.");
  const QString help = GuiTest::SandboxDir() + "/program/help/index.html";
  QDir().mkpath(GuiTest::SandboxDir() + "/program/help");
  QFile page(help);
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.close();
  // Now that the page exists, ToolButton7 hands its file URL to the responder.
  control<QToolButton>("ToolButton7")->click();
  DesktopLinks::SetResponder({});
  EXPECT_EQ(opened, QStringList({QUrl::fromLocalFile(help).toString()}));
}

}  // namespace
