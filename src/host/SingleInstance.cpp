#include "host/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>

namespace lumadrop {

QString SingleInstance::defaultDirectory() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

SingleInstance::SingleInstance(const QString& directory, QObject* parent)
    : QObject(parent)
    , _lockPath(QDir(directory).filePath(QString::fromLatin1(kName) + QStringLiteral(".lock")))
    , _socketPath(QDir(directory).filePath(QString::fromLatin1(kName) + QStringLiteral(".socket"))) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::acquire() {
    _lock = std::make_unique<QLockFile>(_lockPath);
    // A lock is never stale by age: a dead holder's lock is taken over by its process id instead.
    _lock->setStaleLockTime(0);
    if (!_lock->tryLock(0))
        return false;
    // A killed first instance leaves its socket file behind.
    QLocalServer::removeServer(_socketPath);
    _server = std::make_unique<QLocalServer>();
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(_server.get(), &QLocalServer::newConnection, this, &SingleInstance::_onConnection);
    // Without the socket this is still the only instance; later starts just cannot raise it.
    _server->listen(_socketPath);
    return true;
}

bool SingleInstance::notifyFirst() const {
    QLocalSocket socket;
    socket.connectToServer(_socketPath);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    socket.write(kShowMessage);
    const bool written = socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return written;
}

void SingleInstance::_onConnection() {
    while (QLocalSocket* socket = _server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->canReadLine() && socket->readLine() == kShowMessage)
                Q_EMIT showRequested();
        });
    }
}

} // namespace lumadrop
