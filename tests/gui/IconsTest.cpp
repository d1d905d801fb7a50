// The program's pictures: every one draws from its bundled SVG where the
// theme has none, and the desktop theme's icon of the same name wins where
// it has one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

#include "GuiTestSupport.h"
#include "ui/Icons.h"

namespace {

// Renders a 32×32 pixmap and looks for any pixel with alpha above zero; an icon with nothing to
// draw gives an empty image and so false.
bool Drawn(const QIcon& icon) {
  const QImage image = icon.pixmap(32, 32).toImage();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) return true;
  return false;
}

TEST(Icons, EveryPictureDrawsFromItsBundledDrawing) {
  GuiTest::App();
  // A theme that does not exist, so every lookup falls back to the bundled drawing.
  QIcon::setThemeName(QStringLiteral("no-such-theme"));
  // Walks each enum from 0 to its last value, here Quit, casting each number back.
  for (int tool = 0; tool <= static_cast<int>(Icons::Tool::Quit); ++tool)
    EXPECT_TRUE(Drawn(Icons::ToolIcon(static_cast<Icons::Tool>(tool)))) << "tool " << tool;
  for (int tab = 0; tab <= static_cast<int>(Icons::Tab::Misc); ++tab)
    EXPECT_TRUE(Drawn(Icons::TabIcon(static_cast<Icons::Tab>(tab)))) << "tab " << tab;
  for (int small = 0; small <= static_cast<int>(Icons::Small::Link); ++small)
    EXPECT_TRUE(Drawn(Icons::SmallIcon(static_cast<Icons::Small>(small)))) << "small " << small;
  // The three row marks, indices 0 to 2.
  for (int mark = 0; mark < 3; ++mark) EXPECT_TRUE(Drawn(Icons::RowMark(mark))) << "mark " << mark;
  EXPECT_TRUE(Drawn(Icons::AppIcon()));
  EXPECT_EQ(Icons::AppLogo(64).size(), QSize(64, 64));
}

TEST(Icons, TheDesktopThemeWinsWhereItHasTheName) {
  GuiTest::App();
  QTemporaryDir themes;
  const QString theme = themes.path() + "/test-theme";
  QDir().mkpath(theme + "/scalable/actions");
  QFile index(theme + "/index.theme");
  ASSERT_TRUE(index.open(QIODevice::WriteOnly));
  // A minimal index with one scalable folder, enough for Qt to accept the theme.
  index.write("[Icon Theme]\nName=test-theme\nDirectories=scalable/actions\n\n"
              "[scalable/actions]\nSize=32\nMinSize=8\nMaxSize=512\nType=Scalable\n");
  index.close();
  // The bundled stop drawing is copied under the name document-open, so the theme has that one
  // name and no other.
  ASSERT_TRUE(QFile::copy(":/icons/tool-stop.svg", theme + "/scalable/actions/document-open.svg"));
  const QStringList paths = QIcon::themeSearchPaths();
  QIcon::setThemeSearchPaths({themes.path()});
  QIcon::setThemeName(QStringLiteral("test-theme"));
  // name() is non-empty only for an icon taken from the theme.
  EXPECT_EQ(Icons::ToolIcon(Icons::Tool::Open).name(), "document-open") << "the theme's own";
  EXPECT_TRUE(Icons::ToolIcon(Icons::Tool::Save).name().isEmpty()) << "the bundled one where the theme lacks it";
  // Restores the search path and theme so later tests see the defaults.
  QIcon::setThemeSearchPaths(paths);
  QIcon::setThemeName(QString());
}

}  // namespace
