/*
 * Lets one process hold a lock file and listen on a local socket beside it, through which later
 * starts wake it. Call Claim() first; if it returns false, WakeFirst() reaches the holder.
 */
#include "ui/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace vantrel::ui {
namespace {
constexpr int kWaitMs = 2000;
const QByteArray kWake = "wake\n";
}  // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent),
      lockPath_(QDir(folder).filePath(QStringLiteral("vantrel.lock"))),
      socketPath_(QDir(folder).filePath(QStringLiteral("vantrel.socket"))) {}

// Defined here because QLockFile is only declared in the header, and unique_ptr needs the whole
// type to delete it.
SingleInstance::~SingleInstance() = default;

bool SingleInstance::Claim() {
  QDir().mkpath(QFileInfo(lockPath_).absolutePath());
  lock_ = std::make_unique<QLockFile>(lockPath_);
  lock_->setStaleLockTime(0);  // only a dead holder's lock is stale, however old
  // Does not wait. The socket may be removed only after this succeeds, or a later start would cut
  // off a live holder.
  if (!lock_->tryLock(0)) return false;
  // The lock is ours: a socket file left behind by a dead holder goes.
  QLocalServer::removeServer(socketPath_);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
      connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
        if (peer->readAll().startsWith(kWake.trimmed())) emit wakeRequested();
        peer->disconnectFromServer();
      });
      connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    }
  });
  // The lock alone decides who is first, so a failed listen still returns true.
  if (!server_->listen(socketPath_)) qWarning("vantrel: cannot listen on %s", qPrintable(socketPath_));
  return true;
}

bool SingleInstance::WakeFirst() {
  QLocalSocket socket;
  socket.connectToServer(socketPath_);
  if (!socket.waitForConnected(kWaitMs)) return false;
  socket.write(kWake);
  return socket.waitForBytesWritten(kWaitMs);
}

}  // namespace vantrel::ui
