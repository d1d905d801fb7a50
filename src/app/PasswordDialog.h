// What the three password dialogs share: password boxes limited to 32
// characters, an optional length note, Ok and Cancel, and the wiping of
// every box.
#pragma once

#include <QDialog>
#include <vector>

class QGridLayout;
class QLineEdit;

class PasswordDialog : public QDialog {
  Q_OBJECT

 public:
  // Overwrites every box with `fillerLength` filler characters, then empties it.
  void Wipe(int fillerLength);

 protected:
  PasswordDialog(const char* name, const char* caption, QWidget* parent);

  QLineEdit* AddPasswordBox(const char* name, const char* label);
  void Finish(bool withLengthNote);

 private:
  QGridLayout* layout = nullptr;
  int nextRow = 0;
  std::vector<QLineEdit*> boxes;
};
