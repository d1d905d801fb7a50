/*
 * Builds the Connection tab and keeps two things in step: the HttpSettings object given at
 * construction, which most control handlers update at once, and the values copied to preferences
 * and job files. The constructor lays out the groups, then connects each control to a handler.
 * Each handler enables the controls that depend on it and writes its value into that client.
 * FillConnectionSettings and FillRunSettings read the controls straight into settings. SyncClient
 * re-runs every handler, for controls that were set without their handler firing. The user agents
 * live in an editable combo box kept in case-insensitive alphabetical order and backed by a text
 * file in the program directory.
 */
#include "app/ConnectionTab.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ui/FileDialogs.h"
#include "ui/Icons.h"
#include "ui/MessageBoxes.h"
#include "ui/Text.h"
#include "ui/Widgets.h"
#include "engine/HttpClient.h"
#include "engine/RunSettings.h"
#include "settings/ConfigurationFile.h"
#include "settings/ProgramPaths.h"
#include "settings/StoredPreferences.h"
#include "settings/TextLines.h"

using Widgets::Group;
using Widgets::Label;
using Widgets::Named;

namespace {

// Port used when the port box is empty or does not hold a whole number.
constexpr int kDefaultProxyPort = 8080;
constexpr int kDefaultSendBuffer = 8192;      // when the label holds no number
// Likewise, the receive size used when its label holds no number.
constexpr int kDefaultReceiveBuffer = 16384;

// A text as a whole number, or the fallback when it is not one.
int NumberOr(const QString& text, int fallback) {
  bool ok = false;
  // Surrounding spaces are ignored: " 8080 " gives 8080, while "80a" or an empty text gives the
  // fallback.
  const int value = text.trimmed().toInt(&ok);
  return ok ? value : fallback;
}

// The file name is appended with no separator, so ProgramDirectory's result must end in one.
std::string UserAgentFile() { return ProgramPaths::ProgramDirectory() + "useragents.txt"; }

// The list keeps its entries in alphabetical order without regard to case.
int SortedPosition(const QComboBox* box, const QString& text) {
  // Walks past every item that sorts at or before text, ignoring case, so an equal item keeps its
  // earlier place. For example, "b" in [A, C] goes to 1, between them. The scan is linear.
  int position = 0;
  while (position < box->count() && box->itemText(position).compare(text, Qt::CaseInsensitive) <= 0) ++position;
  return position;
}

// First index whose text matches ignoring case, or -1. This makes "Mozilla" and "mozilla" count as
// one entry.
int FindNoCase(const QComboBox* box, const QString& text) {
  for (int i = 0; i < box->count(); ++i)
    if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// A radio button set or cleared on its own: a job file may leave none of
// its group checked.
void SetRadio(QRadioButton* button, bool checked) {
  // Qt refuses setChecked(false) on the checked button of an auto-exclusive set. With exclusivity
  // off, a button can also be cleared, and checking one leaves the others alone until all three
  // are set.
  button->setAutoExclusive(false);
  button->setChecked(checked);
  button->setAutoExclusive(true);
}

}  // namespace

ConnectionTab::ConnectionTab(HttpSettings& clientSettings, QWidget* parent)
    : QWidget(parent), client(clientSettings) {
  setObjectName(QStringLiteral("TabSheet3"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 6, 6, 6);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(5);
  grid->addWidget(BuildRefererGroup(), 0, 0, 1, 2);
  grid->addLayout(BuildUserAgentRow(), 1, 0, 1, 2);
  grid->addLayout(BuildBehaviourGrid(), 2, 0);
  grid->addLayout(BuildCookieBoxes(), 2, 1);
  grid->addWidget(BuildBuffersGroup(), 3, 0);
  grid->addWidget(BuildProxyGroup(), 3, 1);
  grid->addWidget(BuildSecureGroup(), 4, 0, 1, 2);
  // Row 5 takes the spare height, which pushes the hidden cookie panel to the bottom.
  grid->setRowStretch(5, 1);
  grid->addWidget(BuildCookiePanel(), 6, 0, 1, 2);
  // Extra width is shared 3:2 between the left and right columns.
  grid->setColumnStretch(0, 3);
  grid->setColumnStretch(1, 2);

  // Only the button that became checked is handled, so each change runs RefererChosen once, not
  // also for the button being unchecked.
  for (QRadioButton* button : {blankRefererButton, autoSpoofButton, constantRefererButton})
    connect(button, &QRadioButton::toggled, this, [this, button](bool checked) {
      if (checked) RefererChosen(button);
    });
  // Both protocol buttons route to the same handler, which reads the state of HTTP 1.0 itself.
  for (QRadioButton* button : {http10Button, http11Button})
    connect(button, &QRadioButton::toggled, this, [this](bool checked) {
      if (checked) ProtocolChosen();
    });
  // editTextChanged fires on every keystroke and on setEditText, so the client's user agent
  // follows the box as it is typed or filled.
  connect(userAgentBox, &QComboBox::editTextChanged, this, &ConnectionTab::UserAgentEdited);
  connect(addUserAgentButton, &QPushButton::clicked, this, &ConnectionTab::AddUserAgent);
  connect(removeUserAgentButton, &QPushButton::clicked, this, &ConnectionTab::RemoveUserAgent);
  connect(throttleBox, &QCheckBox::toggled, this, &ConnectionTab::ThrottleToggled);
  connect(cookiesBox, &QCheckBox::toggled, this, &ConnectionTab::CookiesToggled);
  connect(redirectsBox, &QCheckBox::toggled, this, &ConnectionTab::RedirectsToggled);
  connect(useProxyBox, &QCheckBox::toggled, this, &ConnectionTab::UseProxyToggled);
  // Moving a bar rewrites its size label and the client's buffer size through the handlers below.
  connect(receiveBufferBar, &QSlider::valueChanged, this, &ConnectionTab::ReceiveBufferMoved);
  connect(sendBufferBar, &QSlider::valueChanged, this, &ConnectionTab::SendBufferMoved);
  connect(addCookieButton, &QPushButton::clicked, this, &ConnectionTab::AddCookie);
  connect(secureBox, &QCheckBox::toggled, this, &ConnectionTab::SecureConnectionsToggled);
  connect(caBundleEdit, &QLineEdit::textChanged, this, &ConnectionTab::CaBundleEdited);
  connect(caBundleButton, &QPushButton::clicked, this, &ConnectionTab::ChooseCaBundle);
  // The detect button has no member, so it is found by the object name given in BuildProxyGroup.
  // Its click is only passed on as a signal.
  connect(findChild<QPushButton*>(QStringLiteral("btnDetectProxy")), &QPushButton::clicked, this,
          &ConnectionTab::detectProxyRequested);
  // Deleting a QTreeWidgetItem takes it out of its tree, so qDeleteAll removes exactly the
  // selected cookies.
  connect(deleteSelectedCookiesAction, &QAction::triggered, this,
          [this] { qDeleteAll(cookieList->selectedItems()); });
  connect(deleteAllCookiesAction, &QAction::triggered, cookieList, &QTreeWidget::clear);
}

// ---- Layout ----

QWidget* ConnectionTab::BuildRefererGroup() {
  refererGroup = Named(Group("Referer", this), "Panel3");
  auto* grid = new QGridLayout(refererGroup);
  grid->setContentsMargins(6, 2, 6, 4);
  grid->setVerticalSpacing(2);
  blankRefererButton = Named(new QRadioButton(QStringLiteral("Blank Referer (Direct)"), refererGroup), "rbBlank");
  autoSpoofButton = Named(new QRadioButton(QStringLiteral("AutoSpoof"), refererGroup), "rbAutoSpoof");
  constantRefererButton = Named(new QRadioButton(QStringLiteral("Constant Referer"), refererGroup), "rbConstantRef");
  // Blank is the starting referer. With it checked, SyncClient or Reset locks the constant-referer
  // field.
  blankRefererButton->setChecked(true);
  constantRefererLabel = Named(Label("Constant Ref:", refererGroup), "Label2");
  constantRefererEdit = Named(new QLineEdit(refererGroup), "edtConstRef");
  grid->addWidget(blankRefererButton, 0, 0);
  grid->addWidget(autoSpoofButton, 0, 1);
  grid->addWidget(constantRefererButton, 0, 2);
  grid->addWidget(constantRefererLabel, 1, 0, Qt::AlignRight);
  grid->addWidget(constantRefererEdit, 1, 1, 1, 3);
  // Column 3 takes the extra width, so the edit that spans columns 1 to 3 grows with the group.
  grid->setColumnStretch(3, 1);
  return refererGroup;
}

QLayout* ConnectionTab::BuildUserAgentRow() {
  auto* row = new QHBoxLayout;
  auto* caption = Named(Label("User Agent:", this), "Label11");
  addUserAgentButton = Named(new QPushButton(Icons::SmallIcon(Icons::Small::Add), QString(), this), "BitBtn3");
  removeUserAgentButton = Named(new QPushButton(Icons::SmallIcon(Icons::Small::Remove), QString(), this), "BitBtn4");
  addUserAgentButton->setToolTip(QStringLiteral("Add"));
  removeUserAgentButton->setToolTip(QStringLiteral("Remove"));
  for (QPushButton* button : {addUserAgentButton, removeUserAgentButton}) button->setMinimumSize(24, 22);
  userAgentBox = Named(new QComboBox(this), "cmbUserAgent");
  userAgentBox->setEditable(true);
  // Enter does not add the typed text. Entries are added only through AddUserAgent, which keeps
  // the list sorted.
  userAgentBox->setInsertPolicy(QComboBox::NoInsert);
  userAgentBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  userAgentBox->setMinimumContentsLength(10);
  userAgentBox->addItem(QString());  // the first-start list holds one empty entry
  row->addWidget(caption);
  row->addWidget(addUserAgentButton);
  row->addWidget(removeUserAgentButton);
  row->addWidget(userAgentBox, 1);
  return row;
}

QLayout* ConnectionTab::BuildBehaviourGrid() {
  auto* grid = new QGridLayout;
  grid->setVerticalSpacing(3);
  throttleBox = Named(new QCheckBox(QStringLiteral("Enable Throttle"), this), "cbThrottle");
  throttleLabel = Named(Label("Speed Limit:", this), "Label12");
  throttleSpeed = Widgets::SpinEdit(this, "seThrottleSpeed", 1, 10000, 50);
  throttleUnitLabel = Named(Label("KBytes/Sec", this), "Label15");
  grid->addWidget(throttleBox, 0, 0);
  grid->addWidget(throttleLabel, 0, 1, Qt::AlignRight);
  grid->addWidget(throttleSpeed, 0, 2);
  grid->addWidget(throttleUnitLabel, 0, 3);
  redirectsBox = Named(new QCheckBox(QStringLiteral("Allow HTTP Redirects"), this), "cbAllowRedirects");
  redirectMaxLabel = Named(Label("Redirect Maximum:", this), "Label28");
  redirectMaxSpin = Widgets::SpinEdit(this, "seRedirMax", 1, 15, 5);
  grid->addWidget(redirectsBox, 1, 0);
  grid->addWidget(redirectMaxLabel, 1, 1, Qt::AlignRight);
  grid->addWidget(redirectMaxSpin, 1, 2);
  // The protocol buttons get their own group. The referer buttons are exclusive only because they
  // share a parent widget.
  auto* protocols = new QButtonGroup(this);
  http10Button = Named(new QRadioButton(QStringLiteral("HTTP 1.0"), this), "rbHttpProto10");
  http11Button = Named(new QRadioButton(QStringLiteral("HTTP 1.1 where possible"), this), "rbHttpProto11");
  protocols->addButton(http10Button);
  protocols->addButton(http11Button);
  // HTTP 1.1 is the starting protocol. FillConnectionSettings and ProtocolChosen pass on only
  // whether 1.0 is checked.
  http11Button->setChecked(true);
  grid->addWidget(http10Button, 2, 0);
  grid->addWidget(Label("Timeout (Sec.):", this), 2, 1, Qt::AlignRight);
  // The spin holds seconds. FillConnectionSettings multiplies by 1000, and 0 stays 0, which the
  // label beside it calls no timeout.
  timeOutSpin = Widgets::SpinEdit(this, "seTimeOut", 0, 180, 30);
  grid->addWidget(timeOutSpin, 2, 2);
  grid->addWidget(Label("(0= no timeout)", this), 2, 3);
  grid->addWidget(http11Button, 3, 0, 1, 2);
  grid->addWidget(Named(Label("Simultaneous downloads:", this), "lblSimultaneous"), 4, 0, 1, 2, Qt::AlignRight);
  simultaneousSpin = Widgets::SpinEdit(this, "seSimultaneous", 1, kMostSimultaneousDownloads, 1);
  simultaneousSpin->setToolTip(QStringLiteral("How many pages and files are fetched at once (1: one after the other)"));
  grid->addWidget(simultaneousSpin, 4, 2);
  // Retries share the row: the tab has no height to spare.
  auto* retriesRow = new QHBoxLayout;
  retriesRow->setContentsMargins(0, 0, 0, 0);
  retriesRow->addWidget(Named(Label("Retries:", this), "lblRetries"));
  retriesSpin = Widgets::SpinEdit(this, "seRetries", 0, 20, 0);
  retriesSpin->setToolTip(QStringLiteral("How many more times a file is tried after a passing failure "
                                         "(a busy server, a dropped connection); 0: none"));
  retriesRow->addWidget(retriesSpin);
  retriesRow->addStretch(1);
  grid->addLayout(retriesRow, 4, 3);
  grid->setColumnStretch(3, 1);
  return grid;
}

QLayout* ConnectionTab::BuildCookieBoxes() {
  auto* column = new QVBoxLayout;
  column->setSpacing(3);
  cookiesBox = Named(new QCheckBox(QStringLiteral("Allow Cookies"), this), "cbCookies");
  saveCookiesBox = Named(new QCheckBox(QStringLiteral("Save Cookies on Exit"), this), "cbSaveCookies");
  encryptCookiesBox = Named(new QCheckBox(QStringLiteral("Encrypt saved cookies"), this), "cbEncryptCookies");
  // Stored only; nothing saves cookies.
  // Red, of a shade that reads on the palette's window colour, light or dark.
  const bool darkPalette = palette().color(QPalette::Window).lightness() < 128;
  for (QCheckBox* box : {saveCookiesBox, encryptCookiesBox}) {
    box->setStyleSheet(darkPalette ? QStringLiteral("color: #ff7070;") : QStringLiteral("color: #c00000;"));
    // Both boxes stay disabled. Their checked states are still stored in preferences and cleared
    // by Reset.
    box->setEnabled(false);
  }
  column->addWidget(cookiesBox);
  column->addWidget(saveCookiesBox);
  column->addWidget(encryptCookiesBox);
  column->addStretch(1);
  return column;
}

QWidget* ConnectionTab::BuildBuffersGroup() {
  auto* buffers = Group("Buffers", this, "GroupBox4");
  auto* grid = new QGridLayout(buffers);
  grid->setContentsMargins(6, 2, 6, 4);
  grid->setVerticalSpacing(2);
  receiveBufferBar = Widgets::TrackBar(buffers, "tbBufferRx", 5);
  sendBufferBar = Widgets::TrackBar(buffers, "tbBufferSend", 3);
  // These texts are replaced by BufferSizeOfPosition whenever the bar moves, and SyncClient and
  // Reset move both bars through their handlers.
  receiveBufferLabel = Named(Label("16384", buffers), "Label1");
  sendBufferLabel = Named(Label("4096", buffers), "Label26");
  for (QLabel* size : {receiveBufferLabel, sendBufferLabel}) {
    size->setMinimumWidth(38);
    size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  grid->addWidget(Label("Rx Buffer size:", buffers), 0, 0);
  grid->addWidget(receiveBufferBar, 0, 1);
  grid->addWidget(receiveBufferLabel, 0, 2);
  grid->addWidget(Label("Bytes", buffers), 0, 3);
  grid->addWidget(Label("Send Buffer size:", buffers), 1, 0);
  grid->addWidget(sendBufferBar, 1, 1);
  grid->addWidget(sendBufferLabel, 1, 2);
  grid->addWidget(Label("Bytes", buffers), 1, 3);
  grid->setColumnStretch(1, 1);
  return buffers;
}

QWidget* ConnectionTab::BuildProxyGroup() {
  auto* proxyGroup = Named(Group("Proxy", this), "Panel4");
  auto* grid = new QGridLayout(proxyGroup);
  grid->setContentsMargins(6, 2, 6, 4);
  grid->setVerticalSpacing(3);
  useProxyBox = Named(new QCheckBox(QStringLiteral("Use Proxy"), proxyGroup), "cbUseProxy");
  proxyServerLabel = Named(Label("Server:", proxyGroup), "Label31");
  proxyServerEdit = Named(new QLineEdit(proxyGroup), "edtProxyServer");
  proxyPortLabel = Named(Label("Port:", proxyGroup), "Label20");
  proxyPortEdit = Named(new QLineEdit(proxyGroup), "edtProxyPort");
  proxyPortEdit->setMinimumWidth(50);
  // The proxy fields start disabled to match the unchecked Use Proxy box. UseProxyToggled enables
  // them.
  for (QWidget* control : std::initializer_list<QWidget*>{proxyServerLabel, proxyServerEdit, proxyPortLabel,
                                                          proxyPortEdit})
    control->setEnabled(false);
  auto* detectButton = Named(new QPushButton(QStringLiteral("Detect IE Proxy"), proxyGroup), "btnDetectProxy");
  grid->addWidget(useProxyBox, 0, 0, 1, 2);
  grid->addWidget(detectButton, 0, 2, 1, 2, Qt::AlignRight);
  grid->addWidget(proxyServerLabel, 1, 0);
  grid->addWidget(proxyServerEdit, 1, 1);
  grid->addWidget(proxyPortLabel, 1, 2);
  grid->addWidget(proxyPortEdit, 1, 3);
  grid->setColumnStretch(1, 1);
  return proxyGroup;
}

QWidget* ConnectionTab::BuildSecureGroup() {
  auto* group = Group("Secure Connections", this, "grpSecure");
  auto* grid = new QGridLayout(group);
  grid->setContentsMargins(6, 2, 6, 4);
  grid->setVerticalSpacing(3);
  secureBox = Named(new QCheckBox(QStringLiteral("Secure connections (https://)"), group), "cbSecureConnections");
  secureBox->setToolTip(QStringLiteral("Accept https:// URLs. Server certificates are always verified."));
  caBundleLabel = Named(Label("Extra CA bundle:", group), "lblCABundle");
  caBundleEdit = Named(new QLineEdit(group), "edtCABundle");
  caBundleEdit->setPlaceholderText(QStringLiteral("none: the system's certificates only"));
  caBundleEdit->setToolTip(QStringLiteral("A PEM file of further certificate authorities to trust, for private servers"));
  caBundleButton = Named(new QPushButton(QStringLiteral("Browse..."), group), "btnCABundle");
  grid->addWidget(secureBox, 0, 0, 1, 3);
  grid->addWidget(caBundleLabel, 1, 0);
  grid->addWidget(caBundleEdit, 1, 1);
  grid->addWidget(caBundleButton, 1, 2);
  grid->setColumnStretch(1, 1);
  // These start disabled to match the unchecked secure box. SecureConnectionsToggled enables them.
  for (QWidget* control : std::initializer_list<QWidget*>{caBundleLabel, caBundleEdit, caBundleButton})
    control->setEnabled(false);
  return group;
}

QWidget* ConnectionTab::BuildCookiePanel() {
  // The cookie panel exists, disabled and out of sight: its list is filled
  // only from job files.
  QWidget* panel = Widgets::Panel(this, "Panel2");
  auto* grid = new QGridLayout(panel);
  grid->addWidget(Label("Cookies:", panel), 0, 0);
  cookieList = Widgets::ReportList("ListView2", {QStringLiteral("Field"), QStringLiteral("Value")}, {180, 260}, panel);
  grid->addWidget(cookieList, 1, 0, 1, 4);
  auto* domainEdit = Named(new QLineEdit(panel), "Edit7");
  cookieFieldEdit = Named(new QLineEdit(panel), "edtCookieField");
  cookieValueEdit = Named(new QLineEdit(panel), "edtCookieValue");
  addCookieButton = Named(new QPushButton(QStringLiteral("Add"), panel), "Button6");
  auto* addDomainButton = Named(new QPushButton(QStringLiteral("Add"), panel), "Button1");  // has no effect
  grid->addWidget(Label("Domain:", panel), 2, 0);
  grid->addWidget(domainEdit, 2, 1);
  grid->addWidget(addDomainButton, 2, 2);
  grid->addWidget(Label("Field:", panel), 3, 0);
  grid->addWidget(cookieFieldEdit, 3, 1);
  grid->addWidget(Label("Value:", panel), 4, 0);
  grid->addWidget(cookieValueEdit, 4, 1);
  grid->addWidget(addCookieButton, 4, 2);
  // The context menu offers two deletions, whose enabled states UpdateMenuStates keeps in line
  // with the list's contents and selection.
  auto* menu = Named(new QMenu(cookieList), "PopupMenu1");
  deleteSelectedCookiesAction = Named(menu->addAction(QStringLiteral("Delete Selected")), "DeleteSelected1");
  deleteAllCookiesAction = Named(menu->addAction(QStringLiteral("Delete All")), "DeleteAll1");
  Widgets::AttachContextMenu(cookieList, menu);
  // The panel starts disabled as well as hidden, so its Add buttons and edits cannot be reached.
  panel->setEnabled(false);
  panel->setVisible(false);
  return panel;
}

// ---- The client ----

void ConnectionTab::FillConnectionSettings(HttpSettings& settings) const {
  // Seconds become milliseconds, e.g. 30 gives 30000.
  settings.readTimeoutMs = timeOutSpin->value() * 1000;
  settings.userAgent = ToStd(userAgentBox->currentText());
  settings.handleRedirects = redirectsBox->isChecked();
  settings.redirectMaximum = redirectMaxSpin->value();
  settings.http10 = http10Button->isChecked();
  // The sizes come from the label texts, not the bars. A size written into a label by preferences
  // or a job file is used as long as no bar moved since.
  settings.sendBufferSize = NumberOr(sendBufferLabel->text(), kDefaultSendBuffer);
  settings.recvBufferSize = NumberOr(receiveBufferLabel->text(), kDefaultReceiveBuffer);
  // With the proxy off, only the server is cleared and the port keeps its old value.
  // UseProxyToggled also treats an empty server as connecting directly.
  if (useProxyBox->isChecked()) {
    settings.proxyServer = ToStd(proxyServerEdit->text());
    settings.proxyPort = NumberOr(proxyPortEdit->text(), kDefaultProxyPort);
  } else {
    settings.proxyServer.clear();
  }
  settings.allowCookies = cookiesBox->isChecked();
  settings.secureConnections = secureBox->isChecked();
  // The bundle path is copied even when secure connections are off.
  settings.extraCaBundle = ToStd(caBundleEdit->text());
  // Unchecked, the throttle box's own handler has already taken the limit out.
  if (throttleBox->isChecked()) settings.throttleBytesPerSecond = std::int64_t{throttleSpeed->value()} * 1024;
}

// Fills the client given at construction from every control at once, instead of one handler at a
// time.
void ConnectionTab::ApplyConnectionSettings() { FillConnectionSettings(client); }

void ConnectionTab::FillRunSettings(RunSettings& settings) const {
  // AutoSpoof is tested before Constant, and Blank is the fallback, so a job that left no referer
  // button checked runs as Blank.
  settings.referer = autoSpoofButton->isChecked()         ? RefererMode::AutoSpoof
                     : constantRefererButton->isChecked() ? RefererMode::Constant
                                                          : RefererMode::Blank;
  settings.constantReferer = ToStd(constantRefererEdit->text());
  settings.simultaneousDownloads = simultaneousSpin->value();
  settings.retries = retriesSpin->value();
}

// Each handler is called in turn, so the client and the enabled states follow the controls. This
// matters after values were set whose toggles did not change, since setChecked and setValue emit
// nothing when the state is already the one set.
void ConnectionTab::SyncClient() {
  UserAgentEdited();
  ThrottleToggled();
  CookiesToggled();
  RedirectsToggled();
  SendBufferMoved();
  ReceiveBufferMoved();
  UseProxyToggled();
  SecureConnectionsToggled();
  CaBundleEdited();
  // RefererChosen runs only when a button is checked, and ApplyJob may clear all three. So the
  // constant-referer field is locked here for Blank or AutoSpoof, and it keeps its state when
  // Constant or no button is checked.
  if (blankRefererButton->isChecked() || autoSpoofButton->isChecked()) {
    constantRefererLabel->setEnabled(false);
    constantRefererEdit->setEnabled(false);
  }
  ProtocolChosen();
}

// ---- The controls' own handlers ----

void ConnectionTab::RefererChosen(QRadioButton* chosen) {
  // Blank and AutoSpoof lock the constant referer, Constant unlocks it.
  const bool constant = chosen == constantRefererButton ? chosen->isChecked() : !chosen->isChecked();
  // Reached only for the newly checked button, or from Reset with Blank. So in practice the field
  // is enabled exactly when the chosen button is Constant.
  constantRefererEdit->setEnabled(constant);
  constantRefererLabel->setEnabled(constant);
}

void ConnectionTab::UserAgentEdited() { client.userAgent = ToStd(userAgentBox->currentText()); }

void ConnectionTab::ThrottleToggled() {
  const bool throttled = throttleBox->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{throttleLabel, throttleUnitLabel, throttleSpeed})
    control->setEnabled(throttled);
  // A value of 0 is written when the box is unchecked. FillConnectionSettings relies on this by
  // setting the value only when the box is checked.
  client.throttleBytesPerSecond = throttled ? std::int64_t{throttleSpeed->value()} * 1024 : 0;
}

void ConnectionTab::CookiesToggled() { client.allowCookies = cookiesBox->isChecked(); }

void ConnectionTab::RedirectsToggled() {
  client.handleRedirects = redirectsBox->isChecked();
  redirectMaxLabel->setEnabled(redirectsBox->isChecked());
  redirectMaxSpin->setEnabled(redirectsBox->isChecked());
  // The maximum is copied even when redirects are off, so turning them on later needs only
  // handleRedirects.
  client.redirectMaximum = redirectMaxSpin->value();
}

void ConnectionTab::ProtocolChosen() { client.http10 = http10Button->isChecked(); }

void ConnectionTab::ReceiveBufferMoved() {
  // The label shows the size for the bar position, and the client then reads it back from the
  // label, so the label is what both this handler and FillConnectionSettings use.
  receiveBufferLabel->setText(QString::number(BufferSizeOfPosition(receiveBufferBar->value())));
  client.recvBufferSize = NumberOr(receiveBufferLabel->text(), kDefaultReceiveBuffer);
}

void ConnectionTab::SendBufferMoved() {
  sendBufferLabel->setText(QString::number(BufferSizeOfPosition(sendBufferBar->value())));
  client.sendBufferSize = NumberOr(sendBufferLabel->text(), kDefaultSendBuffer);
}

void ConnectionTab::UseProxyToggled() {
  const bool useProxy = useProxyBox->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{proxyServerLabel, proxyServerEdit, proxyPortLabel,
                                                          proxyPortEdit})
    control->setEnabled(useProxy);
  if (!useProxy) {
    client.proxyServer.clear();  // connect directly
    return;
  }
  client.proxyServer = ToStd(proxyServerEdit->text());
  // An empty port box gets 8080 as soon as the proxy is turned on, so the box shows the port the
  // client uses.
  if (proxyPortEdit->text().isEmpty()) proxyPortEdit->setText(QString::number(kDefaultProxyPort));
  client.proxyPort = NumberOr(proxyPortEdit->text(), kDefaultProxyPort);
}

void ConnectionTab::SecureConnectionsToggled() {
  const bool secure = secureBox->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{caBundleLabel, caBundleEdit, caBundleButton})
    control->setEnabled(secure);
  client.secureConnections = secure;
  // Emitted on every call, including from SyncClient, ApplyPreferences, ApplyJob and Reset, even
  // when the state did not change.
  emit secureConnectionsToggled(secure);
}

void ConnectionTab::CaBundleEdited() { client.extraCaBundle = ToStd(caBundleEdit->text()); }

void ConnectionTab::ChooseCaBundle() {
  FileDialogs::Request request;
  request.title = QStringLiteral("Choose a CA bundle");
  request.filter = QStringLiteral("Certificates (*.pem; *.crt)|*.pem;*.crt|All files (*.*)|*");
  // A cancelled dialog leaves the edit as it was. Setting the text runs CaBundleEdited through
  // textChanged, which updates the client.
  const QString chosen = FileDialogs::Choose(this, request);
  if (!chosen.isEmpty()) caBundleEdit->setText(chosen);
}

void ConnectionTab::ApplySystemProxy(const std::string& server, bool enabled) {
  // Splits at the first colon. For example, "proxy.local:3128" puts "proxy.local" in the server
  // box and "3128" in the port box.
  const std::size_t colon = server.find(':');
  proxyServerEdit->setText(FromStd(colon == std::string::npos ? std::string() : server.substr(0, colon)));
  proxyPortEdit->setText(FromStd(colon == std::string::npos ? server : server.substr(colon + 1)));
  useProxyBox->setChecked(enabled);  // a change brings its own handler along
}

// Unchecking runs UseProxyToggled when the box was checked, which disables the fields and clears
// the client's proxy server.
void ConnectionTab::ClearSystemProxy() { useProxyBox->setChecked(false); }

void ConnectionTab::AddCookie() {
  // The field and value are added as typed. Empty texts and duplicates are accepted.
  auto* entry = new QTreeWidgetItem(cookieList);
  entry->setText(0, cookieFieldEdit->text());
  entry->setText(1, cookieValueEdit->text());
}

// ---- The user-agent list ----

QStringList ConnectionTab::UserAgentChoices() const {
  QStringList choices;
  // Every entry is returned, in list order, including an empty one such as the first-start entry.
  for (int i = 0; i < userAgentBox->count(); ++i) choices << userAgentBox->itemText(i);
  return choices;
}

void ConnectionTab::LoadUserAgents() {
  int error = 0;
  auto lines = TextLines::Load(UserAgentFile(), &error);
  // ENOENT or ENOTDIR means there is no user list yet. Any other error means a file exists that
  // cannot be read, handled further down.
  if (!lines && (error == ENOENT || error == ENOTDIR)) {
    // First start: an installation's list, or the list as it is.
    lines = TextLines::Load(ProgramPaths::PackagedUserAgents());
    if (!lines) {
      // With no packaged list either, the box's current entries are written out as the user's
      // list, and the box is left unchanged.
      SaveUserAgents();
      return;
    }
  }
  if (!lines) {
    // The user's list stays as it is: this session neither reads nor replaces it.
    userAgentFileUnreadable = true;
    MessageBoxes::Show(this, QStringLiteral("User Agents"),
                       QStringLiteral("The user-agent list ") + FromStd(UserAgentFile()) +
                           QStringLiteral(" cannot be read (") + QString::fromLocal8Bit(std::strerror(error)) +
                           QStringLiteral("). It is left as it is, and this session will not change it."),
                       MessageBoxes::Icon::Warning, MessageBoxes::Ok);
    return;
  }
  // The typed text is kept across the reload. Signals are blocked so that clearing and refilling
  // the box does not run UserAgentEdited with other texts.
  const QString text = userAgentBox->currentText();
  const QSignalBlocker quiet(userAgentBox);
  userAgentBox->clear();
  for (const std::string& line : *lines) {
    const QString entry = FromStd(line);
    // Each line goes in at its sorted position, so the file's order does not matter. Duplicates
    // from the file are all kept.
    userAgentBox->insertItem(SortedPosition(userAgentBox, entry), entry);
  }
  // No entry is selected, so the edit shows the text it had before and not the first item.
  userAgentBox->setCurrentIndex(-1);
  userAgentBox->setEditText(text);
}

bool ConnectionTab::SaveUserAgents() const {
  if (userAgentFileUnreadable) return true;  // left alone on purpose
  std::vector<std::string> lines;
  // The box order, which is sorted, becomes the file's line order. The result is whatever
  // TextLines::Save reports.
  for (const QString& choice : UserAgentChoices()) lines.push_back(ToStd(choice));
  return TextLines::Save(UserAgentFile(), lines);
}

void ConnectionTab::AddUserAgent() {
  const QString text = userAgentBox->currentText();
  // A text already in the list under any spelling of case is not added again.
  if (FindNoCase(userAgentBox, text) >= 0) return;
  const QSignalBlocker quiet(userAgentBox);  // the text in the box stays as it is
  userAgentBox->insertItem(SortedPosition(userAgentBox, text), text);
  // Inserting into an empty box selects the new item, so the edit text is set back in every case.
  userAgentBox->setEditText(text);
}

void ConnectionTab::RemoveUserAgent() {
  const QString text = userAgentBox->currentText();
  const int index = FindNoCase(userAgentBox, text);
  // Only an entry matching the typed text, ignoring case, is removed. The typed text stays in the
  // edit afterwards.
  if (index < 0) return;
  const QSignalBlocker quiet(userAgentBox);
  userAgentBox->removeItem(index);
  userAgentBox->setEditText(text);
}

// ---- Preferences and job files ----

void ConnectionTab::SetRefererMode(int mode) {
  (mode == 0 ? blankRefererButton : mode == 1 ? autoSpoofButton : constantRefererButton)->setChecked(true);
}

void ConnectionTab::ApplyPreferences(const StoredPreferences& p) {
  // Only the values the reading reached; the others keep what they hold.
  const auto read = [&p](int value) { return p.valuesRead >= value; };
  // httpReferer is dereferenced whenever 11 values were read, so the reading must have filled it
  // by then.
  if (read(11)) SetRefererMode(*p.httpReferer);
  if (read(12)) constantRefererEdit->setText(FromStd(p.httpRefererConst));
  if (read(13)) {
    userAgentBox->setEditText(FromStd(p.httpUserAgent));
    UserAgentEdited();
  }
  if (read(14)) throttleBox->setChecked(p.httpThrottle);
  if (read(15)) {
    throttleSpeed->setValue(p.httpThrottleSpeed);
    ThrottleToggled();
  }
  if (read(16)) {
    cookiesBox->setChecked(p.httpAllowCookies);
    CookiesToggled();
  }
  if (read(17)) saveCookiesBox->setChecked(p.httpSaveCookies);
  if (read(18)) encryptCookiesBox->setChecked(p.httpEncryptCookies);
  if (read(19)) redirectsBox->setChecked(p.httpAllowRedirects);
  if (read(20)) {
    redirectMaxSpin->setValue(p.httpRedirectsMax);
    RedirectsToggled();
  }
  if (read(21)) {
    (p.httpProtocol11 ? http11Button : http10Button)->setChecked(true);
    ProtocolChosen();
  }
  // When value 25 was read, SendBufferMoved and ReceiveBufferMoved rewrite both labels from the
  // bar positions. So the stored sizes count only when the reading stopped before 25.
  if (read(22)) receiveBufferLabel->setText(QString::number(p.httpRxBuffer));
  if (read(23)) sendBufferLabel->setText(QString::number(p.httpSendBuffer));
  if (read(24)) receiveBufferBar->setValue(p.httpRxBufferPos);
  if (read(25)) {
    sendBufferBar->setValue(p.httpSendBufferPos);
    SendBufferMoved();
    ReceiveBufferMoved();
  }
  // Checking the box can run UseProxyToggled before the server and port are set. The explicit call
  // after the port brings the client up to date with both.
  if (read(26)) useProxyBox->setChecked(p.httpUseProxy);
  if (read(27)) proxyServerEdit->setText(FromStd(p.httpProxyServer));
  if (read(28)) {
    proxyPortEdit->setText(FromStd(p.httpProxyPort));
    UseProxyToggled();
  }
  // Values 29 and 30 are not applied by this method.
  if (read(31)) timeOutSpin->setValue(p.timeOut);
  // These four settings are applied whatever valuesRead holds. The explicit call updates the
  // client and the bundle controls even when the checked state did not change.
  secureBox->setChecked(p.httpSecure);
  caBundleEdit->setText(FromStd(p.httpCaBundle));
  SecureConnectionsToggled();
  simultaneousSpin->setValue(p.simultaneousDownloads);
  retriesSpin->setValue(p.retries);
}

void ConnectionTab::StorePreferences(StoredPreferences& p) const {
  // Gives nullopt when no referer button is checked, which can follow ApplyJob with an unknown
  // referer type.
  p.httpReferer = blankRefererButton->isChecked()      ? std::optional<int>(0)
                  : autoSpoofButton->isChecked()       ? std::optional<int>(1)
                  : constantRefererButton->isChecked() ? std::optional<int>(2)
                                                       : std::nullopt;
  p.httpRefererConst = ToStd(constantRefererEdit->text());
  p.httpUserAgent = ToStd(userAgentBox->currentText());
  p.httpThrottle = throttleBox->isChecked();
  p.httpThrottleSpeed = throttleSpeed->value();
  p.httpAllowCookies = cookiesBox->isChecked();
  p.httpSaveCookies = saveCookiesBox->isChecked();
  p.httpEncryptCookies = encryptCookiesBox->isChecked();
  p.httpAllowRedirects = redirectsBox->isChecked();
  p.httpRedirectsMax = redirectMaxSpin->value();
  p.httpProtocol11 = http11Button->isChecked();
  // toInt gives 0 for a label that is not a number, unlike NumberOr's fallbacks.
  p.httpRxBuffer = receiveBufferLabel->text().toInt();
  p.httpSendBuffer = sendBufferLabel->text().toInt();
  p.httpRxBufferPos = receiveBufferBar->value();
  p.httpSendBufferPos = sendBufferBar->value();
  p.httpUseProxy = useProxyBox->isChecked();
  p.httpProxyServer = ToStd(proxyServerEdit->text());
  p.httpProxyPort = ToStd(proxyPortEdit->text());
  p.timeOut = timeOutSpin->value();
  p.httpSecure = secureBox->isChecked();
  p.httpCaBundle = ToStd(caBundleEdit->text());
  p.simultaneousDownloads = simultaneousSpin->value();
  p.retries = retriesSpin->value();
}

void ConnectionTab::ApplyJob(const ConfigurationValues& job) {
  // The cookie list is replaced by the job's cookies, not merged with them.
  cookieList->clear();
  timeOutSpin->setValue(job.timeOut);  // clamped to its range
  // A missing referer type counts as Blank. A value outside 0 to 2 leaves all three buttons
  // cleared, which FillRunSettings then treats as Blank.
  const int referer = job.refererType.value_or(0);
  SetRadio(blankRefererButton, referer == 0);
  SetRadio(autoSpoofButton, referer == 1);
  SetRadio(constantRefererButton, referer == 2);
  constantRefererEdit->setText(FromStd(job.referer));
  userAgentBox->setEditText(FromStd(job.userAgent));

  // The positions follow the sizes; a size that is none of the seven takes a fixed one.
  const int receive = BufferPositionOf(job.bufferSizeRx);
  const int send = BufferPositionOf(job.bufferSizeSend);
  // BufferPositionOf gives a negative value for a size with no position. The receive bar then goes
  // to 5 with label 16384, and the send bar to 2 with label 2048. Moving a bar first runs its
  // handler, then the label is set again here.
  receiveBufferBar->setValue(receive >= 0 ? receive : 5);
  receiveBufferLabel->setText(receive >= 0 ? QString::number(job.bufferSizeRx) : QStringLiteral("16384"));
  sendBufferBar->setValue(send >= 0 ? send : 2);
  sendBufferLabel->setText(send >= 0 ? QString::number(job.bufferSizeSend) : QStringLiteral("2048"));

  // The proxy texts set after this do not reach the client here. SyncClient's UseProxyToggled, or
  // the next toggle, copies them.
  useProxyBox->setChecked(job.useProxy);
  proxyServerEdit->setText(FromStd(job.proxyServer));
  proxyPortEdit->setText(FromStd(job.proxyPort));
  secureBox->setChecked(job.secureConnections);
  caBundleEdit->setText(FromStd(job.caBundle));
  // Called explicitly because setChecked emits nothing when the box already had the job's state.
  SecureConnectionsToggled();
  simultaneousSpin->setValue(job.simultaneousDownloads);
  retriesSpin->setValue(job.retries);
  for (const auto& [field, value] : job.cookies) {
    auto* cookie = new QTreeWidgetItem(cookieList);
    cookie->setText(0, FromStd(field));
    cookie->setText(1, FromStd(value));
  }
}

void ConnectionTab::StoreJob(ConfigurationValues& job) const {
  job.timeOut = timeOutSpin->value();
  // With no referer button checked, refererType keeps whatever the job already held.
  if (blankRefererButton->isChecked()) job.refererType = 0;
  if (autoSpoofButton->isChecked()) job.refererType = 1;
  if (constantRefererButton->isChecked()) job.refererType = 2;
  job.referer = ToStd(constantRefererEdit->text());
  job.userAgent = ToStd(userAgentBox->currentText());
  job.bufferSizeRx = receiveBufferLabel->text().toInt();
  job.bufferSizeSend = sendBufferLabel->text().toInt();
  job.useProxy = useProxyBox->isChecked();
  job.proxyServer = ToStd(proxyServerEdit->text());
  job.proxyPort = ToStd(proxyPortEdit->text());
  job.secureConnections = secureBox->isChecked();
  job.caBundle = ToStd(caBundleEdit->text());
  job.simultaneousDownloads = simultaneousSpin->value();
  job.retries = retriesSpin->value();
  // Cookies are appended to whatever job.cookies already holds, in list order.
  for (int i = 0; i < cookieList->topLevelItemCount(); ++i)
    job.cookies.emplace_back(ToStd(cookieList->topLevelItem(i)->text(0)), ToStd(cookieList->topLevelItem(i)->text(1)));
}

void ConnectionTab::Reset() {
  blankRefererButton->setChecked(true);
  // Called directly because setChecked emits nothing when Blank is already checked, and the field
  // must still be locked.
  RefererChosen(blankRefererButton);
  throttleBox->setChecked(false);
  ThrottleToggled();
  cookiesBox->setChecked(false);
  CookiesToggled();
  saveCookiesBox->setChecked(false);
  encryptCookiesBox->setChecked(false);
  redirectsBox->setChecked(false);
  redirectMaxSpin->setValue(5);
  RedirectsToggled();
  http11Button->setChecked(true);
  ProtocolChosen();
  // The labels are set first, then the bars. The Moved calls afterwards rewrite both labels from
  // positions 5 and 3.
  receiveBufferLabel->setText(QStringLiteral("16384"));
  sendBufferLabel->setText(QStringLiteral("4096"));
  receiveBufferBar->setValue(5);
  sendBufferBar->setValue(3);
  SendBufferMoved();
  ReceiveBufferMoved();
  timeOutSpin->setValue(30);
  // Secure connections go off and the bundle is cleared, then the handler disables the bundle
  // controls and tells listeners.
  secureBox->setChecked(false);
  caBundleEdit->clear();
  SecureConnectionsToggled();
  simultaneousSpin->setValue(1);
  retriesSpin->setValue(0);
}

void ConnectionTab::SetBusy(bool busy) {
  setEnabled(!busy);
  // The group gets the same state explicitly, so it comes back enabled with the tab even if it had
  // been disabled on its own.
  refererGroup->setEnabled(!busy);
}

void ConnectionTab::UpdateMenuStates() {
  // Delete All needs at least one cookie. Delete Selected needs at least one selected cookie.
  deleteAllCookiesAction->setEnabled(cookieList->topLevelItemCount() > 0);
  deleteSelectedCookiesAction->setEnabled(!cookieList->selectedItems().isEmpty());
}
