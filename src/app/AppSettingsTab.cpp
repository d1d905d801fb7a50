/*
 * Builds the application settings tab, which covers what to do when a file already exists, which
 * file types to save, the page-reading mode, the expansion limit, settings-file encryption and the
 * handler buttons. Its values travel three ways: FillRunSettings copies them into a run's
 * RunSettings, ApplyPreferences and StorePreferences exchange them with StoredPreferences, and
 * ApplyJob and StoreJob exchange them with a job's ConfigurationValues. The constructor calls the
 * Build helpers before its connect calls, because those helpers set the member pointers the
 * connections use. Controls that depend on a checkbox are recomputed by AllFileTypesToggled and
 * EncryptToggled, which the loaders also call directly.
 */
#include "app/AppSettingsTab.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "ui/Icons.h"
#include "ui/MessageBoxes.h"
#include "ui/Text.h"
#include "ui/Widgets.h"
#include "engine/RunSettings.h"
#include "settings/ConfigurationFile.h"
#include "settings/StoredPreferences.h"

using Widgets::Group;
using Widgets::Label;
using Widgets::Named;
using Widgets::Note;

namespace {

// The value the expansion limit starts with, and the value Reset returns it to.
constexpr int kFirstMaxExpand = 5000;
// The longest extension that can be typed; SetFileTypeText raises this limit for a longer stored
// text.
constexpr int kFileTypeLength = 10;

// Entries of the file-type list sort without regard to letter case.
class ExtensionItem : public QListWidgetItem {
 public:
  using QListWidgetItem::QListWidgetItem;
  // Entries are ordered without regard to case first, with ties broken by exact comparison, so
  // ".Zip" and ".zip" still get a fixed order (".Zip" comes first, since 'Z' sorts before 'z').
  bool operator<(const QListWidgetItem& other) const override {
    const int order = text().compare(other.text(), Qt::CaseInsensitive);
    return order != 0 ? order < 0 : text() < other.text();
  }
};

}  // namespace

AppSettingsTab::AppSettingsTab(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabSheet2"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 6, 6, 6);
  grid->setSpacing(6);

  fileExistsGroup = Group("Action to take", this, "rgFileAlreadyExists");
  auto* actions = new QHBoxLayout(fileExistsGroup);
  actions->setContentsMargins(8, 2, 8, 2);
  // A caption's index is the stored action value: 0 means overwrite, 1 means ask and 2 means skip.
  const char* actionCaptions[] = {"Always overwrite", "Ask me what to do", "Skip and start next file"};
  auto* actionGroup = new QButtonGroup(fileExistsGroup);
  for (int i = 0; i < 3; ++i) {
    fileExistsOptions[i] = new QRadioButton(QString::fromLatin1(actionCaptions[i]), fileExistsGroup);
    fileExistsOptions[i]->setObjectName(QStringLiteral("rgFileAlreadyExistsItem%1").arg(i));
    // The button id equals the index, matching what FileExistsAction returns.
    actionGroup->addButton(fileExistsOptions[i], i);
    actions->addWidget(fileExistsOptions[i], 1);
  }
  // "Ask" is chosen at construction, while Reset chooses "skip".
  fileExistsOptions[1]->setChecked(true);
  grid->addWidget(fileExistsGroup, 0, 0, 1, 2);
  // How pages are read sits with what is taken from them.
  auto* left = new QVBoxLayout;
  left->setSpacing(6);
  left->addWidget(BuildFileTypesGroup(), 1);
  modernPagesBox = Named(new QCheckBox(QStringLiteral("Read pages as a browser does"), this), "cbModernPages");
  modernPagesBox->setToolTip(
      QStringLiteral("Find links and images as a browser does (srcset, picture, base, lazy images), and name files\n"
                     "as the server says: escapes decoded, after a redirect's end or the server's file name."));
  left->addWidget(modernPagesBox);
  grid->addLayout(left, 1, 0, 2, 1);

  auto* right = new QVBoxLayout;
  right->setSpacing(6);
  auto* expand = new QHBoxLayout;
  expand->addWidget(Label("Max Expand\r\nURL Size:", this));
  // No bounds: any number is taken as it is.
  maxExpandSpin = Widgets::SpinEdit(this, "seMaxExpand", INT_MIN, INT_MAX, kFirstMaxExpand);
  maxExpandSpin->setMinimumWidth(80);
  expand->addWidget(maxExpandSpin);
  expand->addWidget(Note("Prevents overly large sections from being parsed, which can cause problems.", this), 1);
  right->addLayout(expand);
  right->addWidget(BuildEncryptionGroup());
  right->addWidget(BuildManifestPanel());
  right->addStretch(1);
  grid->addLayout(right, 1, 1);
  grid->addWidget(BuildHandlerPanel(), 2, 1);

  grid->setColumnStretch(0, 5);
  grid->setColumnStretch(1, 6);
  grid->setRowStretch(1, 1);

  // These connections come after all the Build helpers, since the helpers set every pointer used
  // here.
  connect(allFileTypesBox, &QCheckBox::toggled, this, &AppSettingsTab::AllFileTypesToggled);
  connect(encryptBox, &QCheckBox::toggled, this, &AppSettingsTab::EncryptToggled);
  connect(addFileTypeButton, &QPushButton::clicked, this, &AppSettingsTab::AddFileType);
  connect(deleteFileTypeButton, &QPushButton::clicked, this, &AppSettingsTab::DeleteSelectedFileTypes);
  connect(deleteSelectedTypesAction, &QAction::triggered, this, &AppSettingsTab::DeleteSelectedFileTypes);
  // "Select All" is wired straight to the list widget, with no handler in this class.
  connect(selectAllTypesAction, &QAction::triggered, fileTypeList, &QListWidget::selectAll);
  // The password buttons, like the handler buttons, only emit signals; whoever owns the tab does
  // the work.
  connect(setInitialPasswordButton, &QPushButton::clicked, this, &AppSettingsTab::setInitialPasswordRequested);
  connect(changePasswordButton, &QPushButton::clicked, this, &AppSettingsTab::changePasswordRequested);
}

QWidget* AppSettingsTab::BuildFileTypesGroup() {
  auto* files = Group("Files to save", this, "GroupBox2");
  auto* filesGrid = new QGridLayout(files);
  filesGrid->setContentsMargins(6, 2, 6, 4);
  filesGrid->setSpacing(3);
  allFileTypesBox = Named(new QCheckBox(QStringLiteral("All File Types"), files), "CheckBox3");
  caseSensitiveBox = Named(new QCheckBox(QStringLiteral("Case sensitive file extensions"), files), "CheckBox4");
  fileTypeEdit = Named(new QLineEdit(QStringLiteral(".zip"), files), "Edit5");
  fileTypeEdit->setMaxLength(kFileTypeLength);
  fileTypeEdit->setMinimumWidth(70);
  exampleLabel = Named(Label("e.g.", files), "Label24");
  exampleTypeLabel = Named(Label(".zip", files), "Label25");
  addFileTypeButton = Named(new QPushButton(QStringLiteral(">>"), files), "Button2");
  addFileTypeButton->setToolTip(QStringLiteral("Add File Extension"));
  addFileTypeButton->setMinimumWidth(34);
  deleteFileTypeButton = Named(new QPushButton(QStringLiteral("X"), files), "Button5");
  deleteFileTypeButton->setToolTip(QStringLiteral("Delete Selected"));
  deleteFileTypeButton->setMinimumWidth(34);
  fileTypeList = Named(new QListWidget(files), "ListBox4");
  // With sorting on, items are ordered by ExtensionItem::operator<, that is, without regard to
  // case.
  fileTypeList->setSortingEnabled(true);
  fileTypeList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* listMenu = Named(new QMenu(fileTypeList), "PopupMenu3");
  selectAllTypesAction = Named(listMenu->addAction(QStringLiteral("Select All")), "SelectAll1");
  deleteSelectedTypesAction = Named(listMenu->addAction(QStringLiteral("Delete Selected")), "DeleteSelected3");
  // Ctrl+Z deletes the selected entries; it does not undo anything.
  Widgets::AddListShortcut(fileTypeList, selectAllTypesAction, QKeySequence(Qt::CTRL | Qt::Key_A));
  Widgets::AddListShortcut(fileTypeList, deleteSelectedTypesAction, QKeySequence(Qt::CTRL | Qt::Key_Z));
  Widgets::AttachContextMenu(fileTypeList, listMenu);

  auto* example = new QHBoxLayout;
  example->addWidget(fileTypeEdit);
  example->addWidget(exampleLabel);
  example->addWidget(exampleTypeLabel);
  example->addStretch(1);
  filesGrid->addWidget(allFileTypesBox, 0, 0, 1, 3);
  filesGrid->addWidget(caseSensitiveBox, 1, 0, 1, 3);
  filesGrid->addLayout(example, 2, 0);
  filesGrid->addWidget(addFileTypeButton, 3, 1, Qt::AlignTop);
  filesGrid->addWidget(deleteFileTypeButton, 4, 1, Qt::AlignTop);
  filesGrid->addWidget(fileTypeList, 3, 2, 3, 1);
  filesGrid->setRowStretch(5, 1);
  filesGrid->setColumnStretch(2, 1);
  return files;
}

QWidget* AppSettingsTab::BuildEncryptionGroup() {
  auto* encryption = Group("Settings Files", this, "GroupBox3");
  auto* grid = new QGridLayout(encryption);
  grid->setContentsMargins(6, 2, 6, 4);
  grid->setVerticalSpacing(2);
  encryptBox = Named(new QCheckBox(QStringLiteral("Encrypt Saved Settings Files"), encryption), "cbEncrypt");
  // Encryption stays unavailable until SetPasswordIsSet(true) is called.
  encryptBox->setEnabled(false);
  cipherLabel = Named(Label("Cipher:", encryption), "Label34");
  cipherLabel->setEnabled(false);
  blowfishButton = Named(new QRadioButton(QStringLiteral("Blowfish (448-bit)"), encryption), "RadioButton7");
  rijndaelButton = Named(new QRadioButton(QStringLiteral("Rijndael (256-bit Not in Beta)"), encryption), "RadioButton8");
  twofishButton = Named(new QRadioButton(QStringLiteral("Twofish (256-bit Not in Beta)"), encryption), "RadioButton9");
  blowfishButton->setChecked(true);
  // All three ciphers start disabled, and EncryptToggled later enables only Blowfish.
  for (QRadioButton* cipher : {blowfishButton, rijndaelButton, twofishButton}) cipher->setEnabled(false);
  setInitialPasswordButton =
      Named(new QPushButton(QStringLiteral("Set Initial Password"), encryption), "btnSetInitialPassword");
  changePasswordButton = Named(new QPushButton(QStringLiteral("  Change Password"), encryption), "btnSetNewPassword");
  // Changing the password is possible only once a password has been set.
  changePasswordButton->setEnabled(false);
  grid->addWidget(encryptBox, 0, 0, 1, 2);
  grid->addWidget(cipherLabel, 1, 0, Qt::AlignTop);
  grid->addWidget(blowfishButton, 1, 1);
  grid->addWidget(rijndaelButton, 2, 1);
  grid->addWidget(twofishButton, 3, 1);
  grid->addWidget(setInitialPasswordButton, 0, 2);
  grid->addWidget(changePasswordButton, 1, 2);
  grid->setColumnStretch(1, 1);
  return encryption;
}

QWidget* AppSettingsTab::BuildManifestPanel() {
  // Both buttons on this panel are disabled as soon as they are built and are never connected.
  QWidget* panel = Widgets::Panel(this, "Panel7");
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(Label("Windows XP (tm)\r\nLook and Feel:", panel));
  auto* enableButton = Named(new QPushButton(QStringLiteral("Enable"), panel), "btnCreateManifest");
  auto* disableButton = Named(new QPushButton(QStringLiteral("Disable"), panel), "btnDeleteManifest");
  // The look-and-feel manifest means something on Windows XP only.
  enableButton->setEnabled(false);
  disableButton->setEnabled(false);
  row->addWidget(enableButton);
  row->addWidget(disableButton);
  row->addWidget(Note("(Takes effect when you restart the application)", panel), 1);
  return panel;
}

QWidget* AppSettingsTab::BuildHandlerPanel() {
  QWidget* panel = Widgets::Panel(this, "Panel10");
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* caption = Named(Label("Browser Click\r\nquarw:// Handler:", panel), "Label36");
  auto* registerButton = Named(
      new QPushButton(Icons::SmallIcon(Icons::Small::Link), QStringLiteral("Register quarw:// handler"), panel),
      "BitBtn2");
  auto* unregisterButton = Named(new QPushButton(QStringLiteral("UnRegister"), panel), "Button4");
  auto* explanation = Named(Note("When you click on an internet quarw:// link, Quarrow will startup and handle the "
                                 "link.It will NOT change any of your browser settings.",
                                 panel),
                            "Label37");
  grid->addWidget(caption, 0, 0, 2, 1);
  grid->addWidget(registerButton, 0, 1);
  grid->addWidget(unregisterButton, 0, 2);
  grid->addWidget(explanation, 1, 1, 1, 3);
  grid->setColumnStretch(3, 1);
  // These buttons only emit signals; registering and unregistering happen elsewhere.
  connect(registerButton, &QPushButton::clicked, this, &AppSettingsTab::registerHandlerRequested);
  connect(unregisterButton, &QPushButton::clicked, this, &AppSettingsTab::unregisterHandlerRequested);
  return panel;
}

// Returns the index of the checked option, or -1 when none is checked; that happens after
// SetFileExistsAction is given a value outside 0 to 2.
int AppSettingsTab::FileExistsAction() const {
  for (int i = 0; i < 3; ++i)
    if (fileExistsOptions[i]->isChecked()) return i;
  return -1;
}

// Values 0 to 2 check the matching option, and any other value unchecks all three.
void AppSettingsTab::SetFileExistsAction(int action) {
  if (action >= 0 && action <= 2) {
    fileExistsOptions[action]->setChecked(true);
    return;
  }
  // No option selected: the group's buttons are exclusive, so lift that briefly.
  QButtonGroup* group = fileExistsOptions[0]->group();
  // While the group is exclusive, Qt will not let the checked radio button be unchecked, so
  // exclusivity is turned off during the clearing and then restored.
  group->setExclusive(false);
  for (QRadioButton* option : fileExistsOptions) option->setChecked(false);
  group->setExclusive(true);
}

std::vector<std::string> AppSettingsTab::FileTypes() const {
  std::vector<std::string> types;
  // Types come back in the list's current sorted order.
  for (int i = 0; i < fileTypeList->count(); ++i) types.push_back(ToStd(fileTypeList->item(i)->text()));
  return types;
}

void AppSettingsTab::SetFileTypes(const std::vector<std::string>& types) {
  fileTypeList->clear();
  // Duplicates are not filtered here, unlike in AddFileType.
  for (const std::string& type : types) fileTypeList->addItem(new ExtensionItem(FromStd(type)));
  fileTypeList->sortItems();
}

bool AppSettingsTab::EncryptSettings() const { return encryptBox->isChecked(); }

// With a password set, only "Change" and encryption are enabled; without one, only "Set Initial
// Password" is.
void AppSettingsTab::SetPasswordIsSet(bool set) {
  setInitialPasswordButton->setEnabled(!set);
  changePasswordButton->setEnabled(set);
  encryptBox->setEnabled(set);
}

// Unlike SetPasswordIsSet, this leaves the encryption checkbox's enabled state as it is.
void AppSettingsTab::SetChangePasswordEnabled(bool enabled) {
  setInitialPasswordButton->setEnabled(!enabled);
  changePasswordButton->setEnabled(enabled);
}

void AppSettingsTab::FillRunSettings(RunSettings& settings) const {
  // The value is passed on as it is, even when it is negative or zero.
  settings.maxExpand = maxExpandSpin->value();
  // This may be -1 when no option is checked.
  settings.fileExistsAction = FileExistsAction();
  settings.allFileTypes = allFileTypesBox->isChecked();
  settings.caseSensitiveTypes = caseSensitiveBox->isChecked();
  settings.fileTypes = FileTypes();
  settings.modernPages = ModernPages();
}

bool AppSettingsTab::ModernPages() const { return modernPagesBox->isChecked(); }

void AppSettingsTab::ApplyPreferences(const StoredPreferences& p) {
  // Only the values the reading reached; the others keep what they hold.
  const auto read = [&p](int value) { return p.valuesRead >= value; };
  if (read(3)) SetFileExistsAction(p.ifFileAlreadyExists);
  if (read(4)) SetFileTypeText(FromStd(p.filesToSaveEdit));
  if (read(5)) allFileTypesBox->setChecked(p.filesToSaveAll);
  if (read(6)) {
    encryptBox->setChecked(p.encSav);
    // Called directly because toggled fires only when the state changes, and the cipher controls
    // must match the box either way.
    EncryptToggled();
  }
  if (read(7)) caseSensitiveBox->setChecked(p.filesToSaveCase);
  if (read(8)) SetFileTypes(p.filesToSaveTypes);
  if (read(9)) maxExpandSpin->setValue(p.maxExpandUrl);
  // The browser-reading box is applied whatever valuesRead holds.
  modernPagesBox->setChecked(p.modernPages);
}

// Every value is written out, unlike ApplyPreferences, which may apply only some; the edit text is
// stored as it stands.
void AppSettingsTab::StorePreferences(StoredPreferences& p) const {
  p.ifFileAlreadyExists = FileExistsAction();
  p.filesToSaveEdit = ToStd(fileTypeEdit->text());
  p.filesToSaveAll = allFileTypesBox->isChecked();
  p.filesToSaveCase = caseSensitiveBox->isChecked();
  p.filesToSaveTypes = FileTypes();
  p.encSav = encryptBox->isChecked();
  p.maxExpandUrl = maxExpandSpin->value();
  p.modernPages = modernPagesBox->isChecked();
}

void AppSettingsTab::ApplyJob(const ConfigurationValues& job) {
  SetFileTypeText(FromStd(job.typesEdit));
  allFileTypesBox->setChecked(job.allFileTypes);
  // Called directly so that the dependent controls follow even when the checked state did not
  // change.
  AllFileTypesToggled();
  caseSensitiveBox->setChecked(job.caseSensitive);
  SetFileTypes(job.fileTypes);
  encryptBox->setChecked(job.encryptSettings);
  // Blowfish is always chosen on load; the stored cipher is not read here.
  blowfishButton->setChecked(true);
  const int action = job.fileExistsAction;
  // A stored action outside 0 to 2 becomes 0 (overwrite), whereas ApplyPreferences clears the
  // selection in that case.
  SetFileExistsAction(action < 0 || action > 2 ? 0 : action);
  modernPagesBox->setChecked(job.modernPages);
}

void AppSettingsTab::SetFileTypeText(const QString& text) {
  // The limit is for typing; a stored longer text is shown, and kept, whole.
  fileTypeEdit->setMaxLength(std::max<int>(kFileTypeLength, static_cast<int>(text.size())));
  fileTypeEdit->setText(text);
}

void AppSettingsTab::StoreJob(ConfigurationValues& job) const {
  job.typesEdit = ToStd(fileTypeEdit->text());
  job.allFileTypes = allFileTypesBox->isChecked();
  job.caseSensitive = caseSensitiveBox->isChecked();
  job.fileTypes = FileTypes();
  job.fileExistsAction = FileExistsAction();
  // Stored as 0 for Blowfish, 1 for Rijndael, and 2 for anything else, whether Twofish or no
  // selection.
  job.cipher = blowfishButton->isChecked() ? 0 : rijndaelButton->isChecked() ? 1 : 2;
  job.modernPages = modernPagesBox->isChecked();
}

// The type list and the browser-reading box keep their current state.
void AppSettingsTab::Reset() {
  SetFileExistsAction(2);
  fileTypeEdit->clear();
  allFileTypesBox->setChecked(false);
  encryptBox->setChecked(false);
  EncryptToggled();
  caseSensitiveBox->setChecked(false);
  maxExpandSpin->setValue(kFirstMaxExpand);
}

// Recomputes the controls that depend on "All File Types" from the box's current state.
void AppSettingsTab::SyncDependentControls() { AllFileTypesToggled(); }

void AppSettingsTab::SetBusy(bool busy) {
  setEnabled(!busy);
  fileExistsGroup->setEnabled(!busy);
}

void AppSettingsTab::UpdateMenuStates() {
  // "Select All" needs at least one entry in the list, and "Delete Selected" needs a selection.
  selectAllTypesAction->setEnabled(fileTypeList->count() > 0);
  deleteSelectedTypesAction->setEnabled(!fileTypeList->selectedItems().isEmpty());
}

void AppSettingsTab::AllFileTypesToggled() {
  const bool chooseTypes = !allFileTypesBox->isChecked();
  // When "All File Types" is checked, every control for choosing types is disabled.
  for (QWidget* control : std::initializer_list<QWidget*>{caseSensitiveBox, fileTypeEdit, addFileTypeButton,
                                                          deleteFileTypeButton, fileTypeList, exampleLabel,
                                                          exampleTypeLabel})
    control->setEnabled(chooseTypes);
}

void AppSettingsTab::EncryptToggled() {
  // Only Blowfish follows the checkbox; the other two ciphers stay disabled.
  blowfishButton->setEnabled(encryptBox->isChecked());
  cipherLabel->setEnabled(encryptBox->isChecked());
}

void AppSettingsTab::AddFileType() {
  const QString extension = fileTypeEdit->text();  // taken as it stands, untrimmed
  const auto refuse = [this](const QString& text) {
    MessageBoxes::Show(this, QStringLiteral("Invalid File Extension"), text, MessageBoxes::Icon::Warning,
                       MessageBoxes::Ok);
  };
  if (extension.isEmpty()) {
    refuse(QStringLiteral("File extension cannot be blank."));
    return;
  }
  // For example, "zip" is refused and ".zip" is accepted; " .zip" is refused as well, because the
  // text is not trimmed.
  if (!extension.startsWith(QLatin1Char('.'))) {
    refuse(QStringLiteral("File extensions must begin with a dot.\r\rExample:    .png"));
    return;
  }
  for (int i = 0; i < fileTypeList->count(); ++i)
    if (fileTypeList->item(i)->text().compare(extension, Qt::CaseInsensitive) == 0) return;
  fileTypeList->addItem(new ExtensionItem(extension));
  fileTypeList->sortItems();
}

// Deleting a QListWidgetItem also removes it from its list, so no separate removal is needed.
void AppSettingsTab::DeleteSelectedFileTypes() { qDeleteAll(fileTypeList->selectedItems()); }
