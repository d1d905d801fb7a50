/*
 * Builds a one-box password dialog on the shared PasswordDialog base and runs it through Ask,
 * which reads the box only on Ok and then empties it whatever the answer.
 */
#include "app/EnterPasswordDialog.h"

#include <QLineEdit>

#include "ui/Text.h"

EnterPasswordDialog::EnterPasswordDialog(QWidget* parent) : PasswordDialog("Form28", "Enter Password", parent) {
  passwordEdit = AddPasswordBox("Edit1", "Password:");
  Finish(false);
  // Enter in the box closes the dialog with Ok.
  connect(passwordEdit, &QLineEdit::returnPressed, this, &QDialog::accept);
}

std::optional<std::string> EnterPasswordDialog::Ask() {
  const bool accepted = exec() == QDialog::Accepted;
  std::optional<std::string> password;
  if (accepted) password = ToStd(passwordEdit->text());
  passwordEdit->clear();
  return password;
}
