// The rows of the main download list: a caption (the URL), an "Items" result
// and a mark (0 plain, 1 verified, 2 failed). Everything that adds, reads or
// writes rows goes through this class, by position.
#pragma once

#include <QString>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

class MainList {
 public:
  enum Mark { Plain = 0, Verified = 1, Failed = 2 };

  explicit MainList(QTreeWidget* view);

  int Count() const;
  // Appends one row with the caption, no "Items" value and the plain mark.
  void Append(const QString& caption);
  QString Caption(int row) const;
  void SetCaption(int row, const QString& caption);
  QString Items(int row) const;
  void SetItems(int row, const QString& value);
  int Image(int row) const;
  void SetImage(int row, int mark);
  void Delete(int row);
  void Clear();

  std::vector<int> SelectedRows() const;
  void DeleteSelected();

 private:
  QTreeWidgetItem* Row(int row) const;
  QTreeWidget* View;
};

// Shared by the lists that show row marks: sets the item's mark and keeps
// the index readable for code that asks for it.
void SetRowMark(QTreeWidgetItem* item, int mark);
int RowMarkOf(const QTreeWidgetItem* item);
