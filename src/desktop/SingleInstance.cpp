#include "desktop/SingleInstance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace {

constexpr int kWaitMs = 3000;
constexpr qint64 kLongestMessage = 64 * 1024;

// The user's runtime folder (XDG_RUNTIME_DIR, private to the user); empty
// where there is none to trust, and then each start runs on its own.
QString RuntimeFolder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return QDir::isAbsolutePath(folder) ? folder : QString();
}

QString SocketPath() { return QDir(RuntimeFolder()).filePath(QStringLiteral("quarrow.socket")); }

// The other end is this user's: nobody else's window takes a link, and
// nobody else's start gives one.
bool SameUser(const QLocalSocket& socket) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
         peer.uid == ::getuid();
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), server(new QLocalServer(this)) {
  server->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::HandOver(const QString& link) {
  if (RuntimeFolder().isEmpty()) return false;
  const QDeadlineTimer deadline(kWaitMs);  // one limit for the whole exchange
  const auto left = [&deadline] { return static_cast<int>(deadline.remainingTime()); };
  QLocalSocket socket;
  socket.connectToServer(SocketPath());
  if (!socket.waitForConnected(left()) || !SameUser(socket)) return false;
  socket.write(link.toUtf8() + '\n');
  if (!socket.waitForBytesWritten(left())) return false;
  // The window answers once it has taken the link.
  while (!socket.canReadLine())
    if (deadline.hasExpired() || !socket.waitForReadyRead(left())) return false;
  return socket.readLine(16).trimmed() == "ok";
}

bool SingleInstance::Listen() {
  const QString folder = RuntimeFolder();
  if (folder.isEmpty()) return false;
  // One window holds the lock for as long as it runs (a lock left by a
  // crashed one is found stale). Only the holder touches the socket, so no
  // two windows ever listen, and a live window's socket is never replaced.
  lock = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("quarrow.lock")));
  if (!lock->tryLock(0)) {
    lock.reset();
    return false;
  }
  QLocalServer::removeServer(SocketPath());  // left by a crashed window
  return server->listen(SocketPath());
}

void SingleInstance::OnConnection() {
  while (QLocalSocket* socket = server->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!SameUser(*socket)) {
      socket->abort();
      continue;
    }
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kLongestMessage) socket->abort();  // no link is that long
        return;
      }
      const QString link = QString::fromUtf8(socket->readLine(kLongestMessage)).trimmed();
      emit linkReceived(link);
      socket->write("ok\n");
      socket->disconnectFromServer();
    });
  }
}
