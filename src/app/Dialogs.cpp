/*
 * Builds the Close-only dialog and AppDialogs, which creates and owns every application dialog
 * through unique_ptr in its constructor.
 */
#include "app/Dialogs.h"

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

// Five dialogs are Close-only shells; the rest are their own types.
AppDialogs::AppDialogs()
    : Form2(std::make_unique<TForm2>()),
      Form3(std::make_unique<DialogShell>("Form3", "About")),
      Form4(std::make_unique<DialogShell>("Form4", "Add List of URLS")),
      frmPassword(std::make_unique<TfrmPassword>()),
      Form6(std::make_unique<DialogShell>("Form6", "Extract Links from Page")),
      frmAuthentication(std::make_unique<TfrmAuthentication>()),
      frmChangePassword(std::make_unique<TfrmChangePassword>()),
      Form28(std::make_unique<TForm28>()),
      Form7(std::make_unique<DialogShell>("Form7", "Add list of URLs to verify")) {}

// Raw, non-owning pointers, valid only while this AppDialogs lives, listed in the order of the
// constructor's initializer list.
std::vector<QDialog*> AppDialogs::InCreationOrder() const {
  return {Form2.get(), Form3.get(), Form4.get(), frmPassword.get(), Form6.get(), frmAuthentication.get(),
          frmChangePassword.get(), Form28.get(), Form7.get()};
}
