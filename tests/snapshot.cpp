// Developer tool: starts the real main window, shows one tab and saves a
// picture of it. Used for the README screenshot (run under Xvfb).
//   quarrow-snapshot OUT.png [TAB-INDEX]
#include <QApplication>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <cstdlib>

#include "app/Application.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  QApplication app(argc, argv);
  ConfigureApplication(app);
  QuarrowWindows windows;
  TForm1& form = windows.Form1();
  form.show();
  form.PageControl1->setCurrentIndex(argc > 2 ? std::atoi(argv[2]) : 0);
  const QString out = QString::fromLocal8Bit(argv[1]);
  QTimer::singleShot(700, &form, [&form, out] {
    const bool saved = form.grab().save(out);
    QApplication::exit(saved ? 0 : 1);
  });
  return app.exec();
}
