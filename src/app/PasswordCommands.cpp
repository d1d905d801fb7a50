/*
 * Checks what the user typed into the set and change password dialogs and reports each refusal in
 * a message box over the given widget. Only after every check passes does it write the new
 * password through StoredPassword to the store file given at construction. IsSet and
 * IsStoredPassword read that same file, and ChangePassword uses IsStoredPassword to test the old
 * password.
 */
#include "app/PasswordCommands.h"

#include <utility>

#include "app/ChangePasswordDialog.h"
#include "ui/MessageBoxes.h"
#include "app/SetPasswordDialog.h"
#include "ui/Text.h"
#include "settings/StoredPassword.h"

namespace {
// A password of 4 characters is refused here; one of 5 passes.
constexpr int kShortestPassword = 5;
}

PasswordCommands::PasswordCommands(QWidget* parentWidget, std::string store)
    : parent(parentWidget), storeFile(std::move(store)) {}

bool PasswordCommands::IsSet() const { return StoredPassword::IsSet(storeFile); }

bool PasswordCommands::IsStoredPassword(const std::string& password) const {
  return StoredPassword::Matches(storeFile, password);
}

bool PasswordCommands::SetInitialPassword(SetPasswordDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return false;
  const QString password = dialog.Password();
  // Each refusal wipes the dialog's boxes and returns false, so the caller stores nothing.
  const auto refuse = [&](int fillerLength, const char* message) {
    dialog.Wipe(fillerLength);
    MessageBoxes::Inform(parent, QString::fromLatin1(message));
    return false;
  };
  // A mismatch is reported before an empty password, so two empty boxes pass this test and get the
  // blank message. The same "abcd" in both boxes reaches the length test and is refused.
  if (password != dialog.Confirmation()) return refuse(38, "Passwords don't match!");
  if (password.isEmpty()) return refuse(0, "Password cannot be blank");
  if (password.size() < kShortestPassword) return refuse(0, "Password too short. 5-32 chars");
  StoredPassword::Store(storeFile, ToStd(password));
  return true;
}

bool PasswordCommands::ChangePassword(ChangePasswordDialog& dialog) {
  if (dialog.exec() != QDialog::Accepted) return false;
  const QString oldPassword = dialog.OldPassword(), newPassword = dialog.NewPassword(),
                confirmation = dialog.Confirmation();
  const auto refuse = [this](const char* message) {
    MessageBoxes::Inform(parent, QString::fromLatin1(message));
    return false;
  };
  if (oldPassword.isEmpty() || confirmation.isEmpty() || newPassword.isEmpty())
    return refuse("You must fill all boxes, pw not changed");
  if (confirmation != newPassword) return refuse("New password boxes don't match, pw not changed");
  // The old password is checked before the new one's length, so a wrong old password is what gets
  // reported even when the new one is also too short.
  if (!IsStoredPassword(ToStd(oldPassword))) return refuse("Old password is incorrect, pw not changed");
  if (newPassword.size() < kShortestPassword) return refuse("Password too short. 5-32 chars");
  StoredPassword::Store(storeFile, ToStd(confirmation));
  dialog.Wipe(19);
  return true;
}
