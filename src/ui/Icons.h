// The program's pictures: the desktop theme's icon of the freedesktop name
// where there is one, and the program's own SVG drawing (a Qt resource,
// from data/icons) where the theme lacks it or the picture is Quarrow's own:
// tool bar, tabs, list marks, small buttons, and the program's picture.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace Icons {

enum class Tool {
  Reset, Open, Save, AddList, ExtractLinks, DownloadListed, DownloadImages,
  DownloadLinked, Stop, Help, About, Quit
};
enum class Tab { Main, AppSettings, Connection, HeaderInspector, Misc };
enum class Small { Add, Remove, Skip, Link };

// Scalable; the style draws the disabled look.
QIcon ToolIcon(Tool tool);
// The pictures of the tab captions.
QIcon TabIcon(Tab tab);
// The three row marks shared by the main list and the verifier list:
// 0 plain, 1 verified, 2 failed.
QIcon RowMark(int index);
// Pictures of the small buttons.
QIcon SmallIcon(Small which);

// The program's own picture (the window's icon, the About box, the
// installed icon theme files): a download arrow on a blue tile.
QPixmap AppLogo(int size);
QIcon AppIcon();

}  // namespace Icons
