// "Enter Password": the password for saving or opening an encrypted job file.
#pragma once

#include <optional>
#include <string>

#include "app/PasswordDialog.h"

class EnterPasswordDialog final : public PasswordDialog {
  Q_OBJECT

 public:
  explicit EnterPasswordDialog(QWidget* parent = nullptr);

  // The typed password (UTF-8) when the user chose Ok, nothing when not. The
  // box is emptied either way, so no secret stays in the dialog.
  std::optional<std::string> Ask();

 private:
  QLineEdit* passwordEdit = nullptr;
};
