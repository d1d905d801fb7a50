// The main download list: its rows, its context commands and the
// "Edit URL" dialog.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "GuiTestSupport.h"
#include "app/Application.h"

namespace {

// Each test starts from a reset sandbox and a new set of windows, then fills the main list with
// three rows so that tests can check positions and duplicates against known content.
class MainListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GuiTest::ResetSandbox();
    windows = std::make_unique<QuarrowWindows>();
    // Rows 0 and 2 get the same URL on purpose, so Count is 3 afterwards and row 1 sits between
    // the two duplicates.
    for (const char* url : {"http://host/a.zip", "http://host/b.zip", "http://host/a.zip"}) rows().Append(url);
  }
  MainWindow& form() { return windows->Main(); }
  template <typename T>
  T* control(const char* name) {
    return GuiTest::Control<T>(form(), name);
  }
  MainList& rows() { return form().Main().Rows(); }
  // The selection is cleared first, so afterwards exactly the given rows are selected; select({1})
  // after select({0}) leaves only row 1.
  void select(std::initializer_list<int> which) {
    control<QTreeWidget>("ListView1")->clearSelection();
    for (int row : which) control<QTreeWidget>("ListView1")->topLevelItem(row)->setSelected(true);
  }
  EditUrlDialog& editDialog() { return *windows->Dialogs().editUrl; }
  // Runs a context command the way its menu item or key would, whatever the
  // idle update last decided: the command itself must check its rows.
  void command(const char* name) {
    auto* action = GuiTest::Control<QAction>(form(), name);
    action->setEnabled(true);
    action->trigger();
  }
  // The tree's double-click signal is emitted directly on column 0 instead of simulating the
  // mouse, so this works without showing the window.
  void doubleClick(int row) {
    auto* list = GuiTest::Control<QTreeWidget>(form(), "ListView1");
    emit list->itemDoubleClicked(list->topLevelItem(row), 0);
  }

  std::unique_ptr<QuarrowWindows> windows;
};

TEST_F(MainListTest, RowsKeepOrderDuplicatesResultsAndMarks) {
  ASSERT_EQ(rows().Count(), 3);
  EXPECT_EQ(rows().Caption(0), "http://host/a.zip");
  EXPECT_EQ(rows().Caption(2), "http://host/a.zip") << "duplicates are kept";
  // A freshly appended row has an empty result text and the Plain mark until something sets them.
  EXPECT_EQ(rows().Items(1), "");
  EXPECT_EQ(rows().Image(1), MainList::Plain);
  rows().SetItems(1, "Expansion Too Large");
  rows().SetImage(1, MainList::Failed);
  EXPECT_EQ(rows().Items(1), "Expansion Too Large");
  EXPECT_EQ(rows().Image(1), MainList::Failed);
  // Deleting row 0 moves the others up: b.zip goes from position 1 to 0, and the second a.zip from
  // 2 to 1.
  rows().Delete(0);
  EXPECT_EQ(rows().Count(), 2);
  EXPECT_EQ(rows().Caption(0), "http://host/b.zip");
  // Out-of-range positions are ignored, never a crash.
  rows().SetItems(99, "x");
  // Reading the caption of a row that does not exist gives empty text.
  EXPECT_EQ(rows().Caption(99), "");
}

// A row's count and mark belong to the URL they came from: a new URL clears them.
TEST_F(MainListTest, EditDialogOkWritesTheTextAndClearsTheOldResultAndMark) {
  rows().SetItems(1, "7");
  rows().SetImage(1, MainList::Verified);
  select({1});
  // The watcher's callback runs on the dialog once it opens modally; it checks that the box holds
  // the selected row's URL before it presses OK (Button2).
  GuiTest::ModalWatcher watcher([](QWidget* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>("Edit1");
    EXPECT_EQ(edit->text(), "http://host/b.zip");
    EXPECT_EQ(dialog->windowTitle(), "Edit URL");
    edit->setText("");  // an empty text is taken as it is
    dialog->findChild<QPushButton*>("Button2")->click();
  });
  command("Edit6");
  EXPECT_EQ(rows().Caption(1), "");
  EXPECT_EQ(rows().Items(1), "");
  EXPECT_EQ(rows().Image(1), 0);
  rows().SetItems(0, "3");
  rows().SetImage(0, MainList::Failed);
  select({0});
  // This time OK is pressed with the text left as it was, so only a changed URL clears the row's
  // result and mark.
  GuiTest::ModalWatcher unchanged([](QWidget* dialog) { dialog->findChild<QPushButton*>("Button2")->click(); });
  command("Edit6");
  EXPECT_EQ(rows().Items(0), "3") << "OK on the same URL keeps what the row showed";
  EXPECT_EQ(rows().Image(0), MainList::Failed);
}

TEST_F(MainListTest, EditDialogCancelAndCloseBoxChangeNothing) {
  select({0});
  GuiTest::ModalWatcher cancelling([](QWidget* dialog) {
    dialog->findChild<QLineEdit*>("Edit1")->setText("http://changed/");
    dialog->findChild<QPushButton*>("Button1")->click();
  });
  command("Edit6");
  EXPECT_EQ(rows().Caption(0), "http://host/a.zip");
  // editDialog() returns the same dialog object the command opens, so its box keeps its state
  // between openings and can be checked here after Cancel.
  EXPECT_EQ(editDialog().findChild<QLineEdit*>("Edit1")->text(), "") << "Cancel empties the box";

  GuiTest::ModalWatcher closing([](QWidget* dialog) {
    dialog->findChild<QLineEdit*>("Edit1")->setText("http://changed/");
    // Closing the dialog through its close box counts as Cancel, so the changed text is not
    // written back.
    dialog->close();
  });
  command("Edit6");
  EXPECT_EQ(rows().Caption(0), "http://host/a.zip");
}

TEST_F(MainListTest, EditDialogStartsAtTheFormsSize) {
  // expandedTo keeps the form's 467×82 unless the contents' size hint needs more in either
  // direction, for example with a larger desktop font.
  EXPECT_EQ(editDialog().size(), QSize(467, 82).expandedTo(editDialog().sizeHint()));
  EXPECT_TRUE(editDialog().isModal());
}

TEST_F(MainListTest, EditAndDoubleClickWantExactlyOneSelectedRow) {
  // The first pass has no rows selected and the second has two; in both, neither the Edit command
  // nor a double-click may open the dialog.
  for (const auto& selection : {std::vector<int>{}, std::vector<int>{0, 1}}) {
    control<QTreeWidget>("ListView1")->clearSelection();
    for (int row : selection) control<QTreeWidget>("ListView1")->topLevelItem(row)->setSelected(true);
    // If a dialog does open, the watcher closes it at once, so a failing pass cannot block on a
    // modal loop.
    GuiTest::ModalWatcher watcher([](QWidget* dialog) { dialog->close(); });
    command("Edit6");
    doubleClick(0);
    EXPECT_FALSE(watcher.Opened()) << selection.size() << " rows selected";
  }

  select({2});
  GuiTest::ModalWatcher watcher([](QWidget* dialog) {
    dialog->findChild<QLineEdit*>("Edit1")->setText("http://host/c.zip");
    dialog->findChild<QPushButton*>("Button2")->click();
  });
  // With exactly one row selected, double-clicking it opens the dialog on that row and writes the
  // new URL back to it.
  doubleClick(2);
  EXPECT_EQ(rows().Caption(2), "http://host/c.zip");
}

TEST_F(MainListTest, DeleteAllAsksAndOnlyYesEmptiesTheList) {
  GuiTest::ScriptedBoxes boxes;
  boxes.Answer(MessageBoxes::No);
  // Answering No leaves all three rows in place, and the question is asked only once per command.
  command("DeleteAll2");
  EXPECT_EQ(rows().Count(), 3);
  ASSERT_EQ(boxes.Asked().size(), 1u);
  EXPECT_EQ(boxes.Asked()[0].caption, "Delete All?");
  EXPECT_EQ(boxes.Asked()[0].text, "Are you sure you want to delete all URLs?");
  EXPECT_EQ(boxes.Asked()[0].icon, MessageBoxes::Icon::Question);
  // The buttons are compared as a flag combination, so the box has to offer both Yes and No.
  EXPECT_EQ(boxes.Asked()[0].buttons, MessageBoxes::Yes | MessageBoxes::No);

  boxes.Answer(MessageBoxes::Yes);
  command("DeleteAll2");
  EXPECT_EQ(rows().Count(), 0);
}

TEST_F(MainListTest, DeleteSelectedRemovesAtOnceWithoutAQuestion) {
  GuiTest::ScriptedBoxes boxes;
  select({0, 2});
  // Rows 0 and 2 are removed together, which leaves only b.zip, the row that lay between them, now
  // at position 0.
  command("DeleteSelected2");
  EXPECT_TRUE(boxes.Asked().empty());
  ASSERT_EQ(rows().Count(), 1);
  EXPECT_EQ(rows().Caption(0), "http://host/b.zip");
}

TEST_F(MainListTest, DialogsAreCreatedOnceInTheirOrder) {
  QStringList names;
  // The expected list fixes both how many dialogs exist (nine) and the order in which they were
  // built.
  for (QDialog* dialog : windows->Dialogs().InCreationOrder()) names << dialog->objectName();
  EXPECT_EQ(names, QStringList({"Form2", "Form3", "Form4", "frmPassword", "Form6", "frmAuthentication",
                                "frmChangePassword", "Form28", "Form7"}));
}

}  // namespace
