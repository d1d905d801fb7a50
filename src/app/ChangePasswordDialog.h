// "Change Password": the old password and the new one, typed twice.
#pragma once

#include "app/PasswordDialog.h"

class ChangePasswordDialog final : public PasswordDialog {
  Q_OBJECT

 public:
  explicit ChangePasswordDialog(QWidget* parent = nullptr);

  QString OldPassword() const;
  QString NewPassword() const;
  QString Confirmation() const;

 private:
  QLineEdit* oldPasswordEdit = nullptr;
  QLineEdit* newPasswordEdit = nullptr;
  QLineEdit* confirmationEdit = nullptr;
};
