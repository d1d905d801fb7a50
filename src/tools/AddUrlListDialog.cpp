#include "tools/AddUrlListDialog.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Widgets.h"
#include "tools/UrlListReading.h"

using Widgets::Named;

AddUrlListDialog::AddUrlListDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form4"));
  setWindowTitle(QStringLiteral("Add List of URLS"));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  auto* layout = new QVBoxLayout(this);
  listEdit = Named(new QPlainTextEdit(this), "Memo1");
  listEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
  listEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  listEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(listEdit, 1);
  auto* buttons = new QHBoxLayout;
  auto* closeButton = Named(new QPushButton(QStringLiteral("Close"), this), "Button3");
  auto* addButton = Named(new QPushButton(QStringLiteral("Add to Main List"), this), "Button1");
  auto* openButton = Named(new QPushButton(QStringLiteral("Open..."), this), "Button2");
  buttons->addWidget(closeButton);
  buttons->addStretch(1);
  buttons->addWidget(addButton);
  buttons->addWidget(openButton);
  layout->addLayout(buttons);
  setFixedSize(520, 360);

  connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(addButton, &QPushButton::clicked, this, &AddUrlListDialog::AddToMainList);
  connect(openButton, &QPushButton::clicked, this, &AddUrlListDialog::OpenFile);
}

QStringList AddUrlListDialog::Ask() {
  listEdit->clear();  // every opening starts with an empty list
  accepted.clear();
  exec();
  return accepted;
}

void AddUrlListDialog::OpenFile() {
  UrlListReading::LoadFileInto(this, listEdit, QString(), UrlListReading::ReadErrors::Reported);
}

void AddUrlListDialog::AddToMainList() {
  accepted = UrlListReading::AcceptedUrls(this, listEdit->toPlainText().split(QLatin1Char('\n')));
  accept();  // whatever the outcome
}
