// Small helpers for building the windows: named controls, captions
// with line breaks, and list views that draw grid lines.
#pragma once

#include <QString>

class QAbstractItemView;
class QAction;
class QGroupBox;
class QKeySequence;
class QLabel;
class QMenu;
class QObject;
class QSlider;
class QSpinBox;
class QTreeWidget;
class QWidget;

namespace Widgets {

// Sets the object name (tests and code find controls by it) and returns the object.
template <typename T>
T* Named(T* object, const char* name) {
  object->setObjectName(QString::fromLatin1(name));
  return object;
}

// A caption; "\r\n" inside it breaks the line.
QString Caption(const char* text);

QLabel* Label(const char* caption, QWidget* parent = nullptr, const char* name = nullptr);

// A report-style list: full-row selection, no root decoration, grid lines,
// no in-place editing, no sorting.
QTreeWidget* ReportList(const char* name, const QStringList& columns, const QList<int>& widths,
                        QWidget* parent = nullptr);

// A spin box with its range and first value.
QSpinBox* SpinEdit(QWidget* parent, const char* name, int minimum, int maximum, int value);

// A buffer-size track bar: positions 0 to 6, one tick each.
QSlider* TrackBar(QWidget* parent, const char* name, int position);

// A titled group; `name` may be null for a group nothing refers to.
QGroupBox* Group(const char* title, QWidget* parent, const char* name = nullptr);

// A plain frame that holds a row of related controls.
QWidget* Panel(QWidget* parent, const char* name);

// A grey, word-wrapped explanation beside a control.
QLabel* Note(const char* text, QWidget* parent);

// Gives a list's own command a key that acts while the list has the focus.
void AddListShortcut(QWidget* list, QAction* action, const QKeySequence& key);

// Opens the list's context menu where the list reports the request (in its
// viewport's coordinates).
void AttachContextMenu(QAbstractItemView* list, QMenu* menu);

}  // namespace Widgets
