/*
 * Builds the tab that holds the "Verify Links" list and the URL encode/decode memo. Its buttons
 * and context menu only raise signals, and the owner carries out each one. The owner adds rows
 * with AppendVerifyRows, clears them with ResetVerifyRows, writes each result with SetVerifyResult
 * and switches Start and Stop with SetVerifying. Each row carries a mark: Plain, Verified or
 * Failed. VerifiedUrls collects the rows marked Verified for "To Main". Encode and Decode rewrite
 * only the memo lines that pass WebUrls::IsWebUrl for the tab's schemes.
 */
#include "app/MiscTab.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/MainList.h"
#include "ui/Text.h"
#include "ui/Widgets.h"
#include "text/UrlFunctions.h"

using Widgets::Named;

MiscTab::MiscTab(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TabSheet5"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(6);

  auto* verify = Widgets::Group("Verify Links", this, "GroupBox5");
  auto* verifyLayout = new QHBoxLayout(verify);
  verifyLayout->setContentsMargins(6, 2, 6, 6);
  // Column 0 holds the URL and column 1 the HTTP status; the row methods below read and write
  // items by these indexes.
  verifyList = Widgets::ReportList("ListView3", {QStringLiteral("URL"), QStringLiteral("HTTP Status")}, {400, 100},
                                   verify);
  auto* menu = Named(new QMenu(verifyList), "mnuVerifyList");
  deleteSelectedAction = Named(menu->addAction(QStringLiteral("D&elete Selected")), "DeleteSelected4");
  menu->setDefaultAction(deleteSelectedAction);
  deleteAllAction = Named(menu->addAction(QStringLiteral("&Delete All")), "DeleteAll3");
  // Delete and Ctrl+D trigger the same actions as the context menu, so UpdateMenuStates also
  // governs the keys.
  Widgets::AddListShortcut(verifyList, deleteSelectedAction, QKeySequence(Qt::Key_Delete));
  Widgets::AddListShortcut(verifyList, deleteAllAction, QKeySequence(Qt::CTRL | Qt::Key_D));
  Widgets::AttachContextMenu(verifyList, menu);
  verifyLayout->addWidget(verifyList, 1);
  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(3);
  startButton = Named(new QPushButton(QStringLiteral("Start"), verify), "btnStartVerifyLinks");
  stopButton = Named(new QPushButton(QStringLiteral("Stop"), verify), "btnStopVerifyLinks");
  // Stop stays disabled until SetVerifying(true) turns it on.
  stopButton->setEnabled(false);
  listButton = Named(new QPushButton(QStringLiteral("List..."), verify), "btnAddVerifyList");
  fromMainButton = Named(new QPushButton(QStringLiteral("From Main"), verify), "btnFromMain");
  fromMainButton->setToolTip(QStringLiteral("Import links from the Main download list"));
  toMainButton = Named(new QPushButton(QStringLiteral("To Main"), verify), "btnToMain");
  toMainButton->setToolTip(QStringLiteral("Add only verified URLs to the Main download list"));
  for (QPushButton* button : {startButton, stopButton, listButton, fromMainButton, toMainButton})
    buttons->addWidget(button);
  buttons->addStretch(1);
  verifyLayout->addLayout(buttons);
  layout->addWidget(verify, 3);

  codecGroup = Widgets::Group("URL Encode/Decode", this, "GroupBox1");
  auto* codec = new QHBoxLayout(codecGroup);
  codec->setContentsMargins(6, 2, 6, 6);
  codecMemo = Named(new QPlainTextEdit(codecGroup), "Memo1");
  codecMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  codecMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  codecMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  codec->addWidget(codecMemo, 1);
  auto* codecButtons = new QVBoxLayout;
  codecButtons->setSpacing(3);
  encodeButton = Named(new QPushButton(QStringLiteral("Encode"), codecGroup), "Button8");
  decodeButton = Named(new QPushButton(QStringLiteral("Decode"), codecGroup), "Button9");
  codecButtons->addWidget(encodeButton);
  codecButtons->addWidget(decodeButton);
  codecButtons->addStretch(1);
  codec->addLayout(codecButtons);
  layout->addWidget(codecGroup, 2);

  // Deleting a QTreeWidgetItem also removes it from its tree, so this removes every selected row.
  connect(deleteSelectedAction, &QAction::triggered, this, [this] { qDeleteAll(verifyList->selectedItems()); });
  connect(deleteAllAction, &QAction::triggered, verifyList, &QTreeWidget::clear);
  connect(startButton, &QPushButton::clicked, this, &MiscTab::verifyRequested);
  connect(stopButton, &QPushButton::clicked, this, &MiscTab::stopRequested);
  connect(listButton, &QPushButton::clicked, this, &MiscTab::listRequested);
  connect(fromMainButton, &QPushButton::clicked, this, &MiscTab::fromMainRequested);
  // The list is taken at click time, so only rows already marked Verified are sent.
  connect(toMainButton, &QPushButton::clicked, this, [this] { emit toMainRequested(VerifiedUrls()); });
  connect(encodeButton, &QPushButton::clicked, this, &MiscTab::EncodeLines);
  connect(decodeButton, &QPushButton::clicked, this, &MiscTab::DecodeLines);
}

int MiscTab::VerifyRowCount() const { return verifyList->topLevelItemCount(); }

QString MiscTab::VerifyRowUrl(int row) const {
  const QTreeWidgetItem* item = verifyList->topLevelItem(row);
  // A row out of range gives a null item and so an empty URL.
  return item ? item->text(0) : QString();
}

void MiscTab::AppendVerifyRows(const QStringList& urls) {
  // One batch of items: a list of ten thousand rows is added in one step.
  QList<QTreeWidgetItem*> items;
  items.reserve(urls.size());
  for (const QString& url : urls) {
    auto* item = new QTreeWidgetItem(QStringList{url});
    // A new row starts Plain, so VerifiedUrls skips it until SetVerifyResult marks it.
    SetRowMark(item, MainList::Plain);
    items << item;
  }
  verifyList->addTopLevelItems(items);
}

void MiscTab::ResetVerifyRows() {
  // URLs stay; only the status text and the mark go back to the state of a new row.
  for (int row = 0; row < verifyList->topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = verifyList->topLevelItem(row);
    item->setText(1, QString());
    SetRowMark(item, MainList::Plain);
  }
}

void MiscTab::SetVerifyResult(int row, const QString& status, bool verified) {
  // A row index out of range is ignored.
  if (QTreeWidgetItem* item = verifyList->topLevelItem(row)) {
    item->setText(1, status);
    SetRowMark(item, verified ? MainList::Verified : MainList::Failed);
  }
}

void MiscTab::ScrollVerifyList(int pixels) {
  QScrollBar* bar = verifyList->verticalScrollBar();
  // The list scrolls by rows; a pixel distance becomes the rows it covers.
  const int rowHeight = std::max(1, verifyList->sizeHintForRow(0));
  bar->setValue(bar->value() + pixels / rowHeight);
}

QStringList MiscTab::VerifiedUrls() const {
  QStringList urls;
  for (int row = 0; row < verifyList->topLevelItemCount(); ++row)
    if (RowMarkOf(verifyList->topLevelItem(row)) == MainList::Verified) urls << verifyList->topLevelItem(row)->text(0);
  return urls;
}

void MiscTab::SetVerifying(bool verifying) {
  // Start and Stop are always opposite here. SetBusy also writes Start's state, so whichever of
  // the two is called last decides it.
  stopButton->setEnabled(verifying);
  startButton->setEnabled(!verifying);
}

void MiscTab::EncodeLines() { RewriteUrlLines(UrlFunctions::EncodeUrl); }

void MiscTab::DecodeLines() {
  // The decoded string is always wrapped in an optional, so every URL line is replaced by its
  // decoded form.
  RewriteUrlLines([](const std::string& line) { return std::optional<std::string>(UrlFunctions::DecodeUrl(line)); });
}

void MiscTab::RewriteUrlLines(const std::function<std::optional<std::string>(const std::string&)>& rewrite) {
  // Splitting on '\n' keeps empty lines, and the join rebuilds the same line layout around the
  // rewritten lines.
  QStringList lines = codecMemo->toPlainText().split(QLatin1Char('\n'));
  for (QString& line : lines) {
    const std::string text = ToStd(line);
    // Lines that are not web URLs under the current schemes are kept as they are.
    if (!WebUrls::IsWebUrl(text, schemes)) continue;
    if (const std::optional<std::string> rewritten = rewrite(text)) line = FromStd(*rewritten);
  }
  codecMemo->setPlainText(lines.join(QLatin1Char('\n')));
}

void MiscTab::SetBusy(bool busy) {
  // Stop is left alone, so a running verification can still be stopped while the window is busy.
  codecGroup->setEnabled(!busy);
  startButton->setEnabled(!busy);
}

void MiscTab::UpdateMenuStates() {
  // The items are enabled only when they have something to act on: a selection, or at least one
  // row.
  deleteSelectedAction->setEnabled(!verifyList->selectedItems().isEmpty());
  deleteAllAction->setEnabled(verifyList->topLevelItemCount() > 0);
}
