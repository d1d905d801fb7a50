/*
 * Builds the Change Password dialog on the shared password-dialog base by adding three password
 * boxes in a fixed order (old, new, confirmation) before Finish. The three getters return each
 * box's current text exactly as typed.
 */
#include "app/ChangePasswordDialog.h"

#include <QLineEdit>

ChangePasswordDialog::ChangePasswordDialog(QWidget* parent)
    : PasswordDialog("frmChangePassword", "Change Password", parent) {
  oldPasswordEdit = AddPasswordBox("Edit3", "Old Password:");
  newPasswordEdit = AddPasswordBox("Edit1", "New Password:");
  confirmationEdit = AddPasswordBox("Edit2", "Confirm:");
  Finish(true);
}

QString ChangePasswordDialog::OldPassword() const { return oldPasswordEdit->text(); }
QString ChangePasswordDialog::NewPassword() const { return newPasswordEdit->text(); }
QString ChangePasswordDialog::Confirmation() const { return confirmationEdit->text(); }
