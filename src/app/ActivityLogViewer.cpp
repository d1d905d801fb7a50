#include "app/ActivityLogViewer.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHideEvent>
#include <QShowEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A log of a long run can be large: the viewer starts at its last megabyte
// and keeps its last lines, so that memory stays small whatever the file.
constexpr qint64 kShownAtOpen = qint64{1} << 20;
constexpr qint64 kReadAtOnce = qint64{4} << 20;
constexpr int kLinesKept = 20000;
constexpr qsizetype kLongestHeldLine = 64 * 1024;

}  // namespace

ActivityLogViewer::ActivityLogViewer(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ActivityLogViewer"));
  setWindowTitle(QStringLiteral("Activity Log"));
  logView = new QPlainTextEdit(this);
  logView->setObjectName(QStringLiteral("logView"));
  logView->setReadOnly(true);
  logView->setLineWrapMode(QPlainTextEdit::NoWrap);
  logView->setMaximumBlockCount(kLinesKept);
  logView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(logView);
  resize(720, 420);
  poll = new QTimer(this);
  poll->setInterval(500);
  connect(poll, &QTimer::timeout, this, &ActivityLogViewer::ReadMore);
}

void ActivityLogViewer::Follow(const QString& file) {
  path = file;
  setWindowTitle(QStringLiteral("Activity Log - ") + QFileInfo(file).fileName());
  logView->clear();
  unfinishedLine.clear();
  readSoFar = std::max<qint64>(0, QFileInfo(file).size() - kShownAtOpen);
  if (readSoFar > 0) logView->appendPlainText(QStringLiteral("(earlier lines not shown)"));
  skipToLineStart = readSoFar > 0;  // the jump lands mid-line: that line's rest is not shown
  ReadMore();
  poll->start();
}

void ActivityLogViewer::hideEvent(QHideEvent* event) {
  // Closed, it stops; minimised or on another desktop (a hide from the window system), it goes on.
  if (!event->spontaneous()) poll->stop();
  QDialog::hideEvent(event);
}

void ActivityLogViewer::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!path.isEmpty() && !poll->isActive()) {
    ReadMore();
    poll->start();
  }
}

void ActivityLogViewer::ReadMore() {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return;
  // A cleared log starts again from its beginning.
  if (file.size() < readSoFar) {
    logView->clear();
    unfinishedLine.clear();
    readSoFar = 0;
  }
  if (file.size() == readSoFar || !file.seek(readSoFar)) return;
  QByteArray bytes = unfinishedLine + file.read(kReadAtOnce);
  readSoFar = file.pos();
  if (skipToLineStart) {
    const qsizetype lineEnd = bytes.indexOf('\n');
    if (lineEnd < 0) return;
    bytes.remove(0, lineEnd + 1);
    skipToLineStart = false;
  }
  qsizetype lastBreak = bytes.lastIndexOf('\n');
  // A line that never ends is shown in pieces, never held whole.
  if (lastBreak < 0 && bytes.size() > kLongestHeldLine) lastBreak = bytes.size();
  unfinishedLine = bytes.mid(lastBreak + 1);
  if (lastBreak < 0) return;
  bytes.truncate(lastBreak);
  bytes.replace("\r", "");
  logView->appendPlainText(QString::fromUtf8(bytes));
}
