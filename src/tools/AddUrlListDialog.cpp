/*
 * Specializes UrlListDialog for appending URLs to the main list. Ask resets the list, runs the
 * dialog modally and returns whatever AddToMainList stored. The Open button loads a file into the
 * edit and reports read errors. Add filters the lines through AcceptedUrls for the schemes Ask was
 * given.
 */
#include "tools/AddUrlListDialog.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "tools/UrlListReading.h"

AddUrlListDialog::AddUrlListDialog(QWidget* parent)
    : UrlListDialog("Form4", "Add List of URLS", "Add to Main List", parent) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  connect(addButton, &QPushButton::clicked, this, &AddUrlListDialog::AddToMainList);
  connect(openButton, &QPushButton::clicked, this, [this] {
    UrlListReading::LoadFileInto(this, listEdit, QString(), UrlListReading::ReadErrors::Reported);
  });
}

QStringList AddUrlListDialog::Ask(WebUrls::Schemes accepting) {
  schemes = accepting;
  listEdit->clear();  // every opening starts with an empty list
  // Clearing this means a close without Add returns an empty list.
  accepted.clear();
  exec();
  return accepted;
}

void AddUrlListDialog::AddToMainList() {
  accepted = UrlListReading::AcceptedUrls(this, Lines(), schemes);
  accept();  // whatever the outcome
}
