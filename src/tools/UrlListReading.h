// Reading a list of URLs into the window: the lines of a text, and the
// accepted URLs of those lines with a warning for each invalid one that
// the user may silence for the rest of the batch.
#pragma once

#include <QStringList>
#include <cstdint>

#include "text/WebUrls.h"

class QPlainTextEdit;
class QWidget;

namespace UrlListReading {

// The URLs to add, in order: comment and empty lines skipped, valid lines
// as written; an invalid line asks whether to go on (Yes), stop (No) or go
// on without further warnings (Cancel). An https line that the schemes do
// not allow says where secure connections are turned on.
QStringList AcceptedUrls(QWidget* parent, const QStringList& lines, WebUrls::Schemes schemes);

// The line a refusal of `refused` ends with: where secure connections are
// turned on, for an https URL the schemes do not allow; empty otherwise.
QString SecureHint(const std::string& refused, WebUrls::Schemes schemes);

// What to do with a file that cannot be read: say so, or leave it unsaid.
enum class ReadErrors { Reported, Ignored };

// The memo's lines replaced by a chosen file's lines; false (the memo as it
// was) when the user cancelled, the file is larger than `largestFile` bytes
// (said in a message) or could not be read.
bool LoadFileInto(QWidget* parent, QPlainTextEdit* memo, const QString& title, ReadErrors errors,
                  std::int64_t largestFile = -1);

}  // namespace UrlListReading
