/*
 * Helpers for building forms. Caption turns a designed caption into a QString, changing "\r\n"
 * pairs to plain newlines. Label wraps such a caption in a QLabel, setting an object name only
 * when one is given. ReportList sets up a QTreeWidget as a flat, read-only table that selects
 * whole rows, and gives it a private delegate that draws cell borders.
 */
#include "app/Widgets.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace Widgets {

namespace {

// Draws the cell borders that report views show with grid lines switched on.
class GridLineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The normal item is painted first and the bottom and right edges are drawn over it, so
  // neighbouring cells together form a grid. save and restore keep the pen change from reaching
  // later painting.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    painter->save();
    painter->setPen(QColor(220, 220, 220));
    painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
    painter->restore();
  }
};

}  // namespace

QString Caption(const char* designed) {
  QString text = QString::fromLatin1(designed);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

QLabel* Label(const char* caption, QWidget* parent, const char* name) {
  auto* label = new QLabel(Caption(caption), parent);
  if (name) label->setObjectName(QString::fromLatin1(name));
  return label;
}

QTreeWidget* ReportList(const char* name, const QStringList& columns, const QList<int>& widths,
                        QWidget* parent) {
  auto* list = Named(new QTreeWidget(parent), name);
  list->setColumnCount(static_cast<int>(columns.size()));
  list->setHeaderLabels(columns);
  // Columns past the end of widths keep their default width.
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
  list->header()->setStretchLastSection(false);
  list->header()->setSectionsMovable(false);
  return list;
}

}  // namespace Widgets
