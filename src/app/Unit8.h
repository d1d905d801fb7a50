// The credential dialog: a server (401) or a proxy (407) asks for a user
// name and a password. It has no behaviour of its own; the main window's
// credential handler fills it, shows it and reads it.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmAuthentication : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmAuthentication(QWidget* parent = nullptr);

  QLabel* Label3 = nullptr;  // "URL:" or "Proxy:"
  QLabel* lblURL = nullptr;
  QLineEdit* edtUserName = nullptr;
  QLineEdit* edtPassword = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;
};
