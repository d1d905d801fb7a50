// Build tool: writes the program's picture as the PNG sizes of the icon
// theme, for the installation.   quarrow-icons OUTPUT-FOLDER
#include <QDir>
#include <QGuiApplication>

#include "ui/Icons.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);
  for (const int size : {16, 32, 48, 64, 128, 256})
    if (!Icons::AppLogo(size).save(folder + QStringLiteral("/quarrow-%1.png").arg(size))) return 1;
  return 0;
}
