// "Set Password": the first password, typed twice. The checks are the
// password commands'; the dialog holds the two boxes.
#pragma once

#include "app/PasswordDialog.h"

class SetPasswordDialog final : public PasswordDialog {
  Q_OBJECT

 public:
  explicit SetPasswordDialog(QWidget* parent = nullptr);

  QString Password() const;
  QString Confirmation() const;

 private:
  QLineEdit* passwordEdit = nullptr;
  QLineEdit* confirmationEdit = nullptr;
};
