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
#include <functional>

#include "app/MessageBoxes.h"
#include "app/Unit1.h"
#include "settings/CommaText.h"
#include "settings/UserStore.h"

namespace {

constexpr const char* kPreferencesKey = "Software\\Mirelight\\Quarrow";
constexpr const char* kPasswordKey = "Software\\Mirelight\\Quarrow\\Sec";

QString FromStore(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
std::string ToStore(const QString& text) { return text.toUtf8().toStdString(); }

// Entries of the file-type list sort without regard to letter case.
class ExtensionItem : public QListWidgetItem {
 public:
  using QListWidgetItem::QListWidgetItem;
  bool operator<(const QListWidgetItem& other) const override {
    const int order = text().compare(other.text(), Qt::CaseInsensitive);
    return order != 0 ? order < 0 : text() < other.text();
  }
};

// Reads values in order and applies each at once; the first absent or
// wrongly typed number (or a string of another type) ends the reading.
class PreferenceReader {
 public:
  explicit PreferenceReader(const UserStore::Key& key) : Key(key) {}

  bool Text(const char* name, const std::function<void(const QString&)>& apply) {
    const auto value = Key.ReadString(name);
    if (!value) return false;
    apply(FromStore(*value));
    return true;
  }
  bool Number(const char* name, const std::function<void(int)>& apply) {
    const auto value = Key.ReadInteger(name);
    if (!value) return false;
    apply(*value);
    return true;
  }
  bool Flag(const char* name, const std::function<void(bool)>& apply) {
    const auto value = Key.ReadBool(name);
    if (!value) return false;
    apply(*value);
    return true;
  }

 private:
  const UserStore::Key& Key;
};

}  // namespace

void TForm1::ConnectSettingsHandlers() {
  connect(cbEncrypt, &QCheckBox::toggled, this, [this] { cbEncryptClick(); });
  connect(CheckBox3, &QCheckBox::toggled, this, [this] { CheckBox3Click(); });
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
  connect(tbBufferRx, &QSlider::valueChanged, this, [this] { tbBufferRxChange(); });
  connect(tbBufferSend, &QSlider::valueChanged, this, [this] { tbBufferSendChange(); });
  connect(cmbUserAgent, &QComboBox::editTextChanged, this, [this] { cmbUserAgentChange(); });

  connect(ToolButton1, &QToolButton::clicked, this, &TForm1::New1Click);
  connect(New1, &QAction::triggered, this, &TForm1::New1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
  connect(SelectAll1, &QAction::triggered, this, &TForm1::SelectAll1Click);
  connect(DeleteSelected3, &QAction::triggered, this, &TForm1::DeleteSelected3Click);
}

// ---- Dependent controls ----

void TForm1::cbEncryptClick() {
  RadioButton7->setEnabled(cbEncrypt->isChecked());
  Label34->setEnabled(cbEncrypt->isChecked());
}

void TForm1::CheckBox3Click() {
  const bool chooseTypes = !CheckBox3->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{CheckBox4, Edit5, Button2, Button5, ListBox4, Label24,
                                                          Label25})
    control->setEnabled(chooseTypes);
}

void TForm1::rbBlankClick() {
  edtConstRef->setEnabled(!rbBlank->isChecked());
  Label2->setEnabled(!rbBlank->isChecked());
}

void TForm1::rbAutoSpoofClick() {
  edtConstRef->setEnabled(!rbAutoSpoof->isChecked());
  Label2->setEnabled(!rbAutoSpoof->isChecked());
}

void TForm1::rbConstantRefClick() {
  edtConstRef->setEnabled(rbConstantRef->isChecked());
  Label2->setEnabled(rbConstantRef->isChecked());
}

int TForm1::FileExistsAction() const {
  for (int i = 0; i < 3; ++i)
    if (FileExistsOptions[i]->isChecked()) return i;
  return -1;
}

void TForm1::SetFileExistsAction(int index) {
  if (index >= 0 && index <= 2) {
    FileExistsOptions[index]->setChecked(true);
    return;
  }
  // No option selected: the group's buttons are exclusive, so lift that briefly.
  QButtonGroup* group = FileExistsOptions[0]->group();
  group->setExclusive(false);
  for (QRadioButton* option : FileExistsOptions) option->setChecked(false);
  group->setExclusive(true);
}

std::vector<std::string> TForm1::FileTypes() const {
  std::vector<std::string> types;
  for (int i = 0; i < ListBox4->count(); ++i) types.push_back(ToStore(ListBox4->item(i)->text()));
  return types;
}

void TForm1::SetFileTypes(const std::vector<std::string>& types) {
  ListBox4->clear();
  for (const std::string& type : types) ListBox4->addItem(new ExtensionItem(FromStore(type)));
  ListBox4->sortItems();
}

// ---- Password state ----

bool TForm1::PasswordIsSet() const {
  UserStore::Key key = UserStore::Key::Open(kPasswordKey, StoreFile());
  return key.ValueExists("Sec");
}

// ---- Stored preferences ----

std::string TForm1::StoreFile() const { return UserStore::DefaultStoreFile(); }

void TForm1::LoadPreferences() {
  UserStore::Key key = UserStore::Key::Open(kPreferencesKey, StoreFile());
  PreferenceReader read(key);
  // Each value is applied as soon as it is read; the chain stops at the
  // first value that is absent or of the wrong type.
  (void)(read.Text("DownloadDir", [this](const QString& v) { Edit2->setText(v); }) &&
         read.Flag("DoSections", [this](bool v) { cbDoSections->setChecked(v); }) &&
         read.Number("IfFileAlreadyExists", [this](int v) { SetFileExistsAction(std::clamp(v, -1, 2)); }) &&
         read.Text("FilesToSaveEdit", [this](const QString& v) { Edit5->setText(v); }) &&
         read.Flag("FilesToSaveAll", [this](bool v) { CheckBox3->setChecked(v); }) &&
         read.Flag("EncSav", [this](bool v) { cbEncrypt->setChecked(v); cbEncryptClick(); }) &&
         read.Flag("FilesToSaveCase", [this](bool v) { CheckBox4->setChecked(v); }) &&
         read.Text("FilesToSaveTypes", [this](const QString& v) { SetFileTypes(CommaText::Split(ToStore(v))); }) &&
         read.Number("MaxExpandURL", [this](int v) { seMaxExpand->setValue(v); }) &&
         read.Flag("DoLog", [this](bool v) { CheckBox1->setChecked(v); }) &&
         read.Number("HTTPReferer", [this](int v) {
           (v == 0 ? rbBlank : v == 1 ? rbAutoSpoof : rbConstantRef)->setChecked(true);
         }) &&
         read.Text("HTTPRefererConst", [this](const QString& v) { edtConstRef->setText(v); }) &&
         read.Text("HTTPUserAgent", [this](const QString& v) { cmbUserAgent->setEditText(v); cmbUserAgentChange(); }) &&
         read.Flag("HTTPThrottle", [this](bool v) { cbThrottle->setChecked(v); }) &&
         read.Number("HTTPThrottleSpeed", [this](int v) { seThrottleSpeed->setValue(v); cbThrottleClick(); }) &&
         read.Flag("HTTPAllowCookies", [this](bool v) { cbCookies->setChecked(v); cbCookiesClick(); }) &&
         read.Flag("HTTPSaveCookies", [this](bool v) { cbSaveCookies->setChecked(v); }) &&
         read.Flag("HTTPEncryptCookies", [this](bool v) { cbEncryptCookies->setChecked(v); }) &&
         read.Flag("HTTPAllowRedirects", [this](bool v) { cbAllowRedirects->setChecked(v); }) &&
         read.Number("HTTPRedirectsMax", [this](int v) { seRedirMax->setValue(v); cbAllowRedirectsClick(); }) &&
         read.Flag("HTTPProtocol1_1", [this](bool v) {
           (v ? rbHttpProto11 : rbHttpProto10)->setChecked(true);
           v ? rbHttpProto11Click() : rbHttpProto10Click();
         }) &&
         read.Number("HTTPRxBuffer", [this](int v) { Label1->setText(QString::number(v)); }) &&
         read.Number("HTTPSendBuffer", [this](int v) { Label26->setText(QString::number(v)); }) &&
         read.Number("HTTPRxBufferPos", [this](int v) { tbBufferRx->setValue(std::clamp(v, 0, 6)); }) &&
         read.Number("HTTPSendBufferPos", [this](int v) {
           tbBufferSend->setValue(std::clamp(v, 0, 6));
           // The positions decide the sizes, whatever the stored sizes said.
           tbBufferSendChange();
           tbBufferRxChange();
         }) &&
         read.Flag("HTTPUseProxy", [this](bool v) { cbUseProxy->setChecked(v); }) &&
         read.Text("HTTPProxyServer", [this](const QString& v) { edtProxyServer->setText(v); }) &&
         read.Text("HTTPProxyPort", [this](const QString& v) { edtProxyPort->setText(v); cbUseProxyClick(); }) &&
         read.Number("frmTop", [this](int v) { move(x(), v); }) &&
         read.Number("frmLeft", [this](int v) { move(v, y()); }) &&
         read.Number("TimeOut", [this](int v) { seTimeOut->setValue(v); }));
  key.Close();
}

void TForm1::SavePreferences() {
  UserStore::Key key = UserStore::Key::Open(kPreferencesKey, StoreFile());
  key.WriteString("DownloadDir", ToStore(Edit2->text()));
  key.WriteBool("DoSections", cbDoSections->isChecked());
  key.WriteInteger("IfFileAlreadyExists", FileExistsAction());
  key.WriteString("FilesToSaveEdit", ToStore(Edit5->text()));
  key.WriteBool("FilesToSaveAll", CheckBox3->isChecked());
  key.WriteBool("FilesToSaveCase", CheckBox4->isChecked());
  key.WriteString("FilesToSaveTypes", CommaText::Join(FileTypes()));
  key.WriteBool("EncSav", cbEncrypt->isChecked());
  key.WriteInteger("TimeOut", seTimeOut->value());
  key.WriteInteger("MaxExpandURL", seMaxExpand->value());
  key.WriteBool("DoLog", CheckBox1->isChecked());
  if (rbBlank->isChecked() || rbAutoSpoof->isChecked() || rbConstantRef->isChecked())
    key.WriteInteger("HTTPReferer", rbBlank->isChecked() ? 0 : rbAutoSpoof->isChecked() ? 1 : 2);
  key.WriteString("HTTPRefererConst", ToStore(edtConstRef->text()));
  key.WriteString("HTTPUserAgent", ToStore(cmbUserAgent->currentText()));
  key.WriteBool("HTTPThrottle", cbThrottle->isChecked());
  key.WriteInteger("HTTPThrottleSpeed", seThrottleSpeed->value());
  key.WriteBool("HTTPAllowCookies", cbCookies->isChecked());
  key.WriteBool("HTTPSaveCookies", cbSaveCookies->isChecked());
  key.WriteBool("HTTPEncryptCookies", cbEncryptCookies->isChecked());
  key.WriteBool("HTTPAllowRedirects", cbAllowRedirects->isChecked());
  key.WriteInteger("HTTPRedirectsMax", seRedirMax->value());
  key.WriteBool("HTTPProtocol1_1", rbHttpProto11->isChecked());
  key.WriteInteger("HTTPRxBuffer", Label1->text().toInt());
  key.WriteInteger("HTTPSendBuffer", Label26->text().toInt());
  key.WriteInteger("HTTPRxBufferPos", tbBufferRx->value());
  key.WriteInteger("HTTPSendBufferPos", tbBufferSend->value());
  key.WriteBool("HTTPUseProxy", cbUseProxy->isChecked());
  key.WriteString("HTTPProxyServer", ToStore(edtProxyServer->text()));
  key.WriteString("HTTPProxyPort", ToStore(edtProxyPort->text()));
  key.WriteInteger("frmTop", y());
  key.WriteInteger("frmLeft", x());
  key.Close();
}

// ---- Reset ----

void TForm1::New1Click() {
  const int answer = MessageBoxes::Show(this, QStringLiteral("Reset Configuration?"),
                                        QStringLiteral("Are you sure you want to reset your configuration?"),
                                        MessageBoxes::Icon::Question, MessageBoxes::Yes | MessageBoxes::No);
  if (answer != MessageBoxes::Yes) return;
  cbDoSections->setChecked(true);
  SetFileExistsAction(2);
  Edit5->clear();
  CheckBox3->setChecked(false);
  cbEncrypt->setChecked(false);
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
  if (extension.isEmpty()) {
    refuse(QStringLiteral("File extension cannot be blank."));
    return;
  }
  if (!extension.startsWith(QLatin1Char('.'))) {
    refuse(QStringLiteral("File extensions must begin with a dot.\r\rExample:    .png"));
    return;
  }
  for (int i = 0; i < ListBox4->count(); ++i)
    if (ListBox4->item(i)->text().compare(extension, Qt::CaseInsensitive) == 0) return;
  ListBox4->addItem(new ExtensionItem(extension));
  ListBox4->sortItems();
}

void TForm1::Button5Click() { qDeleteAll(ListBox4->selectedItems()); }
void TForm1::DeleteSelected3Click() { qDeleteAll(ListBox4->selectedItems()); }
void TForm1::SelectAll1Click() { ListBox4->selectAll(); }
