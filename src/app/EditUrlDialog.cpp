/*
 * Builds a modal dialog with one line edit and Ok and Cancel buttons, and runs it through Edit,
 * which puts the given text in the box, blocks in exec and returns the box's text only when the
 * dialog was accepted.
 */
#include "app/EditUrlDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/Widgets.h"

using Widgets::Named;

EditUrlDialog::EditUrlDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Edit URL"));
  setModal(true);

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(Widgets::Label("Edit URL:", this), 0, 0);
  urlEdit = Named(new QLineEdit(this), "Edit1");
  layout->addWidget(urlEdit, 0, 1, 1, 3);
  auto* okButton = Named(new QPushButton(QStringLiteral("Ok"), this), "Button2");
  auto* cancelButton = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button1");
  okButton->setDefault(true);
  layout->addWidget(okButton, 1, 2);
  layout->addWidget(cancelButton, 1, 3);
  layout->setColumnStretch(1, 1);
  // The designed 467 x 82 size is a floor; where the font's size hint is larger in a dimension,
  // that dimension uses the hint.
  resize(QSize(467, 82).expandedTo(sizeHint()));

  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &EditUrlDialog::OnCancelClicked);
}

std::optional<QString> EditUrlDialog::Edit(const QString& url) {
  urlEdit->setText(url);
  if (exec() != QDialog::Accepted) return std::nullopt;
  return urlEdit->text();
}

void EditUrlDialog::OnCancelClicked() {
  // Cancel empties the box before rejecting; Edit sets the text again on each call, so nothing
  // carries over between uses.
  urlEdit->clear();
  reject();
}
