// The one seam for choosing files to open or save. The program shows the
// desktop's file dialogs; tests install a responder that answers them.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace FileDialogs {

struct Request {
  bool save = false;
  QString title;
  QString filter;          // as the designed dialogs name it: "Name (*.a; *.b)|*.a;*.b"
  QString defaultSuffix;   // without the dot
};

// The chosen file's full name, or empty text when cancelled.
QString Choose(QWidget* parent, const Request& request);

using Responder = std::function<QString(const Request&)>;
void SetResponder(Responder responder);

}  // namespace FileDialogs
