// The program's pictures, drawn in code so that nothing depends on an icon
// theme: tool bar (32x32 with a separate disabled look), tabs, list marks.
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

// 32x32, with a grey, faded pixmap for the disabled state.
QIcon ToolIcon(Tool tool);
// 16x16 images of the tab captions.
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
