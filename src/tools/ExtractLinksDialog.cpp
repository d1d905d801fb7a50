/*
 * Fetches one web page and lists the links on it that pass the file-type and parameter options, so
 * the user can send them to the main list. Run takes the caller's connection settings and page
 * rules, resets the view and runs the dialog modally; only a close through Add (result kAddLinks)
 * returns the listed URLs. Extract checks the scheme, sends a HEAD request to confirm an HTML
 * content type, then streams the body through a PageReader whose callback filters each address
 * with LinkExtraction::ListedLink. The dialog's own HttpClient reports through ClientEvents into
 * three status panels. The control states are loaded at construction and saved at destruction.
 */
#include "tools/ExtractLinksDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/DesktopLinks.h"
#include "ui/MessageBoxes.h"
#include "ui/Text.h"
#include "ui/Widgets.h"
#include "settings/StoredPreferences.h"
#include "settings/UserStore.h"
#include "text/LinkExtraction.h"
#include "text/TextBasics.h"
#include "tools/UrlListReading.h"

using Widgets::Label;
using Widgets::Named;

namespace {

// This differs from QDialog's Accepted (1) and Rejected (0); Close maps to accept, so only Add
// yields this value.
constexpr int kAddLinks = 2;  // the dialog's result when the links go to the main list

// A 16x16 sign of whether redirects are followed: a bent arrow, green or grey.
QPixmap RedirectPicture(bool on) {
  QPixmap picture(16, 16);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(on ? QColor(0, 140, 0) : QColor(150, 150, 150), 2));
  // Arc angles are in sixteenths of a degree, so 180 * 16 is the upper half circle; the two lines
  // below draw a stem and a barb at its right end.
  painter.drawArc(3, 4, 10, 10, 0, 180 * 16);
  painter.drawLine(13, 9, 13, 13);
  painter.drawLine(13, 13, 10, 11);
  return picture;
}

}  // namespace

// The dialog's own client reports here: status texts, the connection and
// redirects in the status bar; the window stays responsive during a transfer.
class ExtractLinksDialog::ClientEvents final : public HttpObserver {
 public:
  explicit ClientEvents(ExtractLinksDialog& dialog) : Dialog(dialog) {}
  // Panel 0 holds the status text, panel 1 the connection state and panel 2 redirects.
  void OnStatus(const std::string& text) override { Dialog.statusPanels[0]->setText(FromStd(text)); }
  void OnConnected() override { Dialog.statusPanels[1]->setText(QStringLiteral("Connected.....")); }
  void OnDisconnected() override { Dialog.statusPanels[1]->setText(QStringLiteral("Disconnected")); }
  // Processing events during a transfer keeps the window painting and its buttons live while Head
  // or Get runs, so their handlers can run inside Extract.
  void OnWork(std::int64_t) override { QApplication::processEvents(); }
  void OnRedirect(int count, const std::string& location, bool followed) override {
    Dialog.statusPanels[2]->setText(followed ? QStringLiteral("Redirect #%1 to: %2").arg(count).arg(FromStd(location))
                                             : QStringLiteral("Rejected redirect to ") + FromStd(location));
  }
  void Pump() override { QApplication::processEvents(); }

 private:
  ExtractLinksDialog& Dialog;
};

ExtractLinksDialog::ExtractLinksDialog(QWidget* parent)
    : QDialog(parent), events(std::make_unique<ClientEvents>(*this)), client(std::make_unique<HttpClient>(*events)) {
  setObjectName(QStringLiteral("Form6"));
  setWindowTitle(QStringLiteral("Extract Links from Page"));
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  top->addWidget(Label("Web Page:", this), 0, 0);
  pageEdit = Named(new QLineEdit(this), "edtWebPage");
  top->addWidget(pageEdit, 0, 1, 1, 3);
  top->addWidget(Label("File Types:", this), 1, 0);
  // These are the default file types; LoadStoredSettings may replace them.
  typesEdit = Named(new QLineEdit(QStringLiteral(".htm;.php"), this), "edtFileType");
  top->addWidget(typesEdit, 1, 1);
  QLabel* hint = Label("e.g  .zip;.rar", this);
  QFont bold = hint->font();
  bold.setBold(true);
  hint->setFont(bold);
  top->addWidget(hint, 1, 2);
  allFilesBox = Named(new QCheckBox(QStringLiteral("All File Types"), this), "cbAllFiles");
  stripParametersBox = Named(new QCheckBox(QStringLiteral("Strip Parameters"), this), "cbStripParams");
  auto* goButton = Named(new QPushButton(QStringLiteral("Go"), this), "btnStart");
  goButton->setDefault(true);
  top->addWidget(allFilesBox, 2, 1);
  top->addWidget(stripParametersBox, 2, 2);
  // Go spans all three grid rows at the right.
  top->addWidget(goButton, 0, 4, 3, 1);
  top->setColumnStretch(1, 1);
  layout->addLayout(top);

  linkList = Widgets::ReportList("ListView1", {QStringLiteral("Link #"), QStringLiteral("Link URL")}, {70, 415}, this);
  linkList->header()->setSectionsClickable(false);
  auto* menu = Named(new QMenu(linkList), "PopupMenu1");
  deleteSelectedAction = Named(menu->addAction(QStringLiteral("D&elete Selected")), "DeleteSelected1");
  menu->setDefaultAction(deleteSelectedAction);
  deleteAllAction = Named(menu->addAction(QStringLiteral("&Delete All")), "DeleteAll1");
  // Delete and Ctrl+D trigger the same actions as the menu items.
  Widgets::AddListShortcut(linkList, deleteSelectedAction, QKeySequence(Qt::Key_Delete));
  Widgets::AddListShortcut(linkList, deleteAllAction, QKeySequence(Qt::CTRL | Qt::Key_D));
  Widgets::AttachContextMenu(linkList, menu);
  layout->addWidget(linkList, 1);

  auto* bottom = new QHBoxLayout;
  clickableBox = Named(new QCheckBox(QStringLiteral("Make Links Clickable"), this), "CheckBox2");
  redirectsOffImage = Named(new QLabel(this), "Image2");
  redirectsOffImage->setPixmap(RedirectPicture(false));
  redirectsOnImage = Named(new QLabel(this), "Image3");
  redirectsOnImage->setPixmap(RedirectPicture(true));
  redirectsOnImage->setToolTip(
      QStringLiteral("Redirects: The server may redirect you to a diffent page for link extraction"));
  redirectLabel = Named(new QLabel(this), "Label5");
  matchesLabel = Named(Label("0 Matches", this), "Label4");
  auto* addButton = Named(new QPushButton(QStringLiteral("Add Links To Main List"), this), "btnAddtoMain");
  auto* closeButton = Named(new QPushButton(QStringLiteral("Close"), this), "btnClose");
  bottom->addWidget(clickableBox);
  bottom->addWidget(redirectsOffImage);
  bottom->addWidget(redirectsOnImage);
  bottom->addWidget(redirectLabel);
  bottom->addStretch(1);
  bottom->addWidget(matchesLabel);
  bottom->addWidget(addButton);
  bottom->addWidget(closeButton);
  layout->addLayout(bottom);

  auto* statusBar = Named(new QStatusBar(this), "StatusBar1");
  statusBar->setSizeGripEnabled(false);
  // Only the third panel, for redirects, stretches, so long locations have room.
  const int widths[3] = {150, 130, 50};
  for (int i = 0; i < 3; ++i) {
    statusPanels[i] = Named(new QLabel(statusBar), QStringLiteral("StatusPanel%1").arg(i).toLatin1().constData());
    statusPanels[i]->setMinimumWidth(widths[i]);
    statusPanels[i]->setFrameShape(QFrame::StyledPanel);
    statusBar->addWidget(statusPanels[i], i == 2 ? 1 : 0);
  }
  layout->addWidget(statusBar);
  resize(560, 420);

  connect(goButton, &QPushButton::clicked, this, &ExtractLinksDialog::Extract);
  // done(kAddLinks) is used instead of accept so that Run can tell Add from Close.
  connect(addButton, &QPushButton::clicked, this, [this] { done(kAddLinks); });
  connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(clickableBox, &QCheckBox::toggled, this, &ExtractLinksDialog::ClickableToggled);
  connect(linkList, &QTreeWidget::itemClicked, this, &ExtractLinksDialog::LinkClicked);
  // qDeleteAll deletes the items, and a deleted QTreeWidgetItem leaves its tree.
  connect(deleteSelectedAction, &QAction::triggered, this, [this] { qDeleteAll(linkList->selectedItems()); });
  connect(deleteAllAction, &QAction::triggered, linkList, &QTreeWidget::clear);

  // The stored values override the defaults set above, so this has to come after every control
  // exists.
  LoadStoredSettings();
}

// The control states are saved on every destruction, whatever the dialog's outcome.
ExtractLinksDialog::~ExtractLinksDialog() { SaveStoredSettings(); }

QStringList ExtractLinksDialog::Run(const HttpSettings& connection, PageReader::Rules rules) {
  connectionSettings = connection;
  pageRules = rules;
  // Only the dialog's copy changes; the caller's settings keep their throttle.
  connectionSettings.throttleBytesPerSecond = 0;  // the dialog's client is never throttled
  linkList->clear();
  matchesLabel->setText(QStringLiteral("0 Matches"));
  for (QLabel* panel : statusPanels) panel->clear();
  // The indicator shows the caller's redirect setting as passed in.
  ShowRedirectIndicator(connection.handleRedirects);
  if (exec() != kAddLinks) return {};
  QStringList links;
  // Column 1 holds the URL and column 0 the running number; rows the user deleted are not
  // returned.
  for (int row = 0; row < linkList->topLevelItemCount(); ++row) links << linkList->topLevelItem(row)->text(1);
  return links;
}

void ExtractLinksDialog::ShowRedirectIndicator(bool redirectsOn) {
  redirectsOnImage->setVisible(redirectsOn);
  redirectsOffImage->setVisible(!redirectsOn);
  redirectLabel->setText(redirectsOn ? QStringLiteral("Redirects Enabled!") : QStringLiteral("Redirects Disabled"));
  // The label takes the "on" image's tooltip only while redirects are on.
  redirectLabel->setToolTip(redirectsOn ? redirectsOnImage->toolTip() : QString());
}

void ExtractLinksDialog::UpdateMenuStates() {
  // Delete All needs at least one row, and Delete Selected needs a selection.
  deleteAllAction->setEnabled(linkList->topLevelItemCount() > 0);
  deleteSelectedAction->setEnabled(!linkList->selectedItems().isEmpty());
}

void ExtractLinksDialog::ShowFailure(const char* caption, const QString& text) {
  // Disconnecting first means no connection stays open while the modal box waits.
  client->Disconnect();
  MessageBoxes::Show(this, QString::fromLatin1(caption), text, MessageBoxes::Icon::Warning, MessageBoxes::Ok);
}

void ExtractLinksDialog::Extract() {
  // Each run starts with blank panels and an empty list, so a failed run shows nothing from the
  // one before.
  for (QLabel* panel : statusPanels) panel->clear();
  linkList->clear();
  const std::string page = ToStd(pageEdit->text());
  const WebUrls::Schemes schemes = WebUrls::SchemesFor(connectionSettings.secureConnections);
  // Only the scheme is checked here. The message names the allowed schemes through SchemesText,
  // and "\r" separates its lines.
  if (!WebUrls::HasAcceptedScheme(page, schemes)) {
    MessageBoxes::Show(this, QStringLiteral("URL Format Error"),
                       QStringLiteral("That is not a valid absolute HTTP url.\rIt must begin with ") +
                           QString::fromLatin1(WebUrls::SchemesText(schemes)) + UrlListReading::SecureHint(page, schemes),
                       MessageBoxes::Icon::Error, MessageBoxes::Ok);
    return;
  }
  // Each run the client gets the dialog's copy of the settings, with throttling off.
  client->Settings() = connectionSettings;
  const auto connectionError = [this](const char* lastLine) {
    // A secure connection that failed says why (an expired certificate, say).
    const QString reason = client->Response().secureFailure
                               ? QStringLiteral("\r") + FromStd(client->Response().errorText)
                               : QString();
    ShowFailure("Connection Error", QStringLiteral("There was a problem accessing the webpage.\r\rHttp response-code: ") +
                                        QString::number(client->Response().statusCode) + reason +
                                        QStringLiteral("\r") + QString::fromLatin1(lastLine));
  };

  client->ClearResponse();
  client->Request().compressed = true;  // the page may come compressed; it is scanned after decoding
  // The HEAD request comes first, so a resource that is not HTML is refused before its body is
  // fetched.
  if (!client->Head(page)) {
    connectionError("(See Help for response-code explanations.)");
    return;
  }
  const std::string contentType = client->Response().contentType;
  // The type is matched anywhere in the header and in any case, so "text/html; charset=utf-8"
  // passes.
  if (TextBasics::FindNoCase(contentType, "text/html") == std::string::npos) {
    ShowFailure("Invalid File Format", QStringLiteral("That file does not appear to be a Text file.\r\rReturned: content-type=") +
                                           FromStd(contentType));
    return;
  }
  // The page is scanned as it arrives, so that no page takes memory in
  // proportion to its size; the links are listed once it has come whole.
  LinkExtraction::Options options;
  options.allFiles = allFilesBox->isChecked();
  options.types = ToStd(typesEdit->text());
  options.stripParameters = stripParametersBox->isChecked();
  options.schemes = schemes;
  std::vector<std::string> links;
  // ListedLink returns nothing for a rejected address. The reader is declared after links, so it
  // is destroyed first and the callback never outlives the vector.
  PageReader reader(pageRules, PageReader::Kind::Links, page, schemes, [&](std::string&& address) {
    if (auto link = LinkExtraction::ListedLink(std::move(address), options)) links.push_back(std::move(*link));
  });
  PageReaderSink scan(reader);
  client->Request().compressed = true;
  if (!client->Get(page, scan)) {
    connectionError("(See Help for response-code explanations.");  // the missing parenthesis is the program's text
    return;
  }
  statusPanels[0]->setText(QStringLiteral("Parsing html...."));
  // Processing events lets "Parsing html...." paint before the rows are built.
  QApplication::processEvents();
  QList<QTreeWidgetItem*> rows;
  rows.reserve(static_cast<qsizetype>(links.size()));
  // Numbers start at 1, in the order the reader delivered the links.
  for (std::size_t i = 0; i < links.size(); ++i)
    rows << new QTreeWidgetItem(QStringList{QString::number(i + 1), FromStd(links[i])});
  linkList->addTopLevelItems(rows);
  statusPanels[0]->setText(QStringLiteral("Finished parsing"));
  // The count covers the rows just added; later deletions do not change it.
  matchesLabel->setText(QString::number(rows.size()) + QStringLiteral(" Matches"));
}

void ExtractLinksDialog::ClickableToggled() {
  QFont font = linkList->font();
  const bool clickable = clickableBox->isChecked();
  font.setBold(clickable);
  font.setUnderline(clickable);
  linkList->setFont(font);
  linkList->header()->setFont(this->font());  // the look is the links', not the column titles'
  QPalette palette = linkList->palette();
  // Text takes the application's link color when clickable and its normal text color otherwise, so
  // unticking restores the look.
  palette.setColor(QPalette::Text, QApplication::palette().color(clickable ? QPalette::Link : QPalette::Text));
  linkList->setPalette(palette);
  linkList->viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ExtractLinksDialog::LinkClicked() {
  const QList<QTreeWidgetItem*> selected = linkList->selectedItems();
  // Opens only with exactly one row selected and clickable links; the click that selects a row
  // also opens it.
  if (selected.size() != 1 || !clickableBox->isChecked()) return;
  // The busy cursor shows while Open runs and is restored when it returns.
  QApplication::setOverrideCursor(Qt::BusyCursor);
  DesktopLinks::Open(selected.front()->text(1));
  QApplication::restoreOverrideCursor();
}

// Read in a fixed order; the reading ends at the first value that cannot be
// read (a missing flag), and the controls of the rest keep their first state.
void ExtractLinksDialog::LoadStoredSettings() {
  const UserStore::Key key = UserStore::Key::Open(kPreferencesKey);
  const auto all = key.ReadBool("ScanAllFiles");
  // Example: with ScanPage missing, the page, types, clickable and strip controls all keep their
  // constructor states, even if their own values are stored.
  if (!all) return;
  allFilesBox->setChecked(*all);
  const auto page = key.ReadString("ScanPage");
  if (!page) return;
  pageEdit->setText(FromStd(*page));
  const auto types = key.ReadString("ScanTypes");
  if (!types) return;
  typesEdit->setText(FromStd(*types));
  const auto clickable = key.ReadBool("ScanClickable");
  if (!clickable) return;
  clickableBox->setChecked(*clickable);
  const auto strip = key.ReadBool("ScanStripParams");
  if (!strip) return;
  stripParametersBox->setChecked(*strip);
}

void ExtractLinksDialog::SaveStoredSettings() const {
  UserStore::Key key = UserStore::Key::Open(kPreferencesKey);
  // All five values are written every time, in the order they are read, so a later load finds each
  // one.
  key.WriteBool("ScanAllFiles", allFilesBox->isChecked());
  key.WriteString("ScanPage", ToStd(pageEdit->text()));
  key.WriteString("ScanTypes", ToStd(typesEdit->text()));
  key.WriteBool("ScanClickable", clickableBox->isChecked());
  key.WriteBool("ScanStripParams", stripParametersBox->isChecked());
  key.Close();
}
