/*
 * A modal credential dialog with a caption label, a selectable address label, a user-name edit, a
 * masked password edit and Ok and Cancel buttons wired straight to accept and reject. The
 * constructor only lays out the controls. The caller sets the Label3 and lblURL texts, shows the
 * dialog and reads both edits after an accepted result.
 */
#include "app/Unit8.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/Widgets.h"

using Widgets::Named;

TfrmAuthentication::TfrmAuthentication(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAuthentication"));
  setWindowTitle(QStringLiteral("HTTP Authenticate"));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  setModal(true);

  auto* layout = new QGridLayout(this);
  Label3 = Named(Widgets::Label("URL:", this), "Label3");
  lblURL = Named(new QLabel(this), "lblURL");
  // Plain text shows any markup inside an address as written instead of rendering it as rich text.
  lblURL->setTextFormat(Qt::PlainText);
  lblURL->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(Label3, 0, 0);
  layout->addWidget(lblURL, 0, 1);
  layout->addWidget(Widgets::Label("requires user authorisation.", this), 1, 0, 1, 2);
  edtUserName = Named(new QLineEdit(this), "edtUserName");
  edtPassword = Named(new QLineEdit(this), "edtPassword");
  // Password echo mode hides the typed characters, so the secret never appears on screen.
  edtPassword->setEchoMode(QLineEdit::Password);
  layout->addWidget(Widgets::Label("User:", this), 2, 0);
  layout->addWidget(edtUserName, 2, 1);
  layout->addWidget(Widgets::Label("Password:", this), 3, 0);
  layout->addWidget(edtPassword, 3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  OkButton = Named(new QPushButton(QStringLiteral("Ok"), this), "btnOk");
  CancelButton = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
  // Enter in either edit presses Ok and submits the credentials.
  OkButton->setDefault(true);
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons, 4, 0, 1, 2);
  layout->setColumnStretch(1, 1);
  setFixedSize(360, 150);

  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}
