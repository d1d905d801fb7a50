/*
 * Builds a modal dialog that holds only a Close button, named and titled from the Latin-1 strings
 * given; Close rejects it.
 */
#include "app/DialogShell.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

DialogShell::DialogShell(const char* name, const char* caption, QWidget* parent) : QDialog(parent) {
  setObjectName(QString::fromLatin1(name));
  setWindowTitle(QString::fromLatin1(caption));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}
