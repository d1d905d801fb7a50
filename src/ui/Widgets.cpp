/*
 * Builds the controls the windows are made of, setting their object names, ranges and behaviour in
 * one place. ReportList ties two private helpers to the list it creates. GridLineDelegate draws
 * cell borders after the normal painting. FirstColumnFollows watches the list's viewport and
 * resizes column 0 on each resize. Both helpers are parented to the list, so they are destroyed
 * with it. The other functions set word wrap, shortcut scope and context-menu wiring on widgets
 * that the caller passes in.
 */
#include "ui/Widgets.h"

#include <QEvent>
#include <algorithm>

#include <QAction>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace Widgets {

namespace {

// Draws the cell borders that report views show with grid lines switched on.
class GridLineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // Base painting runs first, so the lines are drawn over the cell's background, selection and
    // text.
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Midlight));  // light on a light palette, dark on a dark one
    // Only the bottom and right edges are drawn: the cell above and the cell to the left supply
    // the other two.
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
  }
};

}  // namespace

QString Caption(const char* text) {
  // fromLatin1 maps each byte to one character. Only "\r\n" pairs are turned into breaks; a lone
  // "\r" stays as it is.
  QString caption = QString::fromLatin1(text);
  caption.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return caption;
}

QLabel* Label(const char* caption, QWidget* parent, const char* name) {
  auto* label = new QLabel(Caption(caption), parent);
  // A null name leaves the label without an object name.
  if (name) label->setObjectName(QString::fromLatin1(name));
  return label;
}

namespace {

// The first column follows the list's width: it takes the room the other
// columns leave, and never less than its own width.
class FirstColumnFollows final : public QObject {
 public:
  // Parented to the list, but installed on the list's viewport, because the viewport width is the
  // room the columns share.
  FirstColumnFollows(QTreeWidget* list, int width) : QObject(list), List(list), Width(width) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      int others = 0;
      // Column 0 gets whatever the other columns leave. With a 500-pixel viewport, others of 120
      // and 80, and Width 150, column 0 becomes 300. With a 300-pixel viewport the leftover is
      // 100, so max keeps it at 150.
      for (int column = 1; column < List->columnCount(); ++column) others += List->columnWidth(column);
      List->setColumnWidth(0, std::max(Width, List->viewport()->width() - others));
    }
    // The base filter does not consume the event, so the viewport still handles its own resize.
    return QObject::eventFilter(watched, event);
  }

 private:
  QTreeWidget* List;
  int Width;
};

}  // namespace

QTreeWidget* ReportList(const char* name, const QStringList& columns, const QList<int>& widths,
                        QWidget* parent) {
  auto* list = Named(new QTreeWidget(parent), name);
  list->setColumnCount(static_cast<int>(columns.size()));
  list->setHeaderLabels(columns);
  // widths[i] sets column i; any column beyond the list keeps its default width.
  for (int i = 0; i < widths.size(); ++i) list->setColumnWidth(i, widths[i]);
  list->setRootIsDecorated(false);
  list->setItemsExpandable(false);
  list->setUniformRowHeights(true);
  list->setSortingEnabled(false);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setAllColumnsShowFocus(true);
  list->setItemDelegate(new GridLineDelegate(list));
  // With the last section not stretching, FirstColumnFollows decides where spare room goes, and it
  // gives it to column 0.
  list->header()->setStretchLastSection(false);
  list->header()->setSectionsMovable(false);
  // The follower is installed only when widths are given, and the first width is the least that
  // column 0 may shrink to.
  if (!widths.isEmpty()) list->viewport()->installEventFilter(new FirstColumnFollows(list, widths.front()));
  return list;
}

QSpinBox* SpinEdit(QWidget* parent, const char* name, int minimum, int maximum, int value) {
  auto* spin = Named(new QSpinBox(parent), name);
  spin->setRange(minimum, maximum);
  spin->setValue(value);
  return spin;
}

QSlider* TrackBar(QWidget* parent, const char* name, int position) {
  auto* bar = Named(new QSlider(Qt::Horizontal, parent), name);
  // Seven positions with a page step of 1, so PageUp and PageDown move one tick, like the arrow
  // keys.
  bar->setRange(0, 6);
  bar->setPageStep(1);
  bar->setTickPosition(QSlider::TicksBelow);
  bar->setTickInterval(1);
  bar->setValue(position);
  bar->setMinimumWidth(96);
  return bar;
}

QGroupBox* Group(const char* title, QWidget* parent, const char* name) {
  auto* group = new QGroupBox(QString::fromLatin1(title), parent);
  if (name) group->setObjectName(QString::fromLatin1(name));
  return group;
}

QWidget* Panel(QWidget* parent, const char* name) { return Named(new QFrame(parent), name); }

QLabel* Note(const char* text, QWidget* parent) {
  QLabel* note = Label(text, parent);
  note->setWordWrap(true);
  note->setForegroundRole(QPalette::PlaceholderText);  // a quieter text that any palette can read
  return note;
}

void AddListShortcut(QWidget* list, QAction* action, const QKeySequence& key) {
  action->setShortcut(key);
  // WidgetWithChildrenShortcut makes the key act only while the focus is in the list or one of its
  // children, so two lists can give the same key different commands.
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  list->addAction(action);
}

void AttachContextMenu(QAbstractItemView* list, QMenu* menu) {
  // CustomContextMenu makes the list emit customContextMenuRequested in place of its default menu
  // handling.
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(list, &QWidget::customContextMenuRequested, menu,
                   [list, menu](const QPoint& at) { menu->popup(list->viewport()->mapToGlobal(at)); });
}

}  // namespace Widgets
