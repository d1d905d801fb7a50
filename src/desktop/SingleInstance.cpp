#include "desktop/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

constexpr int kWaitMs = 3000;
constexpr qint64 kLongestMessage = 64 * 1024;

QString SocketPath() {
  // The user's runtime folder (XDG_RUNTIME_DIR, private to the user); Qt
  // falls back to a private folder of its own where the variable is unset.
  return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).filePath(QStringLiteral("quarrow.socket"));
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent), server(new QLocalServer(this)) {
  server->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
}

bool SingleInstance::HandOver(const QString& link) {
  QLocalSocket socket;
  socket.connectToServer(SocketPath());
  if (!socket.waitForConnected(kWaitMs)) return false;  // nobody listens, or a stale socket
  socket.write(link.toUtf8() + '\n');
  if (!socket.waitForBytesWritten(kWaitMs)) return false;
  // The window answers once it has taken the link.
  while (!socket.canReadLine())
    if (!socket.waitForReadyRead(kWaitMs)) return false;
  return socket.readLine().trimmed() == "ok";
}

bool SingleInstance::Listen() {
  const QString path = SocketPath();
  if (server->listen(path)) return true;
  if (server->serverError() != QAbstractSocket::AddressInUseError) return false;
  // In use: by a running window, or left by one that crashed.
  QLocalSocket probe;
  probe.connectToServer(path);
  if (probe.waitForConnected(kWaitMs)) return false;
  QLocalServer::removeServer(path);
  return server->listen(path);
}

void SingleInstance::OnConnection() {
  while (QLocalSocket* socket = server->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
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
