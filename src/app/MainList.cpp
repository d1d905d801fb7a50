/*
 * Stores each row of the main list as a top-level item of the tree widget: column 0 holds the
 * caption and, under a private data role, the mark whose icon the row shows; column 1 holds the
 * Items text. Lookups go by position; a position with no item reads as empty text or the plain
 * mark, and setters ignore it.
 */
#include "app/MainList.h"

#include <QTreeWidget>
#include <algorithm>

#include "ui/Icons.h"

namespace {
// One past Qt::UserRole, so the mark is kept beside the item's text and icon rather than in them.
constexpr int kMarkRole = Qt::UserRole + 1;
}

void SetRowMark(QTreeWidgetItem* item, int mark) {
  item->setData(0, kMarkRole, mark);
  item->setIcon(0, Icons::RowMark(mark));
}

// An item never given a mark reads 0, the plain mark.
int RowMarkOf(const QTreeWidgetItem* item) { return item->data(0, kMarkRole).toInt(); }

MainList::MainList(QTreeWidget* view) : View(view) {}

int MainList::Count() const { return View->topLevelItemCount(); }

void MainList::Append(const QString& caption) {
  auto* item = new QTreeWidgetItem(View);
  item->setText(0, caption);
  SetRowMark(item, Plain);
}

QTreeWidgetItem* MainList::Row(int row) const { return View->topLevelItem(row); }

QString MainList::Caption(int row) const {
  const auto* item = Row(row);
  return item ? item->text(0) : QString();
}

void MainList::SetCaption(int row, const QString& caption) {
  auto* item = Row(row);
  if (!item || item->text(0) == caption) return;
  // A new URL: what the row showed of the old one (its count, its mark) no longer holds.
  item->setText(0, caption);
  item->setText(1, QString());
  SetImage(row, 0);
}

QString MainList::Items(int row) const {
  const auto* item = Row(row);
  return item ? item->text(1) : QString();
}

void MainList::SetItems(int row, const QString& value) {
  if (auto* item = Row(row)) item->setText(1, value);
}

int MainList::Image(int row) const {
  const auto* item = Row(row);
  return item ? RowMarkOf(item) : Plain;
}

void MainList::SetImage(int row, int mark) {
  if (auto* item = Row(row)) SetRowMark(item, mark);
}

void MainList::Delete(int row) { delete Row(row); }

void MainList::Clear() { View->clear(); }

std::vector<int> MainList::SelectedRows() const {
  std::vector<int> rows;
  for (auto* item : View->selectedItems()) rows.push_back(View->indexOfTopLevelItem(item));
  // selectedItems comes in selection order; sorting gives the positions from lowest to highest.
  std::sort(rows.begin(), rows.end());
  return rows;
}

void MainList::DeleteSelected() { qDeleteAll(View->selectedItems()); }
