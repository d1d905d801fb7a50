#include "ui/Icons.h"

#include <QPainter>

namespace Icons {

namespace {

// A picture by its freedesktop icon name, from the desktop's theme, with the
// program's own drawing (an SVG file of the resource) where the theme has
// none or the picture is the program's own (no name).
QIcon Themed(const char* themeName, const char* file) {
  const QIcon bundled(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(file)));
  return themeName ? QIcon::fromTheme(QLatin1String(themeName), bundled) : bundled;
}

struct Picture {
  const char* themeName;  // nullptr: the program's own picture
  const char* file;
};

template <std::size_t N>
QIcon Pick(const Picture (&pictures)[N], int index) {
  return Themed(pictures[index].themeName, pictures[index].file);
}

}  // namespace

QIcon ToolIcon(Tool tool) {
  static constexpr Picture pictures[] = {
      {"document-new", "tool-reset"},          {"document-open", "tool-open"},
      {"document-save-as", "tool-save"},       {"list-add", "tool-add-list"},
      {nullptr, "tool-extract-links"},         {nullptr, "tool-download-listed"},
      {nullptr, "tool-download-images"},       {nullptr, "tool-download-linked"},
      {"process-stop", "tool-stop"},           {"help-contents", "tool-help"},
      {"help-about", "tool-about"},            {"application-exit", "tool-quit"},
  };
  return Pick(pictures, static_cast<int>(tool));
}

QIcon TabIcon(Tab tab) {
  static constexpr Picture pictures[] = {
      {nullptr, "tab-main"},
      {"preferences-system", "tab-app-settings"},
      {"network-wired", "tab-connection"},
      {"edit-find", "tab-response-headers"},
      {"applications-utilities", "tab-misc"},
  };
  return Pick(pictures, static_cast<int>(tab));
}

QIcon RowMark(int index) {
  // Lists of many thousands of rows share three icons. They live until the
  // process ends, so that no pixmap outlives the application object's end.
  static QIcon* const cache[3] = {new QIcon(Themed(nullptr, "mark-plain")), new QIcon(Themed(nullptr, "mark-verified")),
                                  new QIcon(Themed(nullptr, "mark-failed"))};
  return *cache[(index == 1 || index == 2) ? index : 0];
}

QIcon SmallIcon(Small which) {
  static constexpr Picture pictures[] = {
      {"list-add", "small-add"},
      {"list-remove", "small-remove"},
      {"media-skip-forward", "small-skip"},
      {"insert-link", "small-link"},
  };
  return Pick(pictures, static_cast<int>(which));
}

QPixmap AppLogo(int size) {
  QPixmap picture(size, size);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  QIcon(QStringLiteral(":/icons/quarrow.svg")).paint(&painter, QRect(0, 0, size, size));
  return picture;
}

QIcon AppIcon() { return QIcon::fromTheme(QStringLiteral("quarrow"), QIcon(QStringLiteral(":/icons/quarrow.svg"))); }

}  // namespace Icons
