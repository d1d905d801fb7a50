/*
 * A fixed-size modal dialog with one line edit and Ok and Cancel buttons. Ok accepts and leaves
 * the typed text in Edit1. Cancel empties Edit1 before rejecting, so a caller that reads the edit
 * whatever the result gets an empty text after a cancel.
 */
#include "app/Unit2.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/Widgets.h"

using Widgets::Named;

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Edit URL"));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  setModal(true);

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(Widgets::Label("Edit URL:", this), 0, 0);
  Edit1 = Named(new QLineEdit(this), "Edit1");
  layout->addWidget(Edit1, 0, 1, 1, 3);
  Button2 = Named(new QPushButton(QStringLiteral("Ok"), this), "Button2");
  Button1 = Named(new QPushButton(QStringLiteral("Cancel"), this), "Button1");
  // As the default button, Ok is pressed by Enter in the line edit.
  Button2->setDefault(true);
  layout->addWidget(Button2, 1, 2);
  layout->addWidget(Button1, 1, 3);
  layout->setColumnStretch(1, 1);
  setFixedSize(467, 82);

  connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
}

// The caller reads Edit1 after an accepted dialog.
void TForm2::Button2Click() { accept(); }

void TForm2::Button1Click() {
  Edit1->clear();
  reject();
}
