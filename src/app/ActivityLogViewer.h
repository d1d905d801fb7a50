// "Activity Log": the session's log file in a read-only window that follows
// it while a run writes it. Modeless, so the run and the window go on.
#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QTimer;

class ActivityLogViewer final : public QDialog {
  Q_OBJECT

 public:
  explicit ActivityLogViewer(QWidget* parent = nullptr);

  // Shows the file's last lines and follows what is added to it while shown.
  void Follow(const QString& path);

 protected:
  void hideEvent(QHideEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ReadMore();

  QPlainTextEdit* logView = nullptr;
  QTimer* poll = nullptr;
  QString path;
  qint64 readSoFar = 0;
  QByteArray unfinishedLine;  // the last line, until its line end comes
  bool skipToLineStart = false;
};
