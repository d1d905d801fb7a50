// Developer tool: starts the real main window, shows one tab and saves a
// picture of it. Used for the README screenshot (run under Xvfb).
//   quarrow-snapshot OUT.png [TAB-INDEX]
#include <QApplication>
#include <QLineEdit>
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
