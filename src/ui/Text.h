// The window's texts are QStrings, the core's are byte strings in UTF-8.
#pragma once

#include <QString>
#include <string>

inline QString FromStd(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToStd(const QString& text) { return text.toUtf8().toStdString(); }
