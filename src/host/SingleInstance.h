#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <memory>

namespace lumadrop {

// One running app per user session: a lock file says who is first, and the first one's local socket
// lets a later start ask it to bring its window forward.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kName = "OrvaneStudio.Lumadrop";
    static constexpr const char* kShowMessage = "show\n";
    static constexpr int kConnectTimeoutMs = 1000;

    // $XDG_RUNTIME_DIR, else the temporary folder.
    static QString defaultDirectory();

    explicit SingleInstance(const QString& directory, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first; it then listens for later starts.
    bool acquire();
    // From a later start: asks the first to show its window. False when it could not be reached.
    bool notifyFirst() const;

Q_SIGNALS:
    void showRequested();

private:
    void _onConnection();

    QString _lockPath;
    QString _socketPath;
    std::unique_ptr<QLockFile> _lock;
    std::unique_ptr<QLocalServer> _server;
};

} // namespace lumadrop
