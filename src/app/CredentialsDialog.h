// The credentials dialog: a server (401) or a proxy (407) asks for a user
// name and a password.
#pragma once

#include <QDialog>
#include <string>

#include "engine/HttpObserver.h"

class QLabel;
class QLineEdit;

class CredentialsDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit CredentialsDialog(QWidget* parent = nullptr);

  // Opens with what the client already holds in `user` and `password`; on
  // Ok they take what was typed and the result is true. The password never
  // stays in the dialog afterwards.
  bool Ask(const AuthRequest& request, std::string& user, std::string& password);

 private:
  QLabel* targetKindLabel = nullptr;  // "URL:" or "Proxy:"
  QLabel* targetLabel = nullptr;
  QLineEdit* userNameEdit = nullptr;
  QLineEdit* passwordEdit = nullptr;
};
