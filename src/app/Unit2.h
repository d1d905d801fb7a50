// The "Edit URL" dialog: edits the caption of one row of the main list.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

class TForm2 : public QDialog {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);

  QLineEdit* Edit1 = nullptr;
  QPushButton* Button2 = nullptr;  // "Ok"
  QPushButton* Button1 = nullptr;  // "Cancel"

  void Button2Click();
  void Button1Click();
};
