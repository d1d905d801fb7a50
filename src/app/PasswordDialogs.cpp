/*
 * Defines a base dialog that lays out masked password boxes in a two-column grid and ends with an
 * Ok/Cancel row at a fixed size, and three dialogs built on it. Each subclass adds its boxes and
 * then calls Finish. The order of its AddPasswordBox calls is therefore the order of the rows: in
 * the change dialog, Edit3 sits in row 0 above Edit1 and Edit2.
 */
#include "app/PasswordDialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/Widgets.h"

using Widgets::Named;

namespace {
constexpr int kLongestPassword = 32;
}

PasswordDialog::PasswordDialog(const char* name, const char* caption, QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromLatin1(name));
  setWindowTitle(QString::fromLatin1(caption));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  setModal(true);
  Layout = new QGridLayout(this);
}

QLineEdit* PasswordDialog::AddPasswordBox(const char* name, const char* label) {
  auto* box = Named(new QLineEdit(this), name);
  box->setEchoMode(QLineEdit::Password);
  box->setMaxLength(kLongestPassword);
  Layout->addWidget(Widgets::Label(label, this), NextRow, 0);
  Layout->addWidget(box, NextRow++, 1);
  return box;
}

void PasswordDialog::Finish(bool withNote) {
  if (withNote) {
    QLabel* note = Widgets::Label("Must be between\r\n5 and 32 characters", this);
    QFont bold = note->font();
    bold.setBold(true);
    note->setFont(bold);
    Layout->addWidget(note, NextRow++, 0, 1, 2);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = Named(new QPushButton(QStringLiteral("Ok"), this), "btnOk");
  auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
  ok->setDefault(true);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  Layout->addLayout(buttons, NextRow++, 0, 1, 2);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // setFixedSize makes the computed size final: at least 280 pixels wide, and the user cannot
  // resize the dialog.
  setFixedSize(sizeHint().expandedTo(QSize(280, 0)));
}

TfrmPassword::TfrmPassword(QWidget* parent) : PasswordDialog("frmPassword", "Set Password", parent) {
  Edit1 = AddPasswordBox("Edit1", "Password:");
  Edit2 = AddPasswordBox("Edit2", "Confirm:");
  // With the note included, the rows are password, confirm, note and buttons, numbered 0 to 3.
  Finish(true);
}

TfrmChangePassword::TfrmChangePassword(QWidget* parent)
    : PasswordDialog("frmChangePassword", "Change Password", parent) {
  Edit3 = AddPasswordBox("Edit3", "Old Password:");
  Edit1 = AddPasswordBox("Edit1", "New Password:");
  Edit2 = AddPasswordBox("Edit2", "Confirm:");
  Finish(true);
}

TForm28::TForm28(QWidget* parent) : PasswordDialog("Form28", "Enter Password", parent) {
  Edit1 = AddPasswordBox("Edit1", "Password:");
  // Without the length note, the buttons land in row 1, right under the single box.
  Finish(false);
  // Return in Edit1 closes the dialog as accepted, on top of Ok being the default button.
  connect(Edit1, &QLineEdit::returnPressed, this, &QDialog::accept);
}
