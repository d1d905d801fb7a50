// A download run started from the window: its rows, labels, questions, the
// lock of the rows, and closing the window in the middle of it.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <filesystem>

#include "GuiTestSupport.h"
#include "TestServers.h"
#include "app/Application.h"

namespace fs = std::filesystem;

namespace {

class DownloadRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GuiTest::ResetSandbox();
    windows = std::make_unique<QuarrowWindows>();
    form().show();
    control<QLineEdit>("Edit2")->setText(QString::fromStdString(downloads.Path()));
  }
  MainWindow& form() { return windows->Main(); }
  template <typename T>
  T* control(const char* name) {
    return GuiTest::Control<T>(form(), name);
  }
  QString url(const std::string& path) { return QString::fromStdString(web.Url(path)); }
  fs::path hostDir() { return fs::path(downloads.Path()) / ("127.0.0.1_" + std::to_string(web.Port())); }

  TestServers::Nginx web;
  TestServers::TempDir downloads;
  std::unique_ptr<QuarrowWindows> windows;
};

TEST_F(DownloadRunTest, ListedFilesFromTheToolBar) {
  MainList& rows = form().Main().Rows();
  rows.Append(url("/files/a.txt"));
  rows.Append(url("/files/{1-9999}.txt"));
  control<QSpinBox>("seMaxExpand")->setValue(100);
  control<QToolButton>("ToolButton14")->click();
  EXPECT_EQ(rows.Items(0), "1");
  EXPECT_EQ(rows.Items(1), "Expansion Too Large");
  EXPECT_EQ(rows.Image(1), MainList::Failed);
  EXPECT_TRUE(fs::exists(hostDir() / "files/a.txt"));
  EXPECT_EQ(control<QLabel>("lblCount")->text(), "1/1");
  EXPECT_EQ(control<QLabel>("StatusPanel0")->text(), "Disconnected");
  EXPECT_TRUE(control<QToolButton>("ToolButton14")->isEnabled()) << "unlocked at the end";
  EXPECT_FALSE(control<QPushButton>("BitBtn1")->isEnabled());
}

TEST_F(DownloadRunTest, TheQuestionsOfARun) {
  GuiTest::ScriptedBoxes boxes;
  control<QLineEdit>("Edit2")->clear();
  control<QAction>("DownloadListedFiles1")->trigger();  // no folder and an empty list: the folder is checked first
  ASSERT_EQ(boxes.Asked().size(), 1u);
  EXPECT_EQ(boxes.Asked()[0].caption, "Bad Output Directory");
  EXPECT_EQ(boxes.Asked()[0].text, "The directory \"\" does not exist. Cancelling download.");
  EXPECT_EQ(boxes.Asked()[0].icon, MessageBoxes::Icon::Error);

  form().Main().Rows().Append(url("/files/a.txt"));
  control<QLineEdit>("Edit2")->setText(QString::fromStdString(downloads.Path()));
  control<QToolButton>("ToolButton14")->click();
  TestServers::WriteFile((hostDir() / "files/a.txt").string(), "old");
  boxes.Answer(MessageBoxes::Cancel);
  control<QToolButton>("ToolButton14")->click();
  ASSERT_EQ(boxes.Asked().size(), 2u);
  const auto& asked = boxes.Asked()[1];
  EXPECT_EQ(asked.caption, "File Already Exists");
  EXPECT_EQ(asked.text, "The file:\r" + QString::fromStdString((hostDir() / "files/a.txt").string()) +
                            "\ralready exists.\r\rDo you want to overwrite it?\r(Click Cancel to stop downloading files)");
  EXPECT_EQ(asked.buttons, MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel);
  EXPECT_TRUE(control<QToolButton>("ToolButton14")->isEnabled());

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
  bool rowsLocked = false, closeRefused = false;
  QTimer::singleShot(300, &form(), [&] {
    form().UpdateMenuStates();
    rowsLocked = !control<QAction>("DeleteAll2")->isEnabled();
    closeRefused = !form().close();
  });
  control<QToolButton>("ToolButton14")->click();
  EXPECT_TRUE(rowsLocked);
  EXPECT_TRUE(closeRefused);
  EXPECT_LT(fs::file_size(hostDir() / "slow/slow.bin"), 600u * 1024) << "the run stopped";
  EXPECT_FALSE(fs::exists(hostDir() / "files/a.txt"));
  GuiTest::RunUntilIdle();
  EXPECT_FALSE(form().isVisible()) << "the window closes once the run has unwound";
}

}  // namespace
