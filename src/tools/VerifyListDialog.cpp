/*
 * Wires the verify dialog's add button to accept, and its Open... button to fill the memo from a
 * file of at most kLargestFile bytes, with read errors left unreported. Ask shows the dialog
 * modally and keeps only lines that start with an allowed scheme and form a valid absolute URL.
 */
#include "tools/VerifyListDialog.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/Text.h"
#include "text/TextBasics.h"
#include "text/UrlFunctions.h"
#include "tools/UrlListReading.h"

VerifyListDialog::VerifyListDialog(QWidget* parent)
    : UrlListDialog("Form7", "Add list of URLs to verify", "Add to Verification List", parent) {
  connect(addButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(openButton, &QPushButton::clicked, this, [this] {
    UrlListReading::LoadFileInto(this, listEdit, QStringLiteral("Open List of URLs to verify"),
                                 UrlListReading::ReadErrors::Ignored, kLargestFile);
  });
}

std::optional<QStringList> VerifyListDialog::Ask(WebUrls::Schemes schemes) {
  // Close and the window's close control give no list at all, not an empty one.
  if (exec() != QDialog::Accepted) return std::nullopt;
  QStringList urls;
  for (const QString& line : Lines()) {
    const std::string text = ToStd(line);
    // Only lines that, trimmed, begin as a URL of the schemes; and then only valid ones, as written.
    if (!WebUrls::HasAcceptedScheme(TextBasics::Trim(text), schemes)) continue;
    if (WebUrls::IsValidAbsoluteUrl(text, schemes)) urls << line;
  }
  return urls;
}
