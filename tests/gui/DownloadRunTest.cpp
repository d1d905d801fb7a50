// A download run started from the window: its rows, labels, questions, the
// lock of the rows, and closing the window in the middle of it.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <filesystem>

#include "GuiTestSupport.h"
#include "TestServers.h"
#include "app/Application.h"
#include "ui/FileDialogs.h"

namespace fs = std::filesystem;

namespace {

// Each test starts with an emptied sandbox, a local web server, an empty download folder and a
// shown main window whose output folder already points at that folder.
class DownloadRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GuiTest::ResetSandbox();
    windows = std::make_unique<QuarrowWindows>();
    form().show();
    // Edit2 is the output folder; TheQuestionsOfARun clears it instead to raise Bad Output
    // Directory.
    control<QLineEdit>("Edit2")->setText(QString::fromStdString(downloads.Path()));
  }
  MainWindow& form() { return windows->Main(); }
  // Looks a control up by object name under the main window; a missing name fails the test and
  // yields null.
  template <typename T>
  T* control(const char* name) {
    return GuiTest::Control<T>(form(), name);
  }
  QString url(const std::string& path) { return QString::fromStdString(web.Url(path)); }
  fs::path hostDir() { return fs::path(downloads.Path()) / ("127.0.0.1_" + std::to_string(web.Port())); }

  TestServers::Nginx web;
  TestServers::TempDir downloads;
  // Declared last, so it is destroyed first, before the folder and server it uses.
  std::unique_ptr<QuarrowWindows> windows;
};

TEST_F(DownloadRunTest, ListedFilesFromTheToolBar) {
  MainList& rows = form().Main().Rows();
  rows.Append(url("/files/a.txt"));
  rows.Append(url("/files/{1-9999}.txt"));
  // With the limit at 100, the second row's 9999 names exceed it, so that row fails while the
  // first row still downloads.
  control<QSpinBox>("seMaxExpand")->setValue(100);
  // The click returns only after the run has ended, so every check below sees the final state, and
  // timers set before it fire inside it.
  control<QToolButton>("ToolButton14")->click();
  EXPECT_EQ(rows.Items(0), "1");
  EXPECT_EQ(rows.Items(1), "Expansion Too Large");
  EXPECT_EQ(rows.Image(1), MainList::Failed);
  EXPECT_TRUE(fs::exists(hostDir() / "files/a.txt"));
  // The total is 1 although there are two rows; the failed expansion adds no file.
  EXPECT_EQ(control<QLabel>("lblCount")->text(), "1/1");
  EXPECT_EQ(control<QLabel>("Label14")->text(), "100%");
  const auto* bar = control<QProgressBar>("ProgressBar1");
  EXPECT_EQ(bar->value(), bar->maximum()) << "a full bar beside 100%";
  EXPECT_EQ(control<QLabel>("StatusPanel0")->text(), "Last failure: " + url("/files/{1-9999}.txt") + ": expansion too large")
      << "the status line says why";
  EXPECT_TRUE(control<QToolButton>("ToolButton14")->isEnabled()) << "unlocked at the end";
  EXPECT_FALSE(control<QPushButton>("BitBtn1")->isEnabled());
}

TEST_F(DownloadRunTest, MarksAndStatusTellFailuresFromArrivals) {
  MainList& rows = form().Main().Rows();
  // Four rows in all: a file, a 404, a closed port, and a URL that is not http.
  for (const char* path : {"/files/a.txt", "/status/404"}) rows.Append(url(path));
  rows.Append("http://127.0.0.1:1/refused.zip");
  rows.Append("ftp://127.0.0.1/not-http.zip");
  control<QRadioButton>("rgFileAlreadyExistsItem0")->setChecked(true);
  control<QToolButton>("ToolButton14")->click();
  // The ftp row is removed, leaving three rows, and the status line reports that removal.
  ASSERT_EQ(rows.Count(), 3);
  EXPECT_EQ(rows.Image(0), MainList::Verified);
  EXPECT_EQ(rows.Image(1), MainList::Failed);
  EXPECT_EQ(rows.Image(2), MainList::Failed);
  EXPECT_EQ(control<QLabel>("lblStat")->text(), "Done, 2 failed; 1 row removed (not http:// URLs)");
}

TEST_F(DownloadRunTest, SeveralFilesAtOnceFromTheWindow) {
  // 300 KB on the paced path, so it is still arriving after the six small files are done.
  TestServers::WriteFile(web.DocumentRoot() + "/files/large.bin", std::string(300 * 1024, 'L'));
  MainList& rows = form().Main().Rows();
  rows.Append(url("/paced/large.bin"));
  // {1-6} expands to six URLs, a.txt?1 to a.txt?6; with the large file that makes the 7 in
  // lblCount, while this stays a single row 1.
  rows.Append(url("/files/a.txt?{1-6}"));
  control<QRadioButton>("rgFileAlreadyExistsItem0")->setChecked(true);
  control<QSpinBox>("seSimultaneous")->setValue(4);
  QStringList statuses;
  QTimer watch;
  // Samples the status line every 20 ms during the run, since only the end state is visible once
  // click() returns.
  QObject::connect(&watch, &QTimer::timeout, [&] { statuses << control<QLabel>("lblStat")->text(); });
  watch.start(20);
  control<QToolButton>("ToolButton14")->click();
  EXPECT_EQ(rows.Image(0), MainList::Verified);
  EXPECT_EQ(rows.Image(1), MainList::Verified);
  EXPECT_EQ(fs::file_size(hostDir() / "paced/large.bin"), 300u * 1024);
  EXPECT_EQ(control<QLabel>("lblCount")->text(), "7/7");
  EXPECT_EQ(control<QLabel>("lblStat")->text(), "Done");
  EXPECT_EQ(control<QLabel>("lblBytes")->text(), "300 of 300KB") << "the run's bytes, not the last file's";
  EXPECT_EQ(control<QLabel>("Label14")->text(), "100%") << "all seven files";
  EXPECT_TRUE(statuses.contains("Downloading: " + url("/paced/large.bin"))) << "the slow file alone at the end";
}

TEST_F(DownloadRunTest, AFailedTransferEndsLikeAnyOther) {
  // A run whose only file fails must still bring the byte, percent and status labels to their end
  // values.
  form().Main().Rows().Append(url("/status/404"));
  control<QToolButton>("ToolButton14")->click();
  EXPECT_EQ(control<QLabel>("lblBytes")->text(), "0 of 0KB") << "not the \"-\" of the run's start";
  EXPECT_EQ(control<QLabel>("Label14")->text(), "0%") << "none of the file arrived";
  EXPECT_EQ(control<QLabel>("lblStat")->text(), "Done, 1 failed");
}

// Ctrl+S stops a run (Save As is locked then); when no run is going it is Save As.
TEST_F(DownloadRunTest, CtrlSStopsARunAndSavesWhenIdle) {
  // 600 KB on the slow path, so the run is still inside this file when the key press comes.
  TestServers::WriteFile(web.DocumentRoot() + "/files/slow.bin", std::string(600 * 1024, 'z'));
  form().Main().Rows().Append(url("/slow/slow.bin"));
  form().Main().Rows().Append(url("/files/a.txt"));
  form().activateWindow();
  // Fires 300 ms into the run, from inside the event loop that click() keeps running.
  QTimer::singleShot(300, &form(), [&] { QTest::keyClick(&form(), Qt::Key_S, Qt::ControlModifier); });
  const auto started = std::chrono::steady_clock::now();
  control<QToolButton>("ToolButton14")->click();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "not the 15 s the file takes";
  EXPECT_EQ(control<QLabel>("lblStat")->text(), "Stopped");
  // The partial data stays under the .part name, and the second row is never started.
  EXPECT_TRUE(fs::exists(hostDir() / "slow/slow.bin.part"));
  EXPECT_FALSE(fs::exists(hostDir() / "files/a.txt"));

  bool saveAsked = false;
  // Records whether the dialog asked for was a save dialog, and answers with an empty name.
  FileDialogs::SetResponder([&](const FileDialogs::Request& request) {
    saveAsked = request.save;
    return QString();
  });
  QTest::keyClick(&form(), Qt::Key_S, Qt::ControlModifier);
  // Cleared straight after the key press, so the hook covers only this one dialog.
  FileDialogs::SetResponder({});
  EXPECT_TRUE(saveAsked);
}

// A server that accepts and never answers, without a time-out: only Stop or
// closing the window ends the request, and either does so at once.
TEST_F(DownloadRunTest, StopAndCloseEndARequestThatReceivesNothing) {
  TestServers::SilentServer silent;
  control<QSpinBox>("seTimeOut")->setValue(0);
  form().Main().Rows().Append(QString("http://127.0.0.1:%1/never.bin").arg(silent.Port()));
  // The same row runs twice: first stopped with Ctrl+S, which leaves the window open for the
  // second pass, then ended by closing the window.
  for (const bool closing : {false, true}) {
    SCOPED_TRACE(closing ? "closing the window" : "Stop");
    QTimer::singleShot(300, &form(), [&] {
      if (closing)
        form().close();
      else
        QTest::keyClick(&form(), Qt::Key_S, Qt::ControlModifier);
    });
    const auto started = std::chrono::steady_clock::now();
    control<QToolButton>("ToolButton14")->click();
    // 1500 ms against the 300 ms trigger leaves room for unwinding, but not for a request left
    // hanging.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
    EXPECT_EQ(control<QLabel>("lblStat")->text(), "Stopped");
    // The close shows only after the event loop has run, so visibility is checked after this.
    GuiTest::RunUntilIdle();
    EXPECT_EQ(form().isVisible(), !closing);
  }
}

TEST_F(DownloadRunTest, TheQuestionsOfARun) {
  GuiTest::ScriptedBoxes boxes;
  control<QLineEdit>("Edit2")->clear();
  control<QAction>("DownloadListedFiles1")->trigger();  // no folder and an empty list: the folder is checked first
  // The scripted boxes record every request and answer Cancel when no answer is queued.
  ASSERT_EQ(boxes.Asked().size(), 1u);
  EXPECT_EQ(boxes.Asked()[0].caption, "Bad Output Directory");
  EXPECT_EQ(boxes.Asked()[0].text, "The directory \"\" does not exist. Cancelling download.");
  EXPECT_EQ(boxes.Asked()[0].icon, MessageBoxes::Icon::Error);

  form().Main().Rows().Append(url("/files/a.txt"));
  control<QLineEdit>("Edit2")->setText(QString::fromStdString(downloads.Path()));
  // A first run into the empty folder downloads a.txt without a question; the count of 2 below
  // confirms that only one box came between.
  control<QToolButton>("ToolButton14")->click();
  // Rewriting the file makes the next run find it already present.
  TestServers::WriteFile((hostDir() / "files/a.txt").string(), "old");
  // Cancel ends that run, after which the tool button must be enabled again.
  boxes.Answer(MessageBoxes::Cancel);
  control<QToolButton>("ToolButton14")->click();
  ASSERT_EQ(boxes.Asked().size(), 2u);
  const auto& asked = boxes.Asked()[1];
  EXPECT_EQ(asked.caption, "File Already Exists");
  EXPECT_EQ(asked.text, "The file:\r" + QString::fromStdString((hostDir() / "files/a.txt").string()) +
                            "\ralready exists.\r\rDo you want to overwrite it?\r(Click Cancel to stop downloading files)");
  EXPECT_EQ(asked.buttons, MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel);
  EXPECT_TRUE(control<QToolButton>("ToolButton14")->isEnabled());

  // With no rows, ToolButton5 only raises the no-URLs error.
  form().Main().Rows().Clear();
  control<QToolButton>("ToolButton5")->click();
  ASSERT_EQ(boxes.Asked().size(), 3u);
  EXPECT_EQ(boxes.Asked()[2].caption, "Error");
  EXPECT_EQ(boxes.Asked()[2].text, "You have not specified any URLs to scan.");
}

TEST_F(DownloadRunTest, ARunLocksTheRowsAndAClosedWindowWaitsForItsEnd) {
  TestServers::WriteFile(web.DocumentRoot() + "/files/slow.bin", std::string(600 * 1024, 'z'));
  form().Main().Rows().Append(url("/slow/slow.bin"));
  form().Main().Rows().Append(url("/files/a.txt"));
  bool rowsLocked = false, closeRefused = false, folderLocked = false;
  // At 300 ms, still inside the slow file, reads the locks and tries to close; close() returning
  // false means the close was refused.
  QTimer::singleShot(300, &form(), [&] {
    // The enabled states are read only after UpdateMenuStates has run.
    form().UpdateMenuStates();
    rowsLocked = !control<QAction>("DeleteAll2")->isEnabled();
    folderLocked = !control<QPushButton>("Button3")->isEnabled();
    closeRefused = !form().close();
  });
  // The refused close still ends the run: the checks below find it stopped, and the window hidden
  // afterwards.
  control<QToolButton>("ToolButton14")->click();
  EXPECT_TRUE(rowsLocked);
  EXPECT_TRUE(folderLocked) << "the folder cannot change under the run";
  EXPECT_TRUE(closeRefused);
  const auto* bar = control<QProgressBar>("ProgressBar1");
  // Label14 reads like "42%"; chopped(1) drops the sign to give 42.
  const int percent = control<QLabel>("Label14")->text().chopped(1).toInt();
  EXPECT_LT(percent, 100);
  // A one-point margin allows for rounding between the bar's scale and the label's.
  EXPECT_NEAR(bar->value() * 100.0 / bar->maximum(), percent, 1.0) << "the bar shows the stopped file's share";
  EXPECT_FALSE(fs::exists(hostDir() / "slow/slow.bin")) << "a stopped file never takes its name";
  EXPECT_LT(fs::file_size(hostDir() / "slow/slow.bin.part"), 600u * 1024) << "the run stopped";
  EXPECT_EQ(control<QLabel>("lblStat")->text(), "Stopped");
  EXPECT_FALSE(fs::exists(hostDir() / "files/a.txt"));
  // Lets the deferred close take effect before visibility is checked.
  GuiTest::RunUntilIdle();
  EXPECT_FALSE(form().isVisible()) << "the window closes once the run has unwound";
}

}  // namespace
