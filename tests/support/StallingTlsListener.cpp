/*
 * Runs a TLS server on a thread of its own and parks that thread inside the encrypted signal of a
 * connection, so its event loop stops and nothing reads the socket until the destructor hands out
 * permits.
 */
#include "StallingTlsListener.h"

#include <QSslServer>
#include <QSslSocket>

StallingTlsListener::StallingTlsListener(const QSslConfiguration& configuration) {
    auto* server = new QSslServer;
    server->setSslConfiguration(configuration);
    server->moveToThread(&_thread);
    QObject::connect(&_thread, &QThread::finished, server, &QObject::deleteLater);
    QObject::connect(server, &QSslServer::startedEncryptionHandshake, server, [this](QSslSocket* socket) {
        QObject::connect(socket, &QSslSocket::encrypted, socket, [this] {
            ++_handshakes;
            _release.acquire();
        });
    });
    _thread.start();
    // Waits until listen has run on the server's thread, so _port is set before the constructor
    // returns.
    QMetaObject::invokeMethod(
        server,
        [this, server] {
            if (!server->listen(QHostAddress::LocalHost, 0))
                qFatal("Stalling listener could not listen");
            _port = server->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

StallingTlsListener::~StallingTlsListener() {
    // The permits come before quit: a thread parked in acquire cannot get back to its event loop,
    // and wait would hang.
    _release.release(1000);
    _thread.quit();
    _thread.wait();
}
