// The three password dialogs: setting the first password, changing it, and
// entering it for an encrypted Save or Open. They hold boxes and buttons
// only; the main window's commands do the checking.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Ok and Cancel, centred, with password boxes limited to 32 characters.
class PasswordDialog : public QDialog {
  Q_OBJECT

 public:
  PasswordDialog(const char* name, const char* caption, QWidget* parent);

 protected:
  QLineEdit* AddPasswordBox(const char* name, const char* label);
  void Finish(bool withNote);

 private:
  class QGridLayout* Layout = nullptr;
  int NextRow = 0;
};

class TfrmPassword : public PasswordDialog {
  Q_OBJECT

 public:
  explicit TfrmPassword(QWidget* parent = nullptr);
  QLineEdit* Edit1 = nullptr;  // "Password:"
  QLineEdit* Edit2 = nullptr;  // "Confirm:"
};

class TfrmChangePassword : public PasswordDialog {
  Q_OBJECT

 public:
  explicit TfrmChangePassword(QWidget* parent = nullptr);
  QLineEdit* Edit3 = nullptr;  // "Old Password:"
  QLineEdit* Edit1 = nullptr;  // "New Password:"
  QLineEdit* Edit2 = nullptr;  // "Confirm:"
};

class TForm28 : public PasswordDialog {
  Q_OBJECT

 public:
  explicit TForm28(QWidget* parent = nullptr);
  QLineEdit* Edit1 = nullptr;  // "Password:"; Enter closes the dialog with OK
};
