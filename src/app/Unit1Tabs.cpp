// The four setting and tool tabs of the main window, laid out with their
// designed controls, captions, ranges and first-start values.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "app/Icons.h"
#include "app/Unit1.h"
#include "app/Widgets.h"

using Widgets::Caption;
using Widgets::Label;
using Widgets::Named;

namespace {

QSpinBox* SpinEdit(QWidget* parent, const char* name, int minimum, int maximum, int value) {
  auto* spin = Named(new QSpinBox(parent), name);
  // The range is set before the value because QSpinBox starts with a range of 0 to 99 and setValue
  // clamps. seMaxExpand's 5000 set first would become 99.
  spin->setRange(minimum, maximum);
  spin->setValue(value);
  return spin;
}

QSlider* TrackBar(QWidget* parent, const char* name, int position) {
  auto* bar = Named(new QSlider(Qt::Horizontal, parent), name);
  // Seven notches, 0 to 6. Page step and tick interval are both one notch, so paging moves one
  // position at a time. The value is a position, not a byte count; the byte count is shown in a
  // label beside the slider.
  bar->setRange(0, 6);
  bar->setPageStep(1);
  bar->setTickPosition(QSlider::TicksBelow);
  bar->setTickInterval(1);
  bar->setValue(position);
  bar->setMinimumWidth(96);
  return bar;
}

QLineEdit* ResultBox(QWidget* parent, const char* name) {
  auto* box = Named(new QLineEdit(parent), name);
  // Result boxes only display values and take no typing.
  box->setReadOnly(true);
  box->setFixedHeight(20);  // 23 result boxes share the tab with two memos
  return box;
}

QGroupBox* Group(const char* title, QWidget* parent, const char* name = nullptr) {
  auto* group = new QGroupBox(QString::fromLatin1(title), parent);
  // The name is optional because Panel3 and Panel4 get theirs through Named after the call.
  if (name) group->setObjectName(QString::fromLatin1(name));
  return group;
}

QWidget* Panel(QWidget* parent, const char* name) {
  // A plain frame used as a container, so one enabled or visible setting reaches all its children,
  // as Panel2 relies on.
  auto* panel = Named(new QFrame(parent), name);
  return panel;
}

QLabel* Note(const char* text, QWidget* parent) {
  QLabel* note = Label(text, parent);
  // Explanatory text wraps to the width it is given and is drawn in grey.
  note->setWordWrap(true);
  note->setStyleSheet(QStringLiteral("color: #555;"));
  return note;
}

void AddListShortcut(QWidget* list, QAction* action, const QKeySequence& key) {
  action->setShortcut(key);
  // The action has to belong to the list for its shortcut to work while the menu is closed.
  // WidgetWithChildrenShortcut limits the key to moments when the list or a child has focus, so
  // the same key elsewhere, such as Ctrl+A in a line edit, keeps its usual meaning.
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  list->addAction(action);
}

}  // namespace

// The file-exists group spans row 0. "Files to save" fills column 0 across rows 1 and 2. Column 1
// holds the max-expand, settings-file and look-and-feel stack in row 1 and the link-handler panel
// in row 2.
QWidget* TForm1::BuildAppSettingsTab() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(6, 6, 6, 6);
  grid->setSpacing(6);

  rgFileAlreadyExists = Group("Action to take", page, "rgFileAlreadyExists");
  auto* actions = new QHBoxLayout(rgFileAlreadyExists);
  actions->setContentsMargins(8, 2, 8, 2);
  const char* actionCaptions[] = {"Always overwrite", "Ask me what to do", "Skip and start next file"};
  auto* actionGroup = new QButtonGroup(rgFileAlreadyExists);
  for (int i = 0; i < 3; ++i) {
    FileExistsOptions[i] = new QRadioButton(QString::fromLatin1(actionCaptions[i]), rgFileAlreadyExists);
    FileExistsOptions[i]->setObjectName(QStringLiteral("rgFileAlreadyExistsItem%1").arg(i));
    // Ids 0 to 2 match the indexes FileExistsAction returns, and SetFileExistsAction reaches this
    // group through FileExistsOptions[0]->group().
    actionGroup->addButton(FileExistsOptions[i], i);
    actions->addWidget(FileExistsOptions[i], 1);
  }
  // Index 1, "Ask me what to do", is the first-start choice.
  FileExistsOptions[1]->setChecked(true);
  grid->addWidget(rgFileAlreadyExists, 0, 0, 1, 2);

  auto* files = Group("Files to save", page, "GroupBox2");
  auto* filesGrid = new QGridLayout(files);
  filesGrid->setContentsMargins(6, 2, 6, 4);
  filesGrid->setSpacing(3);
  // CheckBox3 starts unchecked, so the type controls that CheckBox3Click switches start enabled.
  CheckBox3 = Named(new QCheckBox(QStringLiteral("All File Types"), files), "CheckBox3");
  CheckBox4 = Named(new QCheckBox(QStringLiteral("Case sensitive file extensions"), files), "CheckBox4");
  Edit5 = Named(new QLineEdit(QStringLiteral(".zip"), files), "Edit5");
  // Button2Click adds whatever Edit5 holds, so this also caps the length of any extension added by
  // hand at 10 characters.
  Edit5->setMaxLength(10);
  Edit5->setFixedWidth(70);
  Label24 = Named(Label("e.g.", files), "Label24");
  Label25 = Named(Label(".zip", files), "Label25");
  Button2 = Named(new QPushButton(QStringLiteral(">>"), files), "Button2");
  Button2->setToolTip(QStringLiteral("Add File Extension"));
  Button2->setFixedWidth(34);
  Button5 = Named(new QPushButton(QStringLiteral("X"), files), "Button5");
  Button5->setToolTip(QStringLiteral("Delete Selected"));
  Button5->setFixedWidth(34);
  ListBox4 = Named(new QListWidget(files), "ListBox4");
  // With sorting on, each added item is placed by ExtensionItem::operator<. Extended selection
  // lets Shift and Ctrl pick several entries for deletion.
  ListBox4->setSortingEnabled(true);
  ListBox4->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // With a custom policy the list shows no menu itself; it emits customContextMenuRequested
  // instead.
  ListBox4->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu is a child of the list and is destroyed with it.
  PopupMenu3 = Named(new QMenu(ListBox4), "PopupMenu3");
  SelectAll1 = Named(PopupMenu3->addAction(QStringLiteral("Select All")), "SelectAll1");
  DeleteSelected3 = Named(PopupMenu3->addAction(QStringLiteral("Delete Selected")), "DeleteSelected3");
  // While the list has focus, Ctrl+A selects every entry and Ctrl+Z deletes the selected ones.
  AddListShortcut(ListBox4, SelectAll1, QKeySequence(Qt::CTRL | Qt::Key_A));
  AddListShortcut(ListBox4, DeleteSelected3, QKeySequence(Qt::CTRL | Qt::Key_Z));

  auto* example = new QHBoxLayout;
  example->addWidget(Edit5);
  example->addWidget(Label24);
  example->addWidget(Label25);
  example->addStretch(1);
  filesGrid->addWidget(CheckBox3, 0, 0, 1, 3);
  filesGrid->addWidget(CheckBox4, 1, 0, 1, 3);
  // The example row occupies column 0 only.
  filesGrid->addLayout(example, 2, 0);
  filesGrid->addWidget(Button2, 3, 1, Qt::AlignTop);
  filesGrid->addWidget(Button5, 4, 1, Qt::AlignTop);
  filesGrid->addWidget(ListBox4, 3, 2, 3, 1);
  // The buttons sit in column 1 beside the list, which spans rows 3 to 5. Row 5's stretch takes
  // the spare height so the buttons stay at the top. Column 2 takes the spare width, so the list
  // widens with the group.
  filesGrid->setRowStretch(5, 1);
  filesGrid->setColumnStretch(2, 1);
  grid->addWidget(files, 1, 0, 2, 1);

  auto* right = new QVBoxLayout;
  right->setSpacing(6);
  auto* expand = new QHBoxLayout;
  expand->addWidget(Label("Max Expand\r\nURL Size:", page));
  // No bounds: any number is taken as it is.
  seMaxExpand = SpinEdit(page, "seMaxExpand", INT_MIN, INT_MAX, 5000);
  seMaxExpand->setFixedWidth(80);
  expand->addWidget(seMaxExpand);
  expand->addWidget(Note("Prevents overly large sections from being parsed, which can cause problems.", page), 1);
  right->addLayout(expand);

  auto* encryption = Group("Settings Files", page, "GroupBox3");
  auto* encryptionGrid = new QGridLayout(encryption);
  encryptionGrid->setContentsMargins(6, 2, 6, 4);
  encryptionGrid->setVerticalSpacing(2);
  cbEncrypt = Named(new QCheckBox(QStringLiteral("Encrypt Saved Settings Files"), encryption), "cbEncrypt");
  // Starting disabled also leaves the cipher caption and buttons disabled, since cbEncryptClick is
  // the code that enables RadioButton7 and Label34.
  cbEncrypt->setEnabled(false);
  Label34 = Named(Label("Cipher:", encryption), "Label34");
  Label34->setEnabled(false);
  RadioButton7 = Named(new QRadioButton(QStringLiteral("Blowfish (448-bit)"), encryption), "RadioButton7");
  RadioButton8 = Named(new QRadioButton(QStringLiteral("Rijndael (256-bit Not in Beta)"), encryption), "RadioButton8");
  RadioButton9 = Named(new QRadioButton(QStringLiteral("Twofish (256-bit Not in Beta)"), encryption), "RadioButton9");
  RadioButton7->setChecked(true);
  // All three cipher buttons start disabled. cbEncryptClick switches only RadioButton7, so
  // RadioButton8 and RadioButton9 stay disabled through it.
  RadioButton7->setEnabled(false);
  RadioButton8->setEnabled(false);
  RadioButton9->setEnabled(false);
  btnSetInitialPassword = Named(new QPushButton(QStringLiteral("Set Initial Password"), encryption),
                                "btnSetInitialPassword");
  btnSetNewPassword = Named(new QPushButton(QStringLiteral("  Change Password"), encryption), "btnSetNewPassword");
  // At first start the initial-password button can be clicked and the change-password button
  // cannot.
  btnSetNewPassword->setEnabled(false);
  encryptionGrid->addWidget(cbEncrypt, 0, 0, 1, 2);
  encryptionGrid->addWidget(Label34, 1, 0, Qt::AlignTop);
  encryptionGrid->addWidget(RadioButton7, 1, 1);
  encryptionGrid->addWidget(RadioButton8, 2, 1);
  encryptionGrid->addWidget(RadioButton9, 3, 1);
  encryptionGrid->addWidget(btnSetInitialPassword, 0, 2);
  encryptionGrid->addWidget(btnSetNewPassword, 1, 2);
  encryptionGrid->setColumnStretch(1, 1);
  right->addWidget(encryption);

  Panel7 = Panel(page, "Panel7");
  auto* manifest = new QHBoxLayout(Panel7);
  manifest->setContentsMargins(0, 0, 0, 0);
  manifest->addWidget(Label("Windows XP (tm)\r\nLook and Feel:", Panel7));
  btnCreateManifest = Named(new QPushButton(QStringLiteral("Enable"), Panel7), "btnCreateManifest");
  btnDeleteManifest = Named(new QPushButton(QStringLiteral("Disable"), Panel7), "btnDeleteManifest");
  // Both look-and-feel buttons start disabled.
  btnCreateManifest->setEnabled(false);
  btnDeleteManifest->setEnabled(false);
  manifest->addWidget(btnCreateManifest);
  manifest->addWidget(btnDeleteManifest);
  manifest->addWidget(Note("(Takes effect when you restart the application)", Panel7), 1);
  right->addWidget(Panel7);
  right->addStretch(1);
  grid->addLayout(right, 1, 1);

  Panel10 = Panel(page, "Panel10");
  auto* handler = new QGridLayout(Panel10);
  handler->setContentsMargins(0, 0, 0, 0);
  Label36 = Named(Label("Browser Click\r\nquarw:// Handler:", Panel10), "Label36");
  BitBtn2 = Named(new QPushButton(Icons::SmallIcon(Icons::Small::Link), QStringLiteral("Register quarw:// handler"),
                                  Panel10),
                  "BitBtn2");
  Button4 = Named(new QPushButton(QStringLiteral("UnRegister"), Panel10), "Button4");
  Label37 = Named(Note("When you click on an internet quarw:// link, Quarrow will startup and handle the "
                       "link.It will NOT change any of your browser settings.",
                       Panel10),
                  "Label37");
  // Label36 spans both rows of the handler grid. The register and unregister buttons share row 0,
  // and the note fills row 1 across columns 1 to 3. Column 3's stretch takes the spare width.
  handler->addWidget(Label36, 0, 0, 2, 1);
  handler->addWidget(BitBtn2, 0, 1);
  handler->addWidget(Button4, 0, 2);
  handler->addWidget(Label37, 1, 1, 1, 3);
  handler->setColumnStretch(3, 1);
  grid->addWidget(Panel10, 2, 1);

  // Spare width is split 5 to 6 between the columns. Row 1 takes all spare height, so row 0 and
  // the handler row keep their natural height.
  grid->setColumnStretch(0, 5);
  grid->setColumnStretch(1, 6);
  grid->setRowStretch(1, 1);
  return page;
}

// The referer group spans the top and the user-agent row sits below it. Beneath come two columns:
// transfer options above buffers on the left, cookies above proxy on the right, with the hidden
// cookie panel across the bottom.
QWidget* TForm1::BuildConnectionTab() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(6, 6, 6, 6);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(5);

  Panel3 = Named(Group("Referer", page), "Panel3");
  auto* referer = new QGridLayout(Panel3);
  referer->setContentsMargins(6, 2, 6, 4);
  referer->setVerticalSpacing(2);
  // No button group here: the three referer buttons share Panel3 as parent, and QRadioButton's
  // automatic exclusivity among siblings keeps only one checked.
  rbBlank = Named(new QRadioButton(QStringLiteral("Blank Referer (Direct)"), Panel3), "rbBlank");
  rbAutoSpoof = Named(new QRadioButton(QStringLiteral("AutoSpoof"), Panel3), "rbAutoSpoof");
  rbConstantRef = Named(new QRadioButton(QStringLiteral("Constant Referer"), Panel3), "rbConstantRef");
  // Blank is the first-start choice; SavePreferences stores it as referer 0.
  rbBlank->setChecked(true);
  Label2 = Named(Label("Constant Ref:", Panel3), "Label2");
  edtConstRef = Named(new QLineEdit(Panel3), "edtConstRef");
  referer->addWidget(rbBlank, 0, 0);
  referer->addWidget(rbAutoSpoof, 0, 1);
  referer->addWidget(rbConstantRef, 0, 2);
  referer->addWidget(Label2, 1, 0, Qt::AlignRight);
  // The edit spans columns 1 to 3, and column 3's stretch lets it widen with the group.
  referer->addWidget(edtConstRef, 1, 1, 1, 3);
  referer->setColumnStretch(3, 1);
  grid->addWidget(Panel3, 0, 0, 1, 2);

  auto* agent = new QHBoxLayout;
  Label11 = Named(Label("User Agent:", page), "Label11");
  BitBtn3 = Named(new QPushButton(Icons::SmallIcon(Icons::Small::Add), QString(), page), "BitBtn3");
  BitBtn4 = Named(new QPushButton(Icons::SmallIcon(Icons::Small::Remove), QString(), page), "BitBtn4");
  BitBtn3->setToolTip(QStringLiteral("Add"));
  BitBtn4->setToolTip(QStringLiteral("Remove"));
  // These icon-only buttons keep one fixed size, so the combo box takes the remaining width of the
  // row.
  for (QPushButton* b : {BitBtn3, BitBtn4}) b->setFixedSize(24, 22);
  cmbUserAgent = Named(new QComboBox(page), "cmbUserAgent");
  cmbUserAgent->setEditable(true);
  // With NoInsert, text confirmed with Enter stays in the edit field and is not added as a list
  // entry. cmbUserAgentChange still sees every edit through editTextChanged.
  cmbUserAgent->setInsertPolicy(QComboBox::NoInsert);
  // The box sizes from a minimum of 10 characters rather than from its longest entry.
  cmbUserAgent->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  cmbUserAgent->setMinimumContentsLength(10);
  cmbUserAgent->addItem(QString());  // the designed list holds one empty entry
  agent->addWidget(Label11);
  agent->addWidget(BitBtn3);
  agent->addWidget(BitBtn4);
  agent->addWidget(cmbUserAgent, 1);
  grid->addLayout(agent, 1, 0, 1, 2);

  auto* behaviour = new QGridLayout;
  behaviour->setVerticalSpacing(3);
  cbThrottle = Named(new QCheckBox(QStringLiteral("Enable Throttle"), page), "cbThrottle");
  Label12 = Named(Label("Speed Limit:", page), "Label12");
  // 1 to 10000, starting at 50, shown beside the "KBytes/Sec" caption.
  seThrottleSpeed = SpinEdit(page, "seThrottleSpeed", 1, 10000, 50);
  Label15 = Named(Label("KBytes/Sec", page), "Label15");
  behaviour->addWidget(cbThrottle, 0, 0);
  behaviour->addWidget(Label12, 0, 1, Qt::AlignRight);
  behaviour->addWidget(seThrottleSpeed, 0, 2);
  behaviour->addWidget(Label15, 0, 3);
  cbAllowRedirects = Named(new QCheckBox(QStringLiteral("Allow HTTP Redirects"), page), "cbAllowRedirects");
  Label28 = Named(Label("Redirect Maximum:", page), "Label28");
  // 1 to 15, starting at 5, the same value New1Click restores.
  seRedirMax = SpinEdit(page, "seRedirMax", 1, 15, 5);
  behaviour->addWidget(cbAllowRedirects, 1, 0);
  behaviour->addWidget(Label28, 1, 1, Qt::AlignRight);
  behaviour->addWidget(seRedirMax, 1, 2);
  // The button group keeps the two protocol buttons exclusive. SavePreferences stores only whether
  // rbHttpProto11 is checked.
  auto* protocols = new QButtonGroup(page);
  rbHttpProto10 = Named(new QRadioButton(QStringLiteral("HTTP 1.0"), page), "rbHttpProto10");
  rbHttpProto11 = Named(new QRadioButton(QStringLiteral("HTTP 1.1 where possible"), page), "rbHttpProto11");
  protocols->addButton(rbHttpProto10);
  protocols->addButton(rbHttpProto11);
  rbHttpProto11->setChecked(true);
  behaviour->addWidget(rbHttpProto10, 2, 0);
  behaviour->addWidget(Label("Timeout (Sec.):", page), 2, 1, Qt::AlignRight);
  // 0 to 180 seconds, starting at 30, the value New1Click restores; the caption beside it gives 0
  // as no timeout.
  seTimeOut = SpinEdit(page, "seTimeOut", 0, 180, 30);
  behaviour->addWidget(seTimeOut, 2, 2);
  behaviour->addWidget(Label("(0= no timeout)", page), 2, 3);
  behaviour->addWidget(rbHttpProto11, 3, 0, 1, 2);
  behaviour->setColumnStretch(3, 1);
  grid->addLayout(behaviour, 2, 0);

  auto* cookies = new QVBoxLayout;
  cookies->setSpacing(3);
  cbCookies = Named(new QCheckBox(QStringLiteral("Allow Cookies"), page), "cbCookies");
  cbSaveCookies = Named(new QCheckBox(QStringLiteral("Save Cookies on Exit"), page), "cbSaveCookies");
  cbEncryptCookies = Named(new QCheckBox(QStringLiteral("Encrypt saved cookies"), page), "cbEncryptCookies");
  // Save and encrypt cookies start disabled and drawn in red.
  for (QCheckBox* box : {cbSaveCookies, cbEncryptCookies}) {
    box->setStyleSheet(QStringLiteral("color: #c00000;"));
    box->setEnabled(false);
  }
  cookies->addWidget(cbCookies);
  cookies->addWidget(cbSaveCookies);
  cookies->addWidget(cbEncryptCookies);
  cookies->addStretch(1);
  grid->addLayout(cookies, 2, 1);

  auto* buffers = Group("Buffers", page, "GroupBox4");
  auto* buffersGrid = new QGridLayout(buffers);
  buffersGrid->setContentsMargins(6, 2, 6, 4);
  buffersGrid->setVerticalSpacing(2);
  // Positions 5 and 3 start with labels 16384 and 4096. The preferences store label text and
  // slider position as separate fields.
  tbBufferRx = TrackBar(buffers, "tbBufferRx", 5);
  tbBufferSend = TrackBar(buffers, "tbBufferSend", 3);
  Label1 = Named(Label("16384", buffers), "Label1");
  Label26 = Named(Label("4096", buffers), "Label26");
  // A minimum width and right alignment keep the byte counts lined up at the same right edge,
  // whatever their number of digits.
  for (QLabel* size : {Label1, Label26}) {
    size->setMinimumWidth(38);
    size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  buffersGrid->addWidget(Label("Rx Buffer size:", buffers), 0, 0);
  buffersGrid->addWidget(tbBufferRx, 0, 1);
  buffersGrid->addWidget(Label1, 0, 2);
  buffersGrid->addWidget(Label("Bytes", buffers), 0, 3);
  buffersGrid->addWidget(Label("Send Buffer size:", buffers), 1, 0);
  buffersGrid->addWidget(tbBufferSend, 1, 1);
  buffersGrid->addWidget(Label26, 1, 2);
  buffersGrid->addWidget(Label("Bytes", buffers), 1, 3);
  buffersGrid->setColumnStretch(1, 1);
  grid->addWidget(buffers, 3, 0);

  Panel4 = Named(Group("Proxy", page), "Panel4");
  auto* proxy = new QGridLayout(Panel4);
  proxy->setContentsMargins(6, 2, 6, 4);
  proxy->setVerticalSpacing(3);
  cbUseProxy = Named(new QCheckBox(QStringLiteral("Use Proxy"), Panel4), "cbUseProxy");
  Label31 = Named(Label("Server:", Panel4), "Label31");
  edtProxyServer = Named(new QLineEdit(Panel4), "edtProxyServer");
  Label20 = Named(Label("Port:", Panel4), "Label20");
  edtProxyPort = Named(new QLineEdit(Panel4), "edtProxyPort");
  edtProxyPort->setFixedWidth(50);
  // The server and port fields and their captions start disabled.
  for (QWidget* w : std::initializer_list<QWidget*>{Label31, edtProxyServer, Label20, edtProxyPort})
    w->setEnabled(false);
  btnDetectProxy = Named(new QPushButton(QStringLiteral("Detect IE Proxy"), Panel4), "btnDetectProxy");
  proxy->addWidget(cbUseProxy, 0, 0, 1, 2);
  proxy->addWidget(btnDetectProxy, 0, 2, 1, 2, Qt::AlignRight);
  proxy->addWidget(Label31, 1, 0);
  proxy->addWidget(edtProxyServer, 1, 1);
  proxy->addWidget(Label20, 1, 2);
  proxy->addWidget(edtProxyPort, 1, 3);
  proxy->setColumnStretch(1, 1);
  grid->addWidget(Panel4, 3, 1);
  // Empty row 4 takes the spare height, which keeps the visible rows at the top. Panel2 in row 5
  // is hidden.
  grid->setRowStretch(4, 1);

  // The cookie panel exists, disabled and out of sight: its list is filled
  // only from configuration files.
  Panel2 = Panel(page, "Panel2");
  auto* cookiePanel = new QGridLayout(Panel2);
  cookiePanel->addWidget(Label("Cookies:", Panel2), 0, 0);
  // The field and value columns start 180 and 260 pixels wide.
  ListView2 = Widgets::ReportList("ListView2", {QStringLiteral("Field"), QStringLiteral("Value")}, {180, 260}, Panel2);
  ListView2->setContextMenuPolicy(Qt::CustomContextMenu);
  cookiePanel->addWidget(ListView2, 1, 0, 1, 4);
  Edit7 = Named(new QLineEdit(Panel2), "Edit7");
  edtCookieField = Named(new QLineEdit(Panel2), "edtCookieField");
  edtCookieValue = Named(new QLineEdit(Panel2), "edtCookieValue");
  Button6 = Named(new QPushButton(QStringLiteral("Add"), Panel2), "Button6");
  // Button1 sits on the domain row and Button6 on the value row; both read "Add".
  Button1 = Named(new QPushButton(QStringLiteral("Add"), Panel2), "Button1");
  cookiePanel->addWidget(Label("Domain:", Panel2), 2, 0);
  cookiePanel->addWidget(Edit7, 2, 1);
  cookiePanel->addWidget(Button1, 2, 2);
  cookiePanel->addWidget(Label("Field:", Panel2), 3, 0);
  cookiePanel->addWidget(edtCookieField, 3, 1);
  cookiePanel->addWidget(Label("Value:", Panel2), 4, 0);
  cookiePanel->addWidget(edtCookieValue, 4, 1);
  cookiePanel->addWidget(Button6, 4, 2);
  PopupMenu1 = Named(new QMenu(ListView2), "PopupMenu1");
  DeleteSelected1 = Named(PopupMenu1->addAction(QStringLiteral("Delete Selected")), "DeleteSelected1");
  DeleteAll1 = Named(PopupMenu1->addAction(QStringLiteral("Delete All")), "DeleteAll1");
  // Disabling and hiding the panel carries over to every control inside it.
  Panel2->setEnabled(false);
  Panel2->setVisible(false);
  grid->addWidget(Panel2, 5, 0, 1, 2);

  // Spare width is split 3 to 2, so the left column grows faster.
  grid->setColumnStretch(0, 3);
  grid->setColumnStretch(1, 2);
  return page;
}

// A URL row comes first, then 23 read-only result boxes in three caption-and-box column pairs,
// then the raw header and status memos beside two notes.
QWidget* TForm1::BuildHeaderInspectorTab() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(6, 6, 6, 4);
  layout->setSpacing(4);

  auto* urlRow = new QHBoxLayout;
  urlRow->addWidget(Label("Retrieve HTTP\r\nHeaders for URL:", page));
  edtHeadURL = Named(new QLineEdit(page), "edtHeadURL");
  urlRow->addWidget(edtHeadURL, 1);
  btnDoHead = Named(new QPushButton(QStringLiteral("Go"), page), "btnDoHead");
  Button7 = Named(new QPushButton(QStringLiteral("Clear"), page), "Button7");
  btnDoHead->setDefault(true);
  urlRow->addWidget(btnDoHead);
  urlRow->addWidget(Button7);
  layout->addLayout(urlRow);

  auto* fields = new QGridLayout;
  fields->setHorizontalSpacing(4);
  fields->setVerticalSpacing(1);
  // Each entry holds a caption, the address of the member that receives the new box, and the box's
  // object name. Writing through box fills members such as edtCode.
  struct Field {
    const char* caption;
    QLineEdit** box;
    const char* name;
  };
  // Indexed [column][row]. The last cell of column 2 has a null caption, so that column builds
  // seven boxes and the table eight, eight and seven, 23 in all.
  const Field columns[3][8] = {
      {{"KeepAlive:", &edtKeepAlive, "edtKeepAlive"},
       {"Code:", &edtCode, "edtCode"},
       {"Has Content\r\nLength:", &edtHasContentLength, "edtHasContentLength"},
       {"Content Length:", &edtContentLength, "edtContentLength"},
       {"Resp. version:", &edtResponseVersion, "edtResponseVersion"},
       {"Location:", &edtLocation, "edtLocation"},
       {"Proxy Connection:", &edtProxyConn, "edtProxyConn"},
       {"Server Software:", &edtServerSoftware, "edtServerSoftware"}},
      {{"Cache Control:", &edtCacheControl, "edtCacheControl"},
       {"Connection:", &edtConnection, "edtConnection"},
       {"Range Start:", &edtRangeStart, "edtRangeStart"},
       {"Range End:", &edtRangeEnd, "edtRangeEnd"},
       {"Content-Type:", &edtContentType, "edtContentType"},
       {"Content Version:", &edtContentVersion, "edtContentVersion"},
       {"Content Encoding:", &edtContentEnc, "edtContentEnc"},
       {"Content Langusge:", &edtContentLang, "edtContentLang"}},
      {{"Pragma:", &edtPragma, "edtPragma"},
       {"Date:", &edtDate, "edtDate"},
       {"(Readable)", &edtDateRead, "edtDateRead"},
       {"Expires:", &edtExpires, "edtExpires"},
       {"(Readable)", &edtExpiresRead, "edtExpiresRead"},
       {"Last Modified:", &edtLastMod, "edtLastMod"},
       {"(Readable)", &edtLastModRead, "edtLastModRead"},
       {nullptr, nullptr, nullptr}}};
  for (int column = 0; column < 3; ++column) {
    for (int row = 0; row < 8; ++row) {
      const Field& field = columns[column][row];
      // A null-caption cell creates nothing and leaves its grid cells empty.
      if (!field.caption) continue;
      *field.box = ResultBox(page, field.name);
      QLabel* caption = Label(field.caption, page);
      caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // Two-line captions keep their whole height.
      fields->setRowMinimumHeight(row, std::max(fields->rowMinimumHeight(row), caption->sizeHint().height()));
      // Table column c uses grid column 2c for the caption and 2c+1 for the box. For example,
      // "Range Start", column 1 row 2, puts its caption at grid cell (2, 2) and its box at (2, 3).
      fields->addWidget(caption, row, column * 2);
      fields->addWidget(*field.box, row, column * 2 + 1);
    }
    // Only the box columns 1, 3 and 5 stretch; the caption columns keep their natural width.
    fields->setColumnStretch(column * 2 + 1, 1);
  }
  layout->addLayout(fields);

  auto* bottom = new QGridLayout;
  bottom->setHorizontalSpacing(4);
  bottom->setVerticalSpacing(2);
  mmoRawHeaders = Named(new QPlainTextEdit(page), "mmoRawHeaders");
  mmoResponseStatus = Named(new QPlainTextEdit(page), "mmoResponseStatus");
  // Both memos are read-only, with no line wrapping, so long header lines scroll sideways instead
  // of folding.
  for (QPlainTextEdit* memo : {mmoRawHeaders, mmoResponseStatus}) {
    memo->setReadOnly(true);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  }
  mmoResponseStatus->setMaximumHeight(40);
  // The memo takes what the fields leave; its own wish would squeeze them.
  mmoRawHeaders->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
  mmoRawHeaders->setMinimumHeight(40);
  auto* rawCaption = Label("Raw Headers:", page);
  auto* statusCaption = Label("Response\r\nStatus:", page);
  // The status memo keeps a height of 34 pixels, so spare height in the bottom area goes to the
  // raw header memo.
  mmoResponseStatus->setFixedHeight(34);
  bottom->addWidget(rawCaption, 0, 0, Qt::AlignTop | Qt::AlignRight);
  bottom->addWidget(mmoRawHeaders, 0, 1);
  bottom->addWidget(statusCaption, 1, 0, Qt::AlignTop | Qt::AlignRight);
  bottom->addWidget(mmoResponseStatus, 1, 1);
  auto* note = new QLabel(page);
  // QLabel's automatic text format renders the b tag as bold.
  note->setText(QStringLiteral("<b>Note:</b> Webservers are under no obligation to provide values for all attributes."));
  note->setWordWrap(true);
  auto* dates = Note("(Dates, if specified, are in Unix time.\r\nReadable dates are in the format:\r\n"
                     "dd/mm/yyyy hh:mm:ss\r\nusing military time/24-hour clock)",
                     page);
  auto* notes = new QVBoxLayout;
  notes->setSpacing(4);
  notes->addWidget(note);
  notes->addWidget(dates);
  notes->addStretch(1);
  // The notes column spans both memo rows, and spare width is split 3 to 2 between the memos and
  // the notes.
  bottom->addLayout(notes, 0, 2, 2, 1);
  bottom->setColumnStretch(1, 3);
  bottom->setColumnStretch(2, 2);
  // Only the bottom area stretches, so the result-box grid keeps its natural height.
  layout->addLayout(bottom, 1);
  return page;
}

// The verify-links list with its buttons sits above the URL encode and decode memo, and spare
// height is split 3 to 2 between them.
QWidget* TForm1::BuildMiscTab() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(6);

  auto* verify = Group("Verify Links", page, "GroupBox5");
  auto* verifyLayout = new QHBoxLayout(verify);
  verifyLayout->setContentsMargins(6, 2, 6, 6);
  ListView3 = Widgets::ReportList("ListView3", {QStringLiteral("URL"), QStringLiteral("HTTP Status")}, {400, 100},
                                  verify);
  ListView3->setContextMenuPolicy(Qt::CustomContextMenu);
  mnuVerifyList = Named(new QMenu(ListView3), "mnuVerifyList");
  // The ampersand marks the letter used as the menu's keyboard mnemonic.
  DeleteSelected4 = Named(mnuVerifyList->addAction(QStringLiteral("D&elete Selected")), "DeleteSelected4");
  // The default action is shown emphasised in the menu.
  mnuVerifyList->setDefaultAction(DeleteSelected4);
  DeleteAll3 = Named(mnuVerifyList->addAction(QStringLiteral("&Delete All")), "DeleteAll3");
  // Delete removes the selected rows and Ctrl+D removes all of them, but only while the list has
  // focus.
  AddListShortcut(ListView3, DeleteSelected4, QKeySequence(Qt::Key_Delete));
  AddListShortcut(ListView3, DeleteAll3, QKeySequence(Qt::CTRL | Qt::Key_D));
  verifyLayout->addWidget(ListView3, 1);
  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(3);
  btnStartVerifyLinks = Named(new QPushButton(QStringLiteral("Start"), verify), "btnStartVerifyLinks");
  btnStopVerifyLinks = Named(new QPushButton(QStringLiteral("Stop"), verify), "btnStopVerifyLinks");
  // Only Stop starts disabled.
  btnStopVerifyLinks->setEnabled(false);
  btnAddVerifyList = Named(new QPushButton(QStringLiteral("List..."), verify), "btnAddVerifyList");
  btnFromMain = Named(new QPushButton(QStringLiteral("From Main"), verify), "btnFromMain");
  btnFromMain->setToolTip(QStringLiteral("Import links from the Main download list"));
  btnToMain = Named(new QPushButton(QStringLiteral("To Main"), verify), "btnToMain");
  btnToMain->setToolTip(QStringLiteral("Add only verified URLs to the Main download list"));
  // The buttons stack in order, and the stretch below them keeps them at the top of the group.
  for (QPushButton* b : {btnStartVerifyLinks, btnStopVerifyLinks, btnAddVerifyList, btnFromMain, btnToMain})
    buttons->addWidget(b);
  buttons->addStretch(1);
  verifyLayout->addLayout(buttons);
  layout->addWidget(verify, 3);

  GroupBox1 = Group("URL Encode/Decode", page, "GroupBox1");
  auto* codec = new QHBoxLayout(GroupBox1);
  codec->setContentsMargins(6, 2, 6, 6);
  Memo1 = Named(new QPlainTextEdit(GroupBox1), "Memo1");
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Both scroll bars stay visible and lines never wrap, so long URLs scroll sideways.
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  codec->addWidget(Memo1, 1);
  auto* codecButtons = new QVBoxLayout;
  codecButtons->setSpacing(3);
  Button8 = Named(new QPushButton(QStringLiteral("Encode"), GroupBox1), "Button8");
  Button9 = Named(new QPushButton(QStringLiteral("Decode"), GroupBox1), "Button9");
  codecButtons->addWidget(Button8);
  codecButtons->addWidget(Button9);
  codecButtons->addStretch(1);
  codec->addLayout(codecButtons);
  // Weight 2 here against 3 for the verify group sets the 3 to 2 height split.
  layout->addWidget(GroupBox1, 2);
  return page;
}
