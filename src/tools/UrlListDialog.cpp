/*
 * Builds the layout both URL list dialogs share: a memo with no wrapping that takes all spare
 * height, and a button row with Close on the left and the add and Open... buttons pushed to the
 * right. Only Close is wired here, to reject; a subclass connects addButton and openButton to its
 * own actions.
 */
#include "tools/UrlListDialog.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Widgets.h"

using Widgets::Named;

UrlListDialog::UrlListDialog(const char* name, const char* caption, const char* addCaption, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QString::fromLatin1(name));
  setWindowTitle(QString::fromLatin1(caption));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  listEdit = Named(new QPlainTextEdit(this), "Memo1");
  listEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
  listEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  listEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(listEdit, 1);
  auto* buttons = new QHBoxLayout;
  auto* closeButton = Named(new QPushButton(QStringLiteral("Close"), this), "Button3");
  addButton = Named(new QPushButton(QString::fromLatin1(addCaption), this), "Button1");
  openButton = Named(new QPushButton(QStringLiteral("Open..."), this), "Button2");
  buttons->addWidget(closeButton);
  buttons->addStretch(1);
  buttons->addWidget(addButton);
  buttons->addWidget(openButton);
  layout->addLayout(buttons);
  // The 520 by 360 starting size grows to the layout's size hint wherever that is larger.
  resize(QSize(520, 360).expandedTo(sizeHint()));

  connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Splits on newline only and keeps empty parts, so an empty memo gives one empty line and a
// trailing newline adds an empty last line; readers of these lines must skip them.
QStringList UrlListDialog::Lines() const { return listEdit->toPlainText().split(QLatin1Char('\n')); }
