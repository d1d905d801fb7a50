/*
 * Adds a password box and then a confirmation box, and returns each box's text as typed; the
 * caller compares them.
 */
#include "app/SetPasswordDialog.h"

#include <QLineEdit>

SetPasswordDialog::SetPasswordDialog(QWidget* parent) : PasswordDialog("frmPassword", "Set Password", parent) {
  passwordEdit = AddPasswordBox("Edit1", "Password:");
  confirmationEdit = AddPasswordBox("Edit2", "Confirm:");
  Finish(true);
}

QString SetPasswordDialog::Password() const { return passwordEdit->text(); }
QString SetPasswordDialog::Confirmation() const { return confirmationEdit->text(); }
