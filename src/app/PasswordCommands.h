// Setting and changing the encryption password of job files: the checks on
// what the user typed, their messages, and the stored verifier.
#pragma once

#include <string>

class ChangePasswordDialog;
class QWidget;
class SetPasswordDialog;

class PasswordCommands {
 public:
  PasswordCommands(QWidget* parent, std::string storeFile);

  bool IsSet() const;
  bool IsStoredPassword(const std::string& password) const;

  // Each returns true when a new password was stored.
  bool SetInitialPassword(SetPasswordDialog& dialog);
  bool ChangePassword(ChangePasswordDialog& dialog);

 private:
  QWidget* parent;
  std::string storeFile;
};
