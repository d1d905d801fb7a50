// The main window's settings: the handlers that keep dependent controls in
// line, the stored preferences, the Reset command and the file-type list.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>

#include "app/MessageBoxes.h"
#include "app/Text.h"
#include "app/Unit1.h"
#include "settings/StoredPreferences.h"
#include "settings/UserStore.h"

namespace {


// Entries of the file-type list sort without regard to letter case.
class ExtensionItem : public QListWidgetItem {
 public:
  using QListWidgetItem::QListWidgetItem;
  // Compares without regard to case first and uses the exact, case-sensitive order only on a tie.
  // So ".png" sorts before ".ZIP", where plain comparison would put the upper-case entry first,
  // and ".Zip" sorts before ".zip" because 'Z' comes before 'z'. The tie-break keeps entries that
  // differ only in case in a fixed order.
  bool operator<(const QListWidgetItem& other) const override {
    const int order = text().compare(other.text(), Qt::CaseInsensitive);
    return order != 0 ? order < 0 : text() < other.text();
  }
};

}  // namespace

// Each lambda drops the signal's arguments because the handlers take none and read the controls'
// state themselves. A checkbox handler runs on every toggle, in both directions.
void TForm1::ConnectSettingsHandlers() {
  connect(cbEncrypt, &QCheckBox::toggled, this, [this] { cbEncryptClick(); });
  connect(CheckBox3, &QCheckBox::toggled, this, [this] { CheckBox3Click(); });
  // QRadioButton::toggled fires for the button losing its check as well as for the one gaining it.
  // This helper passes on only the gaining case, so each radio handler runs once per selection,
  // for the newly chosen button.
  const auto onChecked = [this](QRadioButton* button, void (TForm1::*handler)()) {
    connect(button, &QRadioButton::toggled, this, [this, handler](bool checked) {
      if (checked) (this->*handler)();
    });
  };
  onChecked(rbBlank, &TForm1::rbBlankClick);
  onChecked(rbAutoSpoof, &TForm1::rbAutoSpoofClick);
  onChecked(rbConstantRef, &TForm1::rbConstantRefClick);
  onChecked(rbHttpProto10, &TForm1::rbHttpProto10Click);
  onChecked(rbHttpProto11, &TForm1::rbHttpProto11Click);
  connect(cbThrottle, &QCheckBox::toggled, this, [this] { cbThrottleClick(); });
  connect(cbCookies, &QCheckBox::toggled, this, [this] { cbCookiesClick(); });
  connect(cbAllowRedirects, &QCheckBox::toggled, this, [this] { cbAllowRedirectsClick(); });
  connect(cbUseProxy, &QCheckBox::toggled, this, [this] { cbUseProxyClick(); });
  // valueChanged also fires when code calls setValue with a different value, as LoadPreferences
  // and New1Click do.
  connect(tbBufferRx, &QSlider::valueChanged, this, [this] { tbBufferRxChange(); });
  connect(tbBufferSend, &QSlider::valueChanged, this, [this] { tbBufferSendChange(); });
  connect(cmbUserAgent, &QComboBox::editTextChanged, this, [this] { cmbUserAgentChange(); });

  // The tool button and the New action both lead to the same Reset prompt.
  connect(ToolButton1, &QToolButton::clicked, this, &TForm1::New1Click);
  connect(New1, &QAction::triggered, this, &TForm1::New1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
  // These actions belong to the file-type list's context menu; their keyboard shortcuts are
  // attached to the list when the tab is built.
  connect(SelectAll1, &QAction::triggered, this, &TForm1::SelectAll1Click);
  connect(DeleteSelected3, &QAction::triggered, this, &TForm1::DeleteSelected3Click);
}

// ---- Dependent controls ----

void TForm1::cbEncryptClick() {
  // Only RadioButton7 and its caption follow the checkbox; the other cipher buttons keep their own
  // enabled state.
  RadioButton7->setEnabled(cbEncrypt->isChecked());
  Label34->setEnabled(cbEncrypt->isChecked());
}

void TForm1::CheckBox3Click() {
  // Checking "All File Types" disables the type list, its edit, buttons, case option and captions;
  // unchecking enables them all again.
  const bool chooseTypes = !CheckBox3->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{CheckBox4, Edit5, Button2, Button5, ListBox4, Label24,
                                                          Label25})
    control->setEnabled(chooseTypes);
}

// Runs only when rbBlank becomes checked (see onChecked), so it always disables the
// constant-referer edit and its caption.
void TForm1::rbBlankClick() {
  edtConstRef->setEnabled(!rbBlank->isChecked());
  Label2->setEnabled(!rbBlank->isChecked());
}

void TForm1::rbAutoSpoofClick() {
  edtConstRef->setEnabled(!rbAutoSpoof->isChecked());
  Label2->setEnabled(!rbAutoSpoof->isChecked());
}

// Together with the two handlers above, this leaves the constant-referer edit usable only while
// Constant Referer is selected.
void TForm1::rbConstantRefClick() {
  edtConstRef->setEnabled(rbConstantRef->isChecked());
  Label2->setEnabled(rbConstantRef->isChecked());
}

// The position, 0 to 2, follows the caption order and the button-group ids set when the tab is
// built; -1 means no option is checked.
int TForm1::FileExistsAction() const {
  for (int i = 0; i < 3; ++i)
    if (FileExistsOptions[i]->isChecked()) return i;
  return -1;
}

// Accepts only 0 to 2. Any other value, such as the -1 that FileExistsAction reports for an empty
// group, clears every option instead.
void TForm1::SetFileExistsAction(int index) {
  if (index >= 0 && index <= 2) {
    FileExistsOptions[index]->setChecked(true);
    return;
  }
  // No option selected: the group's buttons are exclusive, so lift that briefly.
  QButtonGroup* group = FileExistsOptions[0]->group();
  group->setExclusive(false);
  for (QRadioButton* option : FileExistsOptions) option->setChecked(false);
  // Turning exclusivity back on checks nothing, so FileExistsAction reports -1 until the user
  // picks an option.
  group->setExclusive(true);
}

// Returns the extensions in the list's current, sorted order.
std::vector<std::string> TForm1::FileTypes() const {
  std::vector<std::string> types;
  for (int i = 0; i < ListBox4->count(); ++i) types.push_back(ToStd(ListBox4->item(i)->text()));
  return types;
}

// Replaces the whole list. Unlike Button2Click it keeps duplicates, so a stored ".zip" and ".ZIP"
// both appear. ExtensionItem gives the case-insensitive sort order.
void TForm1::SetFileTypes(const std::vector<std::string>& types) {
  ListBox4->clear();
  for (const std::string& type : types) ListBox4->addItem(new ExtensionItem(FromStd(type)));
  ListBox4->sortItems();
}

// ---- Password state ----

bool TForm1::PasswordIsSet() const {
  // A password counts as set when the "Sec" value exists under the password key; the value itself
  // is not read.
  UserStore::Key key = UserStore::Key::Open(kPasswordKey, StoreFile());
  return key.ValueExists("Sec");
}

// ---- Stored preferences ----

std::string TForm1::StoreFile() const { return UserStore::DefaultStoreFile(); }

// Handler calls follow some setters because toggled and valueChanged fire only on a real change.
// Without them, a stored value equal to the current one would leave the dependent controls as they
// were.
void TForm1::LoadPreferences() {
  const StoredPreferences p = ReadStoredPreferences(UserStore::Key::Open(kPreferencesKey, StoreFile()));
  // Only the values the reading reached are applied; the controls of the
  // others keep what they hold.
  const auto read = [&p](int value) { return p.valuesRead >= value; };
  if (read(1)) Edit2->setText(FromStd(p.downloadDir));
  if (read(2)) cbDoSections->setChecked(p.doSections);
  if (read(3)) SetFileExistsAction(p.ifFileAlreadyExists);
  if (read(4)) Edit5->setText(FromStd(p.filesToSaveEdit));
  if (read(5)) CheckBox3->setChecked(p.filesToSaveAll);
  if (read(6)) {
    cbEncrypt->setChecked(p.encSav);
    // The direct call covers a stored value that matches the box's current state.
    cbEncryptClick();
  }
  if (read(7)) CheckBox4->setChecked(p.filesToSaveCase);
  if (read(8)) SetFileTypes(p.filesToSaveTypes);
  if (read(9)) seMaxExpand->setValue(p.maxExpandUrl);
  if (read(10)) CheckBox1->setChecked(p.doLog);  // without a log file nothing is written, whatever it says
  // 0 selects Blank and 1 AutoSpoof; any other number selects Constant Referer, so a stored 2 and
  // a stored 5 both pick rbConstantRef.
  if (read(11)) (*p.httpReferer == 0 ? rbBlank : *p.httpReferer == 1 ? rbAutoSpoof : rbConstantRef)->setChecked(true);
  if (read(12)) edtConstRef->setText(FromStd(p.httpRefererConst));
  if (read(13)) {
    cmbUserAgent->setEditText(FromStd(p.httpUserAgent));
    cmbUserAgentChange();
  }
  if (read(14)) cbThrottle->setChecked(p.httpThrottle);
  if (read(15)) {
    seThrottleSpeed->setValue(p.httpThrottleSpeed);
    cbThrottleClick();
  }
  if (read(16)) {
    cbCookies->setChecked(p.httpAllowCookies);
    cbCookiesClick();
  }
  if (read(17)) cbSaveCookies->setChecked(p.httpSaveCookies);
  if (read(18)) cbEncryptCookies->setChecked(p.httpEncryptCookies);
  if (read(19)) cbAllowRedirects->setChecked(p.httpAllowRedirects);
  if (read(20)) {
    seRedirMax->setValue(p.httpRedirectsMax);
    cbAllowRedirectsClick();
  }
  if (read(21)) {
    (p.httpProtocol11 ? rbHttpProto11 : rbHttpProto10)->setChecked(true);
    // Checking a button that is already checked emits nothing, so the matching handler is called
    // directly.
    p.httpProtocol11 ? rbHttpProto11Click() : rbHttpProto10Click();
  }
  if (read(22)) Label1->setText(QString::number(p.httpRxBuffer));
  if (read(23)) Label26->setText(QString::number(p.httpSendBuffer));
  if (read(24)) tbBufferRx->setValue(p.httpRxBufferPos);
  // Both buffer handlers run only after both slider positions have been applied.
  if (read(25)) {
    tbBufferSend->setValue(p.httpSendBufferPos);
    tbBufferSendChange();
    tbBufferRxChange();
  }
  if (read(26)) cbUseProxy->setChecked(p.httpUseProxy);
  if (read(27)) edtProxyServer->setText(FromStd(p.httpProxyServer));
  if (read(28)) {
    edtProxyPort->setText(FromStd(p.httpProxyPort));
    cbUseProxyClick();
  }
  // The window still opens centred; the position only travels through the store.
  if (read(29)) move(x(), *p.frmTop);
  if (read(30)) move(*p.frmLeft, y());
  if (read(31)) seTimeOut->setValue(p.timeOut);
}

// Unlike LoadPreferences, which may apply only some fields, this writes every field from the
// current controls into a fresh record.
void TForm1::SavePreferences() {
  StoredPreferences p;
  p.downloadDir = ToStd(Edit2->text());
  p.doSections = cbDoSections->isChecked();
  p.ifFileAlreadyExists = FileExistsAction();
  p.filesToSaveEdit = ToStd(Edit5->text());
  p.filesToSaveAll = CheckBox3->isChecked();
  p.filesToSaveCase = CheckBox4->isChecked();
  p.filesToSaveTypes = FileTypes();
  p.encSav = cbEncrypt->isChecked();
  p.timeOut = seTimeOut->value();
  p.maxExpandUrl = seMaxExpand->value();
  p.doLog = CheckBox1->isChecked();
  // 0, 1 and 2 are the numbers LoadPreferences maps back to the three buttons. With no referer
  // button checked, the field stays empty.
  p.httpReferer = rbBlank->isChecked()         ? std::optional<int>(0)
                  : rbAutoSpoof->isChecked()   ? std::optional<int>(1)
                  : rbConstantRef->isChecked() ? std::optional<int>(2)
                                               : std::nullopt;
  p.httpRefererConst = ToStd(edtConstRef->text());
  p.httpUserAgent = ToStd(cmbUserAgent->currentText());
  p.httpThrottle = cbThrottle->isChecked();
  p.httpThrottleSpeed = seThrottleSpeed->value();
  p.httpAllowCookies = cbCookies->isChecked();
  p.httpSaveCookies = cbSaveCookies->isChecked();
  p.httpEncryptCookies = cbEncryptCookies->isChecked();
  p.httpAllowRedirects = cbAllowRedirects->isChecked();
  p.httpRedirectsMax = seRedirMax->value();
  p.httpProtocol11 = rbHttpProto11->isChecked();
  // toInt yields 0 when a label's text is not a number.
  p.httpRxBuffer = Label1->text().toInt();
  p.httpSendBuffer = Label26->text().toInt();
  p.httpRxBufferPos = tbBufferRx->value();
  p.httpSendBufferPos = tbBufferSend->value();
  p.httpUseProxy = cbUseProxy->isChecked();
  p.httpProxyServer = ToStd(edtProxyServer->text());
  p.httpProxyPort = ToStd(edtProxyPort->text());
  // Top and left come from the window's current position and are read back as steps 29 and 30 of
  // LoadPreferences.
  p.frmTop = y();
  p.frmLeft = x();
  // The key is opened only once the record is complete and is closed right after the write.
  UserStore::Key key = UserStore::Key::Open(kPreferencesKey, StoreFile());
  WriteStoredPreferences(key, p);
  key.Close();
}

// ---- Reset ----

void TForm1::New1Click() {
  // Nothing changes unless the answer is Yes; any other answer returns at once.
  const int answer = MessageBoxes::Show(this, QStringLiteral("Reset Configuration?"),
                                        QStringLiteral("Are you sure you want to reset your configuration?"),
                                        MessageBoxes::Icon::Question, MessageBoxes::Yes | MessageBoxes::No);
  if (answer != MessageBoxes::Yes) return;
  // Sets fixed values and reads nothing from the store. The download directory, file-type list,
  // constant referer text, user agent, throttle speed and proxy settings stay as they are.
  cbDoSections->setChecked(true);
  SetFileExistsAction(2);
  Edit5->clear();
  CheckBox3->setChecked(false);
  cbEncrypt->setChecked(false);
  // As in LoadPreferences, each handler is called directly because setChecked emits nothing when
  // the state is already the requested one.
  cbEncryptClick();
  CheckBox4->setChecked(false);
  seMaxExpand->setValue(5000);
  CheckBox1->setChecked(true);
  rbBlank->setChecked(true);
  rbBlankClick();
  cbThrottle->setChecked(false);
  cbThrottleClick();
  cbCookies->setChecked(false);
  cbCookiesClick();
  cbSaveCookies->setChecked(false);
  cbEncryptCookies->setChecked(false);
  cbAllowRedirects->setChecked(false);
  seRedirMax->setValue(5);
  cbAllowRedirectsClick();
  rbHttpProto11->setChecked(true);
  rbHttpProto11Click();
  // 16384 and 4096 pair with slider positions 5 and 3, the same pairs the Connection tab starts
  // with.
  Label1->setText(QStringLiteral("16384"));
  Label26->setText(QStringLiteral("4096"));
  tbBufferRx->setValue(5);
  tbBufferSend->setValue(3);
  tbBufferSendChange();
  tbBufferRxChange();
  seTimeOut->setValue(30);
}

// ---- File-type list ----

void TForm1::Button2Click() {
  const QString extension = Edit5->text();  // taken as it stands, untrimmed
  const auto refuse = [this](const QString& text) {
    MessageBoxes::Show(this, QStringLiteral("Invalid File Extension"), text, MessageBoxes::Icon::Warning,
                       MessageBoxes::Ok);
  };
  // The empty check comes first. Then the text must begin with a dot, so "zip" is refused, and so
  // is " .zip" with a leading space.
  if (extension.isEmpty()) {
    refuse(QStringLiteral("File extension cannot be blank."));
    return;
  }
  if (!extension.startsWith(QLatin1Char('.'))) {
    refuse(QStringLiteral("File extensions must begin with a dot.\r\rExample:    .png"));
    return;
  }
  // A match that differs only in case, such as ".ZIP" against a listed ".zip", ends the handler
  // without adding anything or showing a message.
  for (int i = 0; i < ListBox4->count(); ++i)
    if (ListBox4->item(i)->text().compare(extension, Qt::CaseInsensitive) == 0) return;
  // The new entry is an ExtensionItem so that it sorts in the case-insensitive order.
  ListBox4->addItem(new ExtensionItem(extension));
  ListBox4->sortItems();
}

// Deleting a QListWidgetItem also removes it from its list; with nothing selected, nothing
// happens. The X button and the context action share this behaviour.
void TForm1::Button5Click() { qDeleteAll(ListBox4->selectedItems()); }
void TForm1::DeleteSelected3Click() { qDeleteAll(ListBox4->selectedItems()); }
// Also reached through Ctrl+A while the file-type list has focus.
void TForm1::SelectAll1Click() { ListBox4->selectAll(); }
