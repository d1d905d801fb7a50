// Build tool: writes the program's picture as the PNG sizes of the icon
// theme, for the installation.   quarrow-icons OUTPUT-FOLDER
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "ui/Icons.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    const QImage logo = Icons::AppLogo(size).toImage();
    // An empty picture means no SVG support here: fail the build, never install a blank icon.
    if (logo.pixel(size / 2, size / 2) == 0) {
      std::fprintf(stderr, "quarrow-icons: the program's picture drew nothing (is Qt's SVG plugin, libqt6svg6, installed?)\n");
      return 1;
    }
    if (!logo.save(folder + QStringLiteral("/quarrow-%1.png").arg(size))) return 1;
  }
  return 0;
}
