// One window per user session. The first start listens on a local socket in
// the user's runtime folder (only the user may connect); a later start
// (`quarrow quarw://…` from a browser, or a second `quarrow`) hands its
// link to that window, which adds the row and comes to the front, and ends
// without touching the store. A socket left by a crashed window is found
// stale (nobody answers) and replaced.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

class SingleInstance final : public QObject {
  Q_OBJECT

 public:
  explicit SingleInstance(QObject* parent = nullptr);

  // The running window took `link` (empty: it only comes to the front):
  // this process has nothing more to do. False when no window runs.
  static bool HandOver(const QString& link);
  // Listens for later starts; false when another window listens already
  // (or the socket cannot be made: then this window runs on its own).
  bool Listen();

 signals:
  // A later start's link (empty when it had none).
  void linkReceived(const QString& link);

 private:
  void OnConnection();

  QLocalServer* server = nullptr;
};
