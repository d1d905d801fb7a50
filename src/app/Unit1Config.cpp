// Configuration files and the encryption password: the Open and Save
// commands, the mapping between the controls and a job file, and the Set
// and Change password commands.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>

#include "app/Dialogs.h"
#include "app/FileDialogs.h"
#include "app/MessageBoxes.h"
#include "app/Text.h"
#include "app/Unit1.h"
#include "settings/ConfigurationFile.h"
#include "settings/IniFile.h"
#include "settings/MyCryptFunctionsTest.h"
#include "settings/StoredPreferences.h"
#include "settings/UserStore.h"

namespace {

// Number of passes given to ShredFile for each plain-text temporary file, after both decryption
// and encryption.
constexpr int kShredPasses = 2;


// A message box titled with the application's name, with only an OK button and no icon.
void Inform(QWidget* parent, const QString& text) {
  MessageBoxes::Show(parent, QApplication::applicationName(), text, MessageBoxes::Icon::None, MessageBoxes::Ok);
}

// Overwrites the boxes with filler before emptying them.
void Wipe(std::initializer_list<QLineEdit*> boxes, int fillerLength) {
  for (QLineEdit* box : boxes) {
    // With a filler length of 0 the filler is empty, so the box is only emptied.
    box->setText(QString(fillerLength, QLatin1Char('x')));
    box->clear();
  }
}

void SetRadio(QRadioButton* button, bool checked) {
  // A button may be cleared on its own here, leaving none of its group checked.
  button->setAutoExclusive(false);
  button->setChecked(checked);
  // Restoring exclusivity lets later user clicks act as a group. Example: a loaded referer type of
  // 5 leaves all three buttons cleared.
  button->setAutoExclusive(true);
}

}  // namespace

// Open and Save As each work from both a tool button and a File menu action.
void TForm1::ConnectConfigurationHandlers() {
  connect(ToolButton2, &QToolButton::clicked, this, &TForm1::ToolButton2Click);
  connect(Open1, &QAction::triggered, this, &TForm1::ToolButton2Click);
  connect(ToolButton3, &QToolButton::clicked, this, &TForm1::ToolButton3Click);
  connect(SaveAs1, &QAction::triggered, this, &TForm1::ToolButton3Click);
  connect(btnSetInitialPassword, &QPushButton::clicked, this, &TForm1::btnSetInitialPasswordClick);
  connect(btnSetNewPassword, &QPushButton::clicked, this, &TForm1::btnSetNewPasswordClick);
}

// Copies the controls into ConfigurationValues, has the free function write them into an IniFile,
// then saves that file.
void TForm1::SaveConfiguration(const std::string& fileName) {
  ConfigurationValues values;
  values.typesEdit = ToStd(Edit5->text());
  values.allFileTypes = CheckBox3->isChecked();
  values.caseSensitive = CheckBox4->isChecked();
  values.fileTypes = FileTypes();
  values.timeOut = seTimeOut->value();
  // With no referer button checked, refererType keeps its default. On load that default becomes 0
  // through value_or.
  if (rbBlank->isChecked()) values.refererType = 0;
  if (rbAutoSpoof->isChecked()) values.refererType = 1;
  if (rbConstantRef->isChecked()) values.refererType = 2;
  values.referer = ToStd(edtConstRef->text());
  values.userAgent = ToStd(cmbUserAgent->currentText());
  // toInt gives 0 for text that is not a number, so a label with any other text saves a size of 0.
  values.bufferSizeRx = Label1->text().toInt();
  values.bufferSizeSend = Label26->text().toInt();
  values.useProxy = cbUseProxy->isChecked();
  values.doSections = cbDoSections->isChecked();
  values.proxyServer = ToStd(edtProxyServer->text());
  values.proxyPort = ToStd(edtProxyPort->text());
  values.fileExistsAction = FileExistsAction();
  for (int i = 0; i < ListView2->topLevelItemCount(); ++i)
    values.cookies.emplace_back(ToStd(ListView2->topLevelItem(i)->text(0)), ToStd(ListView2->topLevelItem(i)->text(1)));
  for (int i = 0; i < Rows->Count(); ++i) values.urls.push_back(ToStd(Rows->Caption(i)));
  // 0 for RadioButton7, 1 for RadioButton8, and 2 otherwise, even when none of the three is
  // checked.
  values.cipher = RadioButton7->isChecked() ? 0 : RadioButton8->isChecked() ? 1 : 2;

  // The leading :: picks the free SaveConfiguration rather than this member of the same name;
  // LoadConfiguration below does the same.
  IniFile ini(fileName);
  ::SaveConfiguration(ini, values);
  ini.Save();
}

void TForm1::LoadConfiguration(const std::string& fileName) {
  // The main list, cookies and ListBox4 are emptied before the file is read, so a file without
  // those entries leaves them empty.
  Rows->Clear();
  ListView2->clear();
  ListBox4->clear();
  const ConfigurationValues values = ::LoadConfiguration(IniFile(fileName));

  Edit5->setText(FromStd(values.typesEdit));
  CheckBox3->setChecked(values.allFileTypes);
  // Called directly after setChecked so the controls that depend on CheckBox3 follow the loaded
  // value.
  CheckBox3Click();
  CheckBox4->setChecked(values.caseSensitive);
  SetFileTypes(values.fileTypes);

  seTimeOut->setValue(values.timeOut);  // clamped to its range
  const int referer = values.refererType.value_or(0);
  SetRadio(rbBlank, referer == 0);
  SetRadio(rbAutoSpoof, referer == 1);
  SetRadio(rbConstantRef, referer == 2);
  edtConstRef->setText(FromStd(values.referer));
  cmbUserAgent->setEditText(FromStd(values.userAgent));
  cbDoSections->setChecked(values.doSections);

  // The positions follow the sizes; a size that is none of the seven takes a fixed one.
  const int rx = BufferPositionOf(values.bufferSizeRx);
  const int send = BufferPositionOf(values.bufferSizeSend);
  // Example: a loaded receive size of 12345 matches none of the sizes, so the slider goes to 5 and
  // Label1 shows 16384.
  tbBufferRx->setValue(rx >= 0 ? rx : 5);
  Label1->setText(rx >= 0 ? QString::number(values.bufferSizeRx) : QStringLiteral("16384"));
  tbBufferSend->setValue(send >= 0 ? send : 2);
  Label26->setText(send >= 0 ? QString::number(values.bufferSizeSend) : QStringLiteral("2048"));

  cbEncrypt->setChecked(values.encryptSettings);
  RadioButton7->setChecked(true);
  cbUseProxy->setChecked(values.useProxy);
  edtProxyServer->setText(FromStd(values.proxyServer));
  edtProxyPort->setText(FromStd(values.proxyPort));
  const int action = values.fileExistsAction;
  // Example: a stored action of 3 or -1 selects option 0.
  SetFileExistsAction(action < 0 || action > 2 ? 0 : action);

  for (const auto& [field, value] : values.cookies) {
    auto* cookie = new QTreeWidgetItem(ListView2);
    cookie->setText(0, FromStd(field));
    cookie->setText(1, FromStd(value));
  }
  // The URLs are appended in the order they were saved.
  for (const std::string& url : values.urls) Rows->Append(FromStd(url));
}

// Any suffix other than hfe is loaded as plain text. An hfe file asks for the password, is
// decrypted to a .tmp file beside it, loaded from there and then shredded.
void TForm1::ToolButton2Click() {
  const QString chosen = FileDialogs::Choose(
      this, {false, QString(), QStringLiteral("Quarrow Files (*.hfs; *.hfe)|*.hfs;*.hfe"), QStringLiteral("hfs")});
  if (chosen.isEmpty()) return;
  const std::string file = ToStd(chosen);
  // The comparison is case-sensitive, so a file ending in .HFE takes the plain path.
  if (QFileInfo(chosen).suffix() != QLatin1String("hfe")) {
    LoadConfiguration(file);
    return;
  }
  // Needs the dialogs attached; the password box is cleared at the end, even when the dialog was
  // cancelled.
  TForm28& password = *Dialogs->Form28;
  if (password.exec() == QDialog::Accepted) {
    const std::string temporary = file + ".tmp";
    if (MyCryptFunctionsTest::DecryptSettingsFile(file, temporary, ToStd(password.Edit1->text()))) {
      LoadConfiguration(temporary);
      MyCryptFunctionsTest::ShredFile(temporary, kShredPasses);
    } else {
      // After a failed decryption the temporary file is removed, not shredded.
      std::remove(temporary.c_str());
      Inform(this, QStringLiteral("Failed to decrypt ") + QFileInfo(chosen).fileName());
    }
  }
  password.Edit1->clear();
}

void TForm1::ToolButton3Click() {
  const bool encrypt = cbEncrypt->isChecked();
  const QString chosen = FileDialogs::Choose(
      this, {true, QStringLiteral("Save Settings"),
             encrypt ? QStringLiteral("Encrypted Quarrow File (*.hfe)|*.hfe") : QStringLiteral("Quarrow File (*.hfs)|*.hfs"),
             encrypt ? QStringLiteral("hfe") : QStringLiteral("hfs")});
  if (chosen.isEmpty()) return;
  const std::string file = ToStd(chosen);
  if (!encrypt) {
    SaveConfiguration(file);
    return;
  }
  TForm28& password = *Dialogs->Form28;
  if (password.exec() != QDialog::Accepted) return;
  const std::string typed = ToStd(password.Edit1->text());
  // Only the stored password is accepted, so every encrypted save uses that password.
  if (!IsStoredPassword(typed)) {
    Inform(this, QStringLiteral("That is not your stored password. Not saved"));
    return;
  }
  // The plain text goes to a private temporary file, never merged with
  // what the chosen file held (ciphertext, for an encrypted file); the
  // chosen file is replaced only by a complete encrypted one.
  const std::string plain = file + ".tmp";
  const std::string encrypted = file + ".hfe-new";
  // Any leftover .tmp file is removed first, so the plain text is never mixed with what an earlier
  // file held.
  std::remove(plain.c_str());
  {
    IniFile fresh(plain);
    // Writes an empty file first, saved with the 0600 argument, so the plain text goes into a file
    // that already exists.
    fresh.Save(0600);
  }
  SaveConfiguration(plain);
  // The && skips the rename when encryption fails, so the chosen file is replaced only by a
  // finished encrypted file.
  const bool sealed = MyCryptFunctionsTest::EncryptSettingsFile(plain, encrypted, typed) &&
                      std::rename(encrypted.c_str(), file.c_str()) == 0;
  // The plain text is shredded whether or not the encryption succeeded.
  MyCryptFunctionsTest::ShredFile(plain, kShredPasses);
  if (!sealed) {
    std::remove(encrypted.c_str());
    Inform(this, QStringLiteral("Failed to encrypt ") + QFileInfo(chosen).fileName() +
                     QStringLiteral(". Nothing was saved; an earlier file of that name is unchanged."));
  }
  password.Edit1->clear();
}

// ---- The encryption password ----

bool TForm1::IsStoredPassword(const std::string& password) const {
  // Until a password is set every check fails, so an encrypted save is always refused.
  if (!PasswordIsSet()) return false;
  UserStore::Key key = UserStore::Key::Open(kPasswordKey, StoreFile());
  return key.ReadString("Sec") == MyCryptFunctionsTest::MakePasswordVerifier(password);
}

void TForm1::StorePasswordVerifier(const std::string& password) {
  UserStore::Key key = UserStore::Key::Open(kPasswordKey, StoreFile());
  key.WriteString("Sec", MyCryptFunctionsTest::MakePasswordVerifier(password));
}

// The checks run in order: the two boxes must match, must not be blank, and must be at least 5
// characters long. Example: abcd typed twice passes the first two checks and fails the length
// check. On success the verifier is stored and the password buttons and cbEncrypt switch over.
void TForm1::btnSetInitialPasswordClick() {
  TfrmPassword& dialog = *Dialogs->frmPassword;
  if (dialog.exec() != QDialog::Accepted) return;
  if (dialog.Edit1->text() != dialog.Edit2->text()) {
    // After a mismatch the boxes are overwritten with 38 characters of filler; the blank and short
    // cases only empty them.
    Wipe({dialog.Edit1, dialog.Edit2}, 38);
    Inform(this, QStringLiteral("Passwords don't match!"));
    return;
  }
  if (dialog.Edit1->text().isEmpty()) {
    Wipe({dialog.Edit1, dialog.Edit2}, 0);
    Inform(this, QStringLiteral("Password cannot be blank"));
    return;
  }
  if (dialog.Edit1->text().size() < 5) {
    Wipe({dialog.Edit1, dialog.Edit2}, 0);
    Inform(this, QStringLiteral("Password too short. 5-32 chars"));
    return;
  }
  StorePasswordVerifier(ToStd(dialog.Edit1->text()));
  btnSetInitialPassword->setEnabled(false);
  btnSetNewPassword->setEnabled(true);
  cbEncrypt->setEnabled(true);
}

// Checks that all three boxes are filled, that the new boxes match, that the old password is the
// stored one, and that the new one is at least 5 characters. The boxes are wiped only when the
// change succeeds.
void TForm1::btnSetNewPasswordClick() {
  TfrmChangePassword& dialog = *Dialogs->frmChangePassword;
  if (dialog.exec() != QDialog::Accepted) return;
  const QString oldPassword = dialog.Edit3->text(), newPassword = dialog.Edit1->text(), confirm = dialog.Edit2->text();
  if (oldPassword.isEmpty() || confirm.isEmpty() || newPassword.isEmpty()) {
    Inform(this, QStringLiteral("You must fill all boxes, pw not changed"));
    return;
  }
  if (confirm != newPassword) {
    Inform(this, QStringLiteral("New password boxes don't match, pw not changed"));
    return;
  }
  if (!IsStoredPassword(ToStd(oldPassword))) {
    Inform(this, QStringLiteral("Old password is incorrect, pw not changed"));
    return;
  }
  if (newPassword.size() < 5) {
    Inform(this, QStringLiteral("Password too short. 5-32 chars"));
    return;
  }
  // The confirmation equals the new password at this point, so either one can be stored.
  StorePasswordVerifier(ToStd(confirm));
  // Reads the store again instead of assuming the write succeeded, so both buttons reflect what
  // was actually stored.
  btnSetInitialPassword->setEnabled(!PasswordIsSet());
  btnSetNewPassword->setEnabled(!btnSetInitialPassword->isEnabled());
  Wipe({dialog.Edit2, dialog.Edit3, dialog.Edit1}, 19);
}
