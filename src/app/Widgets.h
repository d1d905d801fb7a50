// Small helpers for building the designed forms: named controls, captions
// with line breaks, and list views that draw grid lines.
#pragma once

#include <QString>

class QAbstractItemView;
class QLabel;
class QObject;
class QTreeWidget;
class QWidget;

namespace Widgets {

// Sets the object name (tests and code find controls by it) and returns the object.
template <typename T>
T* Named(T* object, const char* name) {
  object->setObjectName(QString::fromLatin1(name));
  return object;
}

// A caption as designed; "\r\n" inside it breaks the line.
QString Caption(const char* designed);

QLabel* Label(const char* caption, QWidget* parent = nullptr, const char* name = nullptr);

// A report-style list: full-row selection, no root decoration, grid lines,
// no in-place editing, no sorting.
QTreeWidget* ReportList(const char* name, const QStringList& columns, const QList<int>& widths,
                        QWidget* parent = nullptr);

}  // namespace Widgets
