#pragma once

#include <QSemaphore>
#include <QSslConfiguration>
#include <QThread>

#include <atomic>

// A peer that completes the TLS handshake and then reads nothing more, ever: its own thread blocks
// after the first handshake, so the kernel buffers fill and the sender's writes stop. Released and
// joined when destroyed.
class StallingTlsListener {
public:
    explicit StallingTlsListener(const QSslConfiguration& configuration);
    ~StallingTlsListener();

    quint16 port() const { return _port; }
    int handshakes() const { return _handshakes.load(); }

private:
    QThread _thread;
    QSemaphore _release;
    std::atomic<int> _handshakes{0};
    quint16 _port = 0;
};
