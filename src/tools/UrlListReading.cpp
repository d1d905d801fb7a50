/*
 * Turns lines into URLs for the main list. Each line is classified against the allowed schemes,
 * and valid lines are kept as written. An invalid line raises a Yes/No/Cancel warning that can end
 * the batch or silence later warnings. LoadFileInto fills a memo from a file picked through
 * FileDialogs and checks the file's size before reading it.
 */
#include "tools/UrlListReading.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <cstring>

#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"
#include "ui/Text.h"
#include "settings/SafeFiles.h"
#include "settings/TextLines.h"
#include "text/UrlLists.h"

namespace UrlListReading {

QString SecureHint(const std::string& refused, WebUrls::Schemes schemes) {
  // The hint is added only when the schemes are HttpOnly and the refused text is a secure URL.
  if (schemes != WebUrls::Schemes::HttpOnly || !WebUrls::IsSecureUrl(refused)) return QString();
  return QStringLiteral("\r\r") + QString::fromLatin1(WebUrls::kSecureConnectionsHint);
}

QStringList AcceptedUrls(QWidget* parent, const QStringList& lines, WebUrls::Schemes schemes) {
  QStringList urls;
  // Cancel clears this; later invalid lines are then dropped without a message and the loop goes
  // on.
  bool warnings = true;
  for (const QString& line : lines) {
    const std::string text = ToStd(line);
    const UrlLists::LineKind kind = UrlLists::Classify(text, schemes);
    if (kind == UrlLists::LineKind::Valid) urls << line;
    // Valid lines were already taken above. Skipped lines, and invalid lines once warnings are
    // off, need no message.
    if (kind == UrlLists::LineKind::Skipped || kind == UrlLists::LineKind::Valid || !warnings) continue;
    const QString tooLong = kind == UrlLists::LineKind::TooLong
                                ? QStringLiteral(" (longer than %1 bytes)").arg(UrlLists::kLongestLine)
                                : QString();
    const int answer = MessageBoxes::Show(
        parent, QStringLiteral("Invalid Absolute URL"),
        QStringLiteral("The URL\r") + FromStd(UrlLists::Shortened(text)) +
            QStringLiteral("\ris invalid as an absolute url") + tooLong +
            QStringLiteral(".\r\rDo you wish to continue adding URLs to the main "
                           "list.\r(Click cancel to continue and stop showing this error)") +
            SecureHint(text, schemes),
        MessageBoxes::Icon::Warning, MessageBoxes::Yes | MessageBoxes::No | MessageBoxes::Cancel);
    // No ends the batch at once, keeping only the URLs accepted before this line; Yes moves on.
    if (answer == MessageBoxes::No) break;
    if (answer == MessageBoxes::Cancel) warnings = false;
  }
  return urls;
}

bool LoadFileInto(QWidget* parent, QPlainTextEdit* memo, const QString& title, ReadErrors errors,
                  std::int64_t largestFile) {
  FileDialogs::Request request;
  request.title = title;
  const QString chosen = FileDialogs::Choose(parent, request);
  if (chosen.isEmpty()) return false;
  const QFileInfo info(chosen);
  // A negative limit, the default, turns the check off. A file that no longer exists is left to
  // the read below.
  if (largestFile >= 0 && info.exists() && info.size() > largestFile) {
    MessageBoxes::Show(parent, QStringLiteral("File Size Error"),
                       QStringLiteral("That file is too large. Max file size is 4 MB."), MessageBoxes::Icon::Error,
                       MessageBoxes::Ok);
    return false;
  }
  int error = 0;
  const auto text = SafeFiles::ReadWholeFile(ToStd(chosen), &error);
  if (!text) {
    if (errors == ReadErrors::Ignored) return false;
    MessageBoxes::Show(parent, QStringLiteral("Open"),
                       QStringLiteral("Cannot open file \"") + chosen + QStringLiteral("\". ") +
                           QString::fromLocal8Bit(std::strerror(error)),
                       MessageBoxes::Icon::Error, MessageBoxes::Ok);
    return false;
  }
  QStringList lines;
  for (const std::string& line : TextLines::Split(*text)) lines << FromStd(line);
  // The memo's old text is replaced only after a successful read.
  memo->setPlainText(lines.join(QLatin1Char('\n')));
  return true;
}

}  // namespace UrlListReading
