// The program's dialogs: one instance each, created after the main window in
// a fixed order and kept until the process ends.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "app/Unit2.h"
#include "app/PasswordDialogs.h"
#include "app/Unit8.h"

// A dialog whose behaviour joins with its module; until then it shows its
// caption and closes.
class DialogShell : public QDialog {
 public:
  DialogShell(const char* name, const char* caption, QWidget* parent = nullptr);
};

struct AppDialogs {
  // Creates the dialogs in the designed order.
  AppDialogs();

  std::unique_ptr<TForm2> Form2;                         // "Edit URL"
  std::unique_ptr<QDialog> Form3;                        // About
  std::unique_ptr<QDialog> Form4;                        // "Add List of URLS"
  std::unique_ptr<TfrmPassword> frmPassword;             // "Set Password"
  std::unique_ptr<QDialog> Form6;                        // "Extract Links from Page"
  std::unique_ptr<TfrmAuthentication> frmAuthentication; // credentials
  std::unique_ptr<TfrmChangePassword> frmChangePassword; // "Change Password"
  std::unique_ptr<TForm28> Form28;                       // "Enter Password"
  std::unique_ptr<QDialog> Form7;                        // "Add list of URLs to verify"

  // The order of creation, for tests and for the destruction in reverse.
  std::vector<QDialog*> InCreationOrder() const;
};
