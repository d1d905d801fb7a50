// The one seam for choosing files to open or save, and folders. The program shows the
// desktop's file dialogs; tests install a responder that answers them.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace FileDialogs {

struct Request {
  bool folder = false;     // a folder, not a file
  bool save = false;
  QString title;
  QString filter;          // name and patterns: "Name (*.a; *.b)|*.a;*.b"
  QString defaultSuffix;   // without the dot
  QString initial;         // the folder the dialog starts in
};

// The chosen file's full name, or empty text when cancelled.
QString Choose(QWidget* parent, const Request& request);

// The chosen folder, or empty text when cancelled.
QString ChooseFolder(QWidget* parent, const QString& title, const QString& initial);

using Responder = std::function<QString(const Request&)>;
void SetResponder(Responder responder);

}  // namespace FileDialogs
