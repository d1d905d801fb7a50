// One window per user session. The first start listens on a local socket in
// the user's runtime folder (only the user may connect); a later start
// (`quarrow quarw://…` from a browser, or a second `quarrow`) hands its
// link to that window, which adds the row and comes to the front, and ends
// without touching the store. The window holds a lock file beside the
// socket for as long as it runs; a lock and socket left by a crashed window
// are found stale and replaced. Both ends check that the other is the same
// user; without a runtime folder each start runs on its own.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

class SingleInstance final : public QObject {
  Q_OBJECT

 public:
  explicit SingleInstance(QObject* parent = nullptr);
  ~SingleInstance() override;

  // The running window took `link` (empty: it only comes to the front):
  // this process has nothing more to do. False when no window runs.
  static bool HandOver(const QString& link);
  // Takes the lock and listens for later starts; false when another window
  // holds the lock (it runs, or is starting), or nothing could be made.
  bool Listen();

 signals:
  // A later start's link (empty when it had none).
  void linkReceived(const QString& link);

 private:
  void OnConnection();

  QLocalServer* server = nullptr;
  std::unique_ptr<QLockFile> lock;  // held while this window is the one
};
