/*
 * Builds a modal dialog as a two-column grid. Each AddPasswordBox call takes the next row, with
 * the label on the left and the masked box on the right, and records the box so Wipe can reach it.
 * Finish then adds the optional bold note and the Ok/Cancel row across both columns. Because rows
 * are taken in call order, all boxes must be added before Finish.
 */
#include "app/PasswordDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/Widgets.h"

using Widgets::Named;

namespace {
constexpr int kLongestPassword = 32;
}

PasswordDialog::PasswordDialog(const char* name, const char* caption, QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromLatin1(name));
  setWindowTitle(QString::fromLatin1(caption));
  setModal(true);
  layout = new QGridLayout(this);
}

QLineEdit* PasswordDialog::AddPasswordBox(const char* name, const char* label) {
  auto* box = Named(new QLineEdit(this), name);
  box->setEchoMode(QLineEdit::Password);
  box->setMaxLength(kLongestPassword);
  // The label and the box share nextRow, which goes up only after the box is placed, so the pair
  // stays on one row.
  layout->addWidget(Widgets::Label(label, this), nextRow, 0);
  layout->addWidget(box, nextRow++, 1);
  boxes.push_back(box);
  return box;
}

void PasswordDialog::Finish(bool withLengthNote) {
  if (withLengthNote) {
    QLabel* note = Widgets::Label("Must be between\r\n5 and 32 characters", this);
    QFont bold = note->font();
    bold.setBold(true);
    note->setFont(bold);
    layout->addWidget(note, nextRow++, 0, 1, 2);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = Named(new QPushButton(QStringLiteral("Ok"), this), "btnOk");
  auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
  ok->setDefault(true);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons, nextRow++, 0, 1, 2);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The dialog is at least 280 pixels wide, with the height the layout asks for.
  resize(sizeHint().expandedTo(QSize(280, 0)));
}

void PasswordDialog::Wipe(int fillerLength) {
  for (QLineEdit* box : boxes) {
    // Each box briefly holds fillerLength 'x' characters before it is emptied; with 0 it goes
    // straight to empty.
    box->setText(QString(fillerLength, QLatin1Char('x')));
    box->clear();
  }
}
