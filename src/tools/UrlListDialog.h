// What the two list dialogs share: a memo of URLs, one a line, filling the
// dialog, and below it "Close", the dialog's own add button and "Open...".
#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

class UrlListDialog : public QDialog {
  Q_OBJECT

 protected:
  UrlListDialog(const char* name, const char* caption, const char* addCaption, QWidget* parent);

  QStringList Lines() const;

  QPlainTextEdit* listEdit = nullptr;
  QPushButton* addButton = nullptr;
  QPushButton* openButton = nullptr;
};
