// The Misc tab: the link verifier's list and buttons, and the URL
// encode/decode memo.
#pragma once

#include <QWidget>

class QAction;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

class MiscTab final : public QWidget {
  Q_OBJECT

 public:
  explicit MiscTab(QWidget* parent = nullptr);

  // A run locks the codec and the verifier's Start; the page stays usable.
  void SetBusy(bool busy);
  void UpdateMenuStates();

 private:
  QTreeWidget* verifyList = nullptr;
  QAction* deleteSelectedAction = nullptr;
  QAction* deleteAllAction = nullptr;
  QPushButton* startButton = nullptr;
  QPushButton* stopButton = nullptr;
  QPushButton* listButton = nullptr;
  QPushButton* fromMainButton = nullptr;
  QPushButton* toMainButton = nullptr;
  QGroupBox* codecGroup = nullptr;
  QPlainTextEdit* codecMemo = nullptr;
  QPushButton* encodeButton = nullptr;
  QPushButton* decodeButton = nullptr;
};
