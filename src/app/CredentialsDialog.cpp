/*
 * Builds a modal prompt for a user name and password, laid out as a grid with Ok and Cancel. Ask
 * is the only way in: it loads both edits from the caller's strings, names the target, then runs
 * the dialog to completion. It writes the edits back to the caller's strings only when the dialog
 * is accepted.
 */
#include "app/CredentialsDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/Text.h"
#include "ui/Widgets.h"

using Widgets::Named;

CredentialsDialog::CredentialsDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAuthentication"));
  setWindowTitle(QStringLiteral("HTTP Authenticate"));
  setModal(true);

  auto* layout = new QGridLayout(this);
  targetKindLabel = Named(Widgets::Label("URL:", this), "Label3");
  targetLabel = Named(new QLabel(this), "lblURL");
  // Plain text, so a target string containing markup is shown literally instead of being rendered.
  targetLabel->setTextFormat(Qt::PlainText);
  targetLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(targetKindLabel, 0, 0);
  layout->addWidget(targetLabel, 0, 1);
  layout->addWidget(Widgets::Label("requires user authorisation.", this), 1, 0, 1, 2);
  userNameEdit = Named(new QLineEdit(this), "edtUserName");
  passwordEdit = Named(new QLineEdit(this), "edtPassword");
  passwordEdit->setEchoMode(QLineEdit::Password);
  layout->addWidget(Widgets::Label("User:", this), 2, 0);
  layout->addWidget(userNameEdit, 2, 1);
  layout->addWidget(Widgets::Label("Password:", this), 3, 0);
  layout->addWidget(passwordEdit, 3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* okButton = Named(new QPushButton(QStringLiteral("Ok"), this), "btnOk");
  auto* cancelButton = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
  okButton->setDefault(true);
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);
  layout->addLayout(buttons, 4, 0, 1, 2);
  layout->setColumnStretch(1, 1);
  // At least 360 by 150 pixels; grows when the layout's size hint needs more.
  resize(QSize(360, 150).expandedTo(sizeHint()));

  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

bool CredentialsDialog::Ask(const AuthRequest& request, std::string& user, std::string& password) {
  userNameEdit->setText(FromStd(user));
  passwordEdit->setText(FromStd(password));
  targetLabel->setText(FromStd(request.target));
  // The label and the window title both follow request.proxy, so one dialog serves server and
  // proxy prompts.
  targetKindLabel->setText(request.proxy ? QStringLiteral("Proxy:") : QStringLiteral("URL:"));
  setWindowTitle(request.proxy ? QStringLiteral("HTTP Proxy Authenticate") : QStringLiteral("HTTP Authenticate"));
  // exec blocks in its own event loop until Ok or Cancel closes the dialog; on Cancel the caller's
  // strings stay untouched.
  const bool accepted = exec() == QDialog::Accepted;
  if (accepted) {
    user = ToStd(userNameEdit->text());
    password = ToStd(passwordEdit->text());
  }
  // Cleared on both outcomes, while the user name is left in place; the next Ask overwrites both
  // edits anyway.
  passwordEdit->clear();
  return accepted;
}
