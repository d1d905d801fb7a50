// The tools against a real server: Add List of URLs and pasting, the URL
// codec, the link verifier and its list dialog, the header inspector, and
// the link extraction dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <utime.h>

#include "GuiTestSupport.h"
#include "text/WebUrls.h"
#include "TestServers.h"
#include "ui/DesktopLinks.h"
#include "ui/FileDialogs.h"

namespace fs = std::filesystem;

namespace {

// Fixture for the tool tests. Each test opens the main window in SetUp, and one web server is
// shared by the whole suite through the static `web` pointer.
class ToolsTest : public GuiTest::WindowTest {
 protected:
  // Runs once before the suite. It starts the server with TLS on, so both http and https URLs
  // exist, then writes the two HTML pages that the link extraction tests read back.
  static void SetUpTestSuite() {
    web = new TestServers::Nginx(TestServers::Nginx::Tls::On);
    // This page mixes quote styles and has a root-relative link, a query, a javascript: link, a
    // repeated a.htm and a directory link, so each filter rule of the extractor meets a case.
    TestServers::WriteFile(web->DocumentRoot() + "/site/links.html",
                           "<html><a href=\"a.htm\">1</a> <a href='b.html'>2</a>\n<a href=\"/c.PHP\">3</a>"
                           "<a href=\"list.php?id=3\">4</a><a href=\"javascript:go()\">5</a><a href=\"a.htm\">6</a>"
                           "<a href=\"dir/\">7</a></html>");
    // This page has a base element, an entity inside a query, a link inside an HTML comment, a
    // mailto link and a space in a path. Only a browser-style reading gives the two links that
    // ReadsThePageAsABrowserDoesWhenThatIsSet expects.
    TestServers::WriteFile(web->DocumentRoot() + "/site/modern.html",
                           "<html><head><base href=\"/docs/\"></head><a href=\"guide.htm?a=1&amp;b=2\" title=\"\xC3\xA9\">1</a>"
                           "<!-- <a href=\"old.htm\"> --><a href=\"mailto:x@h.example\">2</a><a href=\"c++ tips.php\">3</a></html>");
  }
  // Resetting the pointer after the delete leaves no dangling server pointer between suites.
  static void TearDownTestSuite() {
    delete web;
    web = nullptr;
  }
  // The base SetUp must run before start() opens the window. Every control lookup in a test body
  // relies on this order.
  void SetUp() override {
    WindowTest::SetUp();
    start();
  }
  // Builds an absolute http URL on the shared server, e.g. "/files/a.txt" becomes the server's
  // base address plus that path.
  QString url(const std::string& path) { return QString::fromStdString(web->Url(path)); }
  // Gathers every main list caption in row order, duplicates included, so a test can compare the
  // whole list with one QStringList.
  QStringList mainRows() {
    QStringList rows;
    for (int i = 0; i < form().Main().Rows().Count(); ++i) rows << form().Main().Rows().Caption(i);
    return rows;
  }
  // Fills the next modal dialog's memo and presses one of its buttons.
  GuiTest::ModalWatcher typeInto(const QString& text, const char* button) {
    // The lambda captures the text by value and the button name as a pointer. Callers pass string
    // literals, which live for the whole run.
    return GuiTest::ModalWatcher([text, button](QWidget* dialog) {
      dialog->findChild<QPlainTextEdit*>("Memo1")->setPlainText(text);
      dialog->findChild<QPushButton*>(button)->click();
    });
  }

  // Shared by this fixture and its subclasses. It is null outside the span between SetUpTestSuite
  // and TearDownTestSuite.
  static TestServers::Nginx* web;
};
// Out-of-class definition of the static member; it stays null until SetUpTestSuite runs.
TestServers::Nginx* ToolsTest::web = nullptr;

// ---- Add List of URLs and pasting ----

TEST_F(ToolsTest, AddListTakesValidLinesAndSkipsCommentsQuietly) {
  // Of the six lines, the ";" comment, the blank line and "//x" are dropped without any warning.
  // The uppercase scheme is kept as typed, and the repeated a.zip is added a second time, giving
  // three rows.
  auto typing = typeInto("http://host/a.zip\n; comment\n\n//x\nHTTP://host/b.zip\nhttp://host/a.zip", "Button1");
  // ToolButton10 opens the Add List dialog, and typeInto presses its Button1 to add the lines.
  control<QToolButton>("ToolButton10")->click();
  EXPECT_TRUE(typing.Opened());
  EXPECT_EQ(mainRows(), QStringList({"http://host/a.zip", "HTTP://host/b.zip", "http://host/a.zip"}));

  // The memo is emptied at every opening; Close adds nothing.
  GuiTest::ModalWatcher closing([](QWidget* dialog) {
    EXPECT_EQ(dialog->findChild<QPlainTextEdit*>("Memo1")->toPlainText(), "");
    dialog->findChild<QPushButton*>("Button3")->click();
  });
  // The same dialog also opens from the AddURLStoList1 action. Its Button3 closes it, and the row
  // count staying at 3 shows that closing adds nothing.
  control<QAction>("AddURLStoList1")->trigger();
  EXPECT_EQ(form().Main().Rows().Count(), 3);
}

TEST_F(ToolsTest, InvalidLinesWarnAndTheAnswerDecides) {
  // This line is 13 + 120 = 133 characters with no scheme. The warning shows only its first 90
  // characters followed by "...".
  const QString longLine = "host.example/" + QString(120, 'x');
  struct Case {
    int answer;
    QStringList added;
    std::size_t warnings;
  };
  const Case cases[] = {
      {MessageBoxes::Yes, {"http://a/1", "http://a/2", "http://a/3"}, 2},
      {MessageBoxes::No, {"http://a/1"}, 1},
      {MessageBoxes::Cancel, {"http://a/1", "http://a/2", "http://a/3"}, 1},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty main list, so only that case's rows are compared.
    form().Main().Rows().Clear();
    GuiTest::ScriptedBoxes boxes;
    // Two answers are queued because at most two warnings can appear. In the No and Cancel cases
    // the second answer is never used.
    boxes.Answer(c.answer);
    boxes.Answer(c.answer);
    auto typing = typeInto("http://a/1\n" + longLine + "\nhttp://a/2\n http://a/x\nhttp://a/3", "Button1");
    control<QToolButton>("ToolButton10")->click();
    EXPECT_EQ(mainRows(), c.added) << c.answer;
    // ASSERT ends the iteration before Asked()[0] is read if no box appeared.
    ASSERT_EQ(boxes.Asked().size(), c.warnings) << c.answer;
    EXPECT_EQ(boxes.Asked()[0].caption, "Invalid Absolute URL");
    EXPECT_EQ(boxes.Asked()[0].buttons, MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel);
    // The lines of the message are joined with "\r", and the URL inside it is cut to 90
    // characters.
    EXPECT_EQ(boxes.Asked()[0].text, "The URL\r" + longLine.left(90) +
                                         "...\ris invalid as an absolute url.\r\rDo you wish to continue adding URLs "
                                         "to the main list.\r(Click cancel to continue and stop showing this error)");
  }
}

TEST_F(ToolsTest, CtrlVPastesAListIntoTheMainList) {
  // The clipboard lines end in CRLF and include a comment line. The paste drops the comment and
  // the empty tail, so two rows are added.
  QGuiApplication::clipboard()->setText("http://host/one.zip\r\n; note\r\nhttp://host/two.zip\r\n");
  form().activateWindow();
  control<QAction>("PasteURLs1")->trigger();
  EXPECT_EQ(mainRows(), QStringList({"http://host/one.zip", "http://host/two.zip"}));
}

// ---- The URL codec ----

TEST_F(ToolsTest, CodecRewritesOnlyUrlLines) {
  auto* memo = control<QPlainTextEdit>("Memo1");
  // Seven lines are entered. Only lines that start with a scheme and parse as a URL are rewritten.
  memo->setPlainText("http://host/a b/c d.html?x=1 2&y=<3>#top\nhttp://host/a+b.zip?q=a+b\nhttp://host/50%.html\n"
                     "host.example/a b\n http://host/a b\nhttp:///x\nhttp://host\\dir\\a b.txt");
  control<QPushButton>("Button8")->click();
  EXPECT_EQ(memo->toPlainText(),
            "http://host/a%20b/c%20d.html?x=1%202&y=%3C3%3E\nhttp://host/a%2Bb.zip?q=a+b\nhttp://host/50%25.html\n"
            "host.example/a b\n http://host/a b\nhttp:///x\nhttp://host/dir/a%20b.txt");
  memo->setPlainText("http://host/a%20b%2Fc%41\nhttp://host/%zzx\nhttp://host/a+b\nnot a url %41");
  // Button9 decodes. %20, %2F and %41 become a space, a slash and "A". The malformed "%zz" is
  // removed, a + is not turned into a space, and the non-URL line is untouched.
  control<QPushButton>("Button9")->click();
  EXPECT_EQ(memo->toPlainText(), "http://host/a b/cA\nhttp://host/x\nhttp://host/a+b\nnot a url %41");
}

// ---- The link verifier ----

TEST_F(ToolsTest, VerifierChecksEachRowAndHandsVerifiedOnesToMain) {
  TestServers::SilentServer silent;
  // Nine lines are typed. The line with leading spaces, the one without a scheme and the one with
  // a space in its path are dropped, leaving six rows; the unresolvable host is still listed.
  auto typing = typeInto(url("/files/a.txt") + "\n" + url("/status/404") + "\n" + url("/redirect") +
                             "\nhttp://nonexistent.invalid/x\n" + QString("http://127.0.0.1:%1/slow").arg(silent.Port()) +
                             "\n  http://host/b.zip\nhost.example/c.zip\nhttp://host/d e.zip\n" + url("/files/page.html"),
                         "Button1");
  control<QPushButton>("btnAddVerifyList")->click();
  auto* list = control<QTreeWidget>("ListView3");
  ASSERT_EQ(list->topLevelItemCount(), 6) << "only http:// lines that are valid as written";

  // The timing wraps the click because the click returns only after every row has been checked.
  const auto started = std::chrono::steady_clock::now();
  control<QPushButton>("btnStartVerifyLinks")->click();
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Only a 200 answer marks a row Verified. A 404, an unfollowed 302, an unresolvable name and a
  // silent server all mark it Failed, and -1 means no HTTP answer came.
  const QStringList statuses = {"200", "404", "302", "-1", "-1", "200"};
  const int marks[] = {MainList::Verified, MainList::Failed, MainList::Failed,
                       MainList::Failed,   MainList::Failed, MainList::Verified};
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(list->topLevelItem(row)->text(1), statuses[row]) << row;
    EXPECT_EQ(RowMarkOf(list->topLevelItem(row)), marks[row]) << row;
  }
  EXPECT_GT(took, 3.5) << "the silent server is given four seconds, whatever the time-out setting says";
  EXPECT_TRUE(control<QPushButton>("btnStartVerifyLinks")->isEnabled());
  EXPECT_FALSE(control<QPushButton>("btnStopVerifyLinks")->isEnabled());

  // Moving to tab 4 first lets the check below show that btnToMain switches back to tab 0.
  control<QTabWidget>("PageControl1")->setCurrentIndex(4);
  // Only the Verified rows are handed over, in list order.
  control<QPushButton>("btnToMain")->click();
  EXPECT_EQ(mainRows(), QStringList({url("/files/a.txt"), url("/files/page.html")}));
  EXPECT_EQ(control<QTabWidget>("PageControl1")->currentIndex(), 0);

  // btnFromMain appends the two main rows to the six already listed, giving eight, and the new
  // rows come with an empty status.
  control<QPushButton>("btnFromMain")->click();
  EXPECT_EQ(list->topLevelItemCount(), 8);
  EXPECT_EQ(list->topLevelItem(7)->text(1), "") << "rows come in unchecked";
}

TEST_F(ToolsTest, StopEndsAVerificationAndLeavesTheRestUnchecked) {
  TestServers::SilentServer silent;
  auto typing = typeInto(url("/files/a.txt") + "\n" + QString("http://127.0.0.1:%1/slow\n").arg(silent.Port()) +
                             url("/files/page.html"),
                         "Button1");
  control<QPushButton>("btnAddVerifyList")->click();
  // The stop click is scheduled for 600 ms, while the silent server's row is waiting. It can fire
  // during the Start click only because the verifier keeps handling events while it runs.
  QTimer::singleShot(600, &form(), [&] { control<QPushButton>("btnStopVerifyLinks")->click(); });
  control<QPushButton>("btnStartVerifyLinks")->click();
  auto* list = control<QTreeWidget>("ListView3");
  // By 600 ms the first row has already had its 200 answer.
  EXPECT_EQ(list->topLevelItem(0)->text(1), "200");
  EXPECT_EQ(list->topLevelItem(1)->text(1), "-1") << "the row being checked finishes: no answer in 4 s";
  EXPECT_EQ(RowMarkOf(list->topLevelItem(1)), MainList::Failed);
  EXPECT_EQ(list->topLevelItem(2)->text(1), "") << "nothing after it";
  EXPECT_EQ(RowMarkOf(list->topLevelItem(2)), MainList::Plain);
  EXPECT_TRUE(control<QPushButton>("btnStartVerifyLinks")->isEnabled());
  EXPECT_TRUE(control<QToolButton>("ToolButton14")->isEnabled()) << "the window is unlocked";
}

TEST_F(ToolsTest, VerifyListFilesUpTo4MB) {
  TestServers::TempDir folder;
  const std::string fits = folder.Path() + "/fits.txt", tooLarge = folder.Path() + "/large.txt";
  // The 18 bytes of URL and newline plus 4194304 - 18 padding bytes make exactly 4194304 bytes,
  // which the dialog still accepts.
  TestServers::WriteFile(fits, "http://host/a.zip\n" + std::string(4194304 - 18, 'x'));
  // 5000000 bytes is above the 4194304-byte limit, so this file is refused with a box.
  TestServers::WriteFile(tooLarge, std::string(5000000, 'x'));
  for (const auto& [file, loads] : {std::pair{fits, true}, std::pair{tooLarge, false}}) {
    // The responder stands in for the open-file dialog. It checks the request's title and returns
    // this case's path.
    FileDialogs::SetResponder([file = file](const FileDialogs::Request& request) {
      EXPECT_EQ(request.title, "Open List of URLs to verify");
      return QString::fromStdString(file);
    });
    GuiTest::ScriptedBoxes boxes;
    QString loaded;
    // The memo is set to "before" so a refused file shows as unchanged text. Button2 loads the
    // file, the first 17 characters (the URL's length) are kept, and Button3 closes the dialog.
    GuiTest::ModalWatcher opening([&](QWidget* dialog) {
      dialog->findChild<QPlainTextEdit*>("Memo1")->setPlainText("before");
      dialog->findChild<QPushButton*>("Button2")->click();
      loaded = dialog->findChild<QPlainTextEdit*>("Memo1")->toPlainText().left(17);
      dialog->findChild<QPushButton*>("Button3")->click();
    });
    control<QPushButton>("btnAddVerifyList")->click();
    // Clearing the responder keeps later file dialogs from getting this case's path.
    FileDialogs::SetResponder({});
    EXPECT_EQ(loaded, loads ? "http://host/a.zip" : "before") << file;
    EXPECT_EQ(boxes.Asked().size(), loads ? 0u : 1u) << file;
    if (!loads) EXPECT_EQ(boxes.Asked()[0].text, "That file is too large. Max file size is 4 MB.");
  }
}

// ---- The header inspector ----

class HeaderInspectorTest : public ToolsTest {
 protected:
  // Sets the address and presses the request button; the results land in the edt* boxes read
  // through box().
  void inspect(const QString& address) {
    control<QLineEdit>("edtHeadURL")->setText(address);
    control<QPushButton>("btnDoHead")->click();
  }
  QString box(const char* name) { return control<QLineEdit>(name)->text(); }
};

TEST_F(HeaderInspectorTest, FieldsOfARedirectA404AndARange) {
  // The leading spaces and trailing space and tab are trimmed, and the trimmed text is written
  // back into the box.
  inspect("  " + url("/redirect") + " \t");
  EXPECT_EQ(box("edtHeadURL"), url("/redirect")) << "trimmed in the box";
  EXPECT_EQ(box("edtCode"), "302") << "the redirect is not followed";
  EXPECT_EQ(box("edtLocation"), url("/files/a.txt"));
  EXPECT_EQ(box("edtResponseVersion"), "HTTP 1.1");
  // With no Last-Modified in the answer, the box shows Unix time 0 and the readable box shows "Not
  // Specified".
  EXPECT_EQ(box("edtLastMod"), "0");
  EXPECT_EQ(box("edtLastModRead"), "Not Specified");
  EXPECT_EQ(box("edtCacheControl"), "");
  EXPECT_TRUE(control<QPlainTextEdit>("mmoResponseStatus")->toPlainText().startsWith("HTTP/1.1 302"));

  inspect(url("/status/404"));
  EXPECT_EQ(box("edtCode"), "404");
  EXPECT_EQ(box("edtServerSoftware").left(5), "nginx");
  EXPECT_EQ(box("edtHasContentLength"), "True");

  inspect(url("/ranged"));
  EXPECT_EQ(box("edtRangeStart"), "10");
  EXPECT_EQ(box("edtRangeEnd"), "19");
  // edtExpires holds Unix seconds. It is compared with now plus one hour, allowing 60 seconds of
  // clock difference.
  const long long expires = box("edtExpires").toLongLong();
  EXPECT_NEAR(expires, static_cast<long long>(std::time(nullptr)) + 3600, 60) << "seconds from now";

  // No answer at all: the emptied record, nothing of the last response.
  const QString unanswered = QString("http://127.0.0.1:%1/x").arg(TestServers::FreePort());
  inspect(unanswered);
  EXPECT_EQ(box("edtCode"), "-1");
  EXPECT_EQ(box("edtContentLength"), "-1");
  EXPECT_EQ(box("edtHasContentLength"), "False");
  EXPECT_EQ(box("edtContentType"), "text/html");
  EXPECT_EQ(box("edtRangeStart"), "0");
  EXPECT_EQ(box("edtDateRead"), "Not Specified");
  EXPECT_EQ(box("edtResponseVersion"), "HTTP 1.1") << "kept from the previous response";

  // Button7 empties the result boxes but leaves the address box as it was.
  control<QPushButton>("Button7")->click();
  EXPECT_EQ(box("edtCode"), "");
  EXPECT_EQ(box("edtHeadURL"), unanswered) << "Clear keeps the URL";
}

TEST_F(HeaderInspectorTest, BadUrlsAreRefusedBeforeAnyRequest) {
  GuiTest::ScriptedBoxes boxes;
  // Secure connections are off in this fixture, so the https address is refused. The second
  // address ends in "a.", which is refused as well.
  inspect("https://127.0.0.1/x");
  inspect(url("/files/a."));
  ASSERT_EQ(boxes.Asked().size(), 2u);
  EXPECT_EQ(boxes.Asked()[0].caption, "Bad URL");
  EXPECT_EQ(boxes.Asked()[0].text, QStringLiteral("That is not a valid absolute URL. Must start with http://\r\r") +
                                       WebUrls::kSecureConnectionsHint)
      << "an https URL is refused while secure connections are off, and the box says where to turn them on";
  EXPECT_EQ(boxes.Asked()[1].text, "That is not a valid absolute URL.");
  // An empty code box shows that neither refused address caused a request.
  EXPECT_EQ(box("edtCode"), "");
}

TEST_F(HeaderInspectorTest, HttpsOnceSecureConnectionsAreOn) {
  // Turning on secure connections and pointing the CA bundle at the server's CA file lets the
  // https request check the server's certificate.
  control<QCheckBox>("cbSecureConnections")->setChecked(true);
  control<QLineEdit>("edtCABundle")->setText(QString::fromStdString(web->CaFile()));
  GuiTest::ScriptedBoxes boxes;
  inspect(QString::fromStdString(web->SecureUrl("/files/a.txt")));
  EXPECT_EQ(box("edtCode"), "200");
  EXPECT_EQ(box("edtContentLength"), "13");
  // With secure connections on, the refusal message names both accepted schemes.
  inspect("ftp://127.0.0.1/x");
  ASSERT_EQ(boxes.Asked().size(), 1u);
  EXPECT_EQ(boxes.Asked()[0].text, "That is not a valid absolute URL. Must start with http:// or https://");
}

// Readable dates are local time, right on both sides of a DST change.
TEST_F(HeaderInspectorTest, DatesInUnixTimeAndReadableLocalTime) {
  const std::string file = web->DocumentRoot() + "/files/dated.txt";
  TestServers::WriteFile(file, "dated");
  // TZ is saved here and restored at the end so later tests keep the original zone. tzset makes
  // the C library read the variable again after each change.
  const QByteArray savedZone = qgetenv("TZ");
  qputenv("TZ", "Europe/Berlin");
  tzset();
  struct Case {
    std::time_t when;
    const char* readable;
  };
  const Case cases[] = {{1782907200, "01/07/2026 14:00:00"},    // 2026-07-01 12:00 UTC, summer time: +2
                        {1767268800, "01/01/2026 13:00:00"}};  // 2026-01-01 12:00 UTC, winter time: +1
  for (const Case& c : cases) {
    // utime sets both the access time and the modification time to the case's time. The test
    // expects the server's Last-Modified to follow the modification time.
    const utimbuf times{c.when, c.when};
    ASSERT_EQ(::utime(file.c_str(), &times), 0);
    inspect(url("/files/dated.txt"));
    EXPECT_EQ(box("edtLastMod"), QString::number(c.when)) << "Unix time is the same in every zone";
    // The readable form is day/month/year with a 24-hour time in the zone set above.
    EXPECT_EQ(box("edtLastModRead"), c.readable);
  }
  if (savedZone.isEmpty()) qunsetenv("TZ"); else qputenv("TZ", savedZone);
  tzset();
}

// ---- Link extraction ----

class ExtractLinksTest : public ToolsTest {
 protected:
  // Opens the dialog, runs `inside` in it, and returns what it hands to the main list.
  void extract(const std::function<void(QWidget*)>& inside) {
    GuiTest::ModalWatcher running(inside);
    // ToolButton4 opens the extraction dialog, and the watcher runs `inside` while that dialog is
    // up.
    control<QToolButton>("ToolButton4")->click();
    EXPECT_TRUE(running.Opened());
  }
  // Fills the page box and presses btnStart. Results and any error box come before this returns.
  static void go(QWidget* dialog, const QString& page) {
    dialog->findChild<QLineEdit*>("edtWebPage")->setText(page);
    dialog->findChild<QPushButton*>("btnStart")->click();
  }
};

TEST_F(ExtractLinksTest, TheThreeFailuresSayWhatWentWrong) {
  GuiTest::ScriptedBoxes boxes;
  extract([&](QWidget* dialog) {
    // Three failures follow: a non-http scheme, a 404 answer and a text/plain page. Each shows one
    // box and lists no links.
    go(dialog, "ftp://host/x");
    go(dialog, url("/status/404"));
    go(dialog, url("/files/a.txt"));
    EXPECT_EQ(dialog->findChild<QTreeWidget*>("ListView1")->topLevelItemCount(), 0);
    dialog->findChild<QPushButton*>("btnClose")->click();
  });
  ASSERT_EQ(boxes.Asked().size(), 3u);
  EXPECT_EQ(boxes.Asked()[0].caption, "URL Format Error");
  EXPECT_EQ(boxes.Asked()[0].text, "That is not a valid absolute HTTP url.\rIt must begin with http://");
  EXPECT_EQ(boxes.Asked()[1].caption, "Connection Error");
  EXPECT_EQ(boxes.Asked()[1].text, "There was a problem accessing the webpage.\r\rHttp response-code: 404\r"
                                   "(See Help for response-code explanations.)");
  EXPECT_EQ(boxes.Asked()[2].caption, "Invalid File Format");
  EXPECT_EQ(boxes.Asked()[2].text, "That file does not appear to be a Text file.\r\rReturned: content-type=text/plain");
  EXPECT_EQ(form().Main().Rows().Count(), 0) << "Close adds nothing";
}

TEST_F(ExtractLinksTest, AGoodPageListsFilteredLinksForTheMainList) {
  QStringList listed;
  QString matches;
  extract([&](QWidget* dialog) {
    // With cbStripParams checked, the query is cut off, so list.php?id=3 is listed as list.php.
    dialog->findChild<QCheckBox*>("cbStripParams")->setChecked(true);
    go(dialog, url("/site/links.html"));
    auto* list = dialog->findChild<QTreeWidget*>("ListView1");
    for (int row = 0; row < list->topLevelItemCount(); ++row)
      listed << list->topLevelItem(row)->text(0) + " " + list->topLevelItem(row)->text(1);
    matches = dialog->findChild<QLabel*>("Label4")->text();
    dialog->findChild<QPushButton*>("btnAddtoMain")->click();
  });
  const QString site = url("/site/");
  // Relative links resolve against /site/ and the root-relative one against the server root. The
  // first column numbers the kept links from 1, and the repeated a.htm is kept.
  EXPECT_EQ(listed, QStringList({"1 " + site + "a.htm", "2 " + url("/c.PHP"), "3 " + site + "list.php",
                                 "4 " + site + "a.htm"}))
      << "b.html is no .htm, dir/ has no type, javascript goes; repeats stay";
  EXPECT_EQ(matches, "4 Matches");
  EXPECT_EQ(mainRows(), QStringList({site + "a.htm", url("/c.PHP"), site + "list.php", site + "a.htm"}));
}

TEST_F(ExtractLinksTest, ReadsThePageAsABrowserDoesWhenThatIsSet) {
  // cbModernPages is on the main window, so it must be set before the dialog opens.
  control<QCheckBox>("cbModernPages")->setChecked(true);
  QStringList listed;
  extract([&](QWidget* dialog) {
    go(dialog, url("/site/modern.html"));
    auto* list = dialog->findChild<QTreeWidget*>("ListView1");
    for (int row = 0; row < list->topLevelItemCount(); ++row) listed << list->topLevelItem(row)->text(1);
    dialog->findChild<QPushButton*>("btnClose")->click();
  });
  EXPECT_EQ(listed, QStringList({url("/docs/guide.htm?a=1&b=2"), url("/docs/c++%20tips.php")}))
      << "the base, the entity and the space; the comment and mailto give nothing";
}

TEST_F(ExtractLinksTest, ClickableLinksOpenInTheBrowserAndSettingsAreKept) {
  QStringList opened;
  // The responder stands in for the desktop browser. It records each link it is asked to open and
  // reports success.
  DesktopLinks::SetResponder([&](const QString& link) {
    opened << link;
    return true;
  });
  extract([&](QWidget* dialog) {
    // With cbAllFiles checked, b.html and dir/ are listed too, giving six rows; the javascript:
    // link is still dropped.
    dialog->findChild<QCheckBox*>("cbAllFiles")->setChecked(true);
    dialog->findChild<QCheckBox*>("CheckBox2")->setChecked(true);
    go(dialog, url("/site/links.html"));
    auto* list = dialog->findChild<QTreeWidget*>("ListView1");
    ASSERT_EQ(list->topLevelItemCount(), 6);
    list->topLevelItem(1)->setSelected(true);
    // Emitting itemClicked on column 1 of row 1, the b.html row, stands in for a click that opens
    // that link.
    emit list->itemClicked(list->topLevelItem(1), 1);
    EXPECT_EQ(dialog->findChild<QLabel*>("Label5")->text(), "Redirects Disabled");
    dialog->findChild<QPushButton*>("btnClose")->click();
  });
  DesktopLinks::SetResponder({});
  EXPECT_EQ(opened, QStringList({url("/site/b.html")}));
  // Restarting the window means the checkboxes and page address seen next can only come from the
  // stored settings.
  stop();
  start();
  extract([&](QWidget* dialog) {
    EXPECT_TRUE(dialog->findChild<QCheckBox*>("cbAllFiles")->isChecked()) << "kept in the store";
    EXPECT_EQ(dialog->findChild<QLineEdit*>("edtWebPage")->text(), url("/site/links.html"));
    EXPECT_TRUE(dialog->findChild<QCheckBox*>("CheckBox2")->isChecked());
    EXPECT_EQ(dialog->findChild<QTreeWidget*>("ListView1")->topLevelItemCount(), 0) << "results go at every opening";
    dialog->findChild<QPushButton*>("btnClose")->click();
  });
}

}  // namespace
