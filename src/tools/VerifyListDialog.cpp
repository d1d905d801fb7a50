#include "tools/VerifyListDialog.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Text.h"
#include "app/Widgets.h"
#include "text/TextBasics.h"
#include "text/UrlFunctions.h"
#include "tools/UrlListReading.h"

using Widgets::Named;

VerifyListDialog::VerifyListDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Form7"));
  setWindowTitle(QStringLiteral("Add list of URLs to verify"));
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
  auto* addButton = Named(new QPushButton(QStringLiteral("Add to Verification List"), this), "Button1");
  auto* openButton = Named(new QPushButton(QStringLiteral("Open..."), this), "Button2");
  buttons->addWidget(closeButton);
  buttons->addStretch(1);
  buttons->addWidget(addButton);
  buttons->addWidget(openButton);
  layout->addLayout(buttons);
  setFixedSize(520, 360);

  connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(addButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(openButton, &QPushButton::clicked, this, &VerifyListDialog::OpenFile);
}

std::optional<QStringList> VerifyListDialog::Ask() {
  if (exec() != QDialog::Accepted) return std::nullopt;
  QStringList urls;
  for (const QString& line : listEdit->toPlainText().split(QLatin1Char('\n'))) {
    const std::string text = ToStd(line);
    // Only lines that, trimmed, begin as an http:// URL; and then only valid ones, as written.
    if (!TextBasics::StartsWithNoCase(TextBasics::Trim(text), "http://")) continue;
    if (UrlFunctions::IsValidAbsoluteUrl(text)) urls << line;
  }
  return urls;
}

void VerifyListDialog::OpenFile() {
  UrlListReading::LoadFileInto(this, listEdit, QStringLiteral("Open List of URLs to verify"),
                               UrlListReading::ReadErrors::Ignored, kLargestFile);
}
