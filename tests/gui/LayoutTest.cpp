// Every tab and dialog fits its text: with the desktop font at 9 pt and at
// 14 pt, each visible label, button, spin box and line edit gets at least
// the height its size hint asks and the width its minimum hint asks, so
// nothing is cut. (A scale factor multiplies every size alike, so the fonts
// are what can make a widget outgrow its room.)
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "GuiTestSupport.h"
#include "app/AppDialogs.h"
#include "app/Application.h"
#include "app/MainWindow.h"

namespace {

// The widgets of `root` that show cut text, one line each.
QStringList Clipped(QWidget* root) {
  QStringList found;
  const auto check = [&](QWidget* widget, int leastWidth) {
    if (!widget->isVisible() || widget->width() == 0) return;
    const QSize hint = widget->sizeHint();
    if (widget->height() < hint.height() || widget->width() < leastWidth)
      found << QStringLiteral("%1 (%2 \"%7\"): %3x%4, needs %5x%6")
                   .arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className()))
                   .arg(widget->width())
                   .arg(widget->height())
                   .arg(leastWidth)
                   .arg(hint.height())
                   .arg(widget->property("text").toString());
  };
  const auto least = [](QWidget* widget) { return widget->minimumSizeHint().width(); };
  for (QLabel* label : root->findChildren<QLabel*>())
    if (!label->text().isEmpty() && !label->wordWrap()) check(label, least(label));
  // A push button's text and icon must fit; the style's wish for a wider button is no clipping.
  for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
    check(button, qobject_cast<QPushButton*>(button)
                      ? button->fontMetrics().horizontalAdvance(button->text()) +
                            (button->icon().isNull() ? 0 : button->iconSize().width()) + 6
                      : least(button));
  for (QAbstractSpinBox* spin : root->findChildren<QAbstractSpinBox*>()) check(spin, least(spin));
  for (QLineEdit* edit : root->findChildren<QLineEdit*>())
    if (!qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) && !qobject_cast<QComboBox*>(edit->parentWidget()))
      check(edit, least(edit));
  for (QComboBox* box : root->findChildren<QComboBox*>()) check(box, least(box));
  return found;
}

class LayoutTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    GuiTest::ResetSandbox();
    saved = QApplication::font();
    QFont font = saved;
    font.setPointSize(GetParam());
    QApplication::setFont(font);
    windows = std::make_unique<QuarrowWindows>();
  }
  void TearDown() override {
    windows.reset();
    QApplication::setFont(saved);
  }
  QFont saved;
  std::unique_ptr<QuarrowWindows> windows;
};

INSTANTIATE_TEST_SUITE_P(Fonts, LayoutTest, ::testing::Values(9, 14),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "pt"; });

TEST_P(LayoutTest, EveryTabFitsItsText) {
  MainWindow& window = windows->Main();
  window.show();
  auto* pages = window.findChild<QTabWidget*>();
  ASSERT_NE(pages, nullptr);
  for (int tab = 0; tab < pages->count(); ++tab) {
    pages->setCurrentIndex(tab);
    QApplication::processEvents();
    EXPECT_EQ(Clipped(&window), QStringList()) << pages->tabText(tab).toStdString() << " window " << window.width() << "x"
                                               << window.height() << " min hint " << window.minimumSizeHint().width() << "x"
                                               << window.minimumSizeHint().height() << " min " << window.minimumHeight();
  }
}

TEST_P(LayoutTest, EveryDialogFitsItsText) {
  for (QDialog* dialog : windows->Dialogs().InCreationOrder()) {
    dialog->show();
    QApplication::processEvents();
    EXPECT_EQ(Clipped(dialog), QStringList()) << dialog->objectName().toStdString();
    dialog->hide();
  }
}

}  // namespace
