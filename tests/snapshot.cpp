// Developer tool: starts the real main window, shows one tab and saves a
// picture of it. Used for the README screenshot (run under Xvfb).
//   quarrow-snapshot OUT.png [TAB-INDEX] [dark]
// "dark" shows it in the Fusion style with a dark palette, as a dark desktop would.
#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <cstdlib>

#include "app/Application.h"
#include "app/MainTab.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  QApplication app(argc, argv);
  ConfigureApplication(app);
  if (argc > 3 && QString::fromLatin1(argv[3]) == QLatin1String("dark")) {
    QApplication::setStyle(QStringLiteral("Fusion"));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 32));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(55, 55, 58));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::Link, QColor(110, 170, 255));
    dark.setColor(QPalette::PlaceholderText, QColor(160, 160, 160));
    dark.setColor(QPalette::Midlight, QColor(70, 70, 74));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    QApplication::setPalette(dark);
  }
  QuarrowWindows windows;
  MainWindow& form = windows.Main();
  // A few rows so that the picture shows the list in use.
  MainList& rows = form.Main().Rows();
  rows.Append("http://example.com/gallery/p{01-20}.jpg");
  rows.SetItems(0, "20");
  rows.Append("http://example.com/downloads/index.html");
  rows.SetItems(1, "12");
  rows.SetImage(1, MainList::Verified);
  rows.Append("http://example.com/missing/page.html");
  rows.SetItems(2, "Error: 404");
  rows.SetImage(2, MainList::Failed);
  form.Main().SetDownloadDir("/home/user/Downloads/quarrow");
  form.show();
  form.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(argc > 2 ? std::atoi(argv[2]) : 0);
  const QString out = QString::fromLocal8Bit(argv[1]);
  QTimer::singleShot(700, &form, [&form, out] {
    const bool saved = form.grab().save(out);
    QApplication::exit(saved ? 0 : 1);
  });
  return app.exec();
}
