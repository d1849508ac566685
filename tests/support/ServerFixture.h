#pragma once

#include "TestHttpsClient.h"
#include "TestIdentities.h"
#include "core/MethodChannelRegistry.h"
#include "core/VirtualClock.h"
#include "identity/TlsCertService.h"
#include "receive/ReceiveSaveDirectory.h"
#include "receive/StorageCapacityService.h"
#include "receive/WinLocalServerService.h"
#include "storage/InMemoryEncryptedStore.h"
#include "storage/InMemoryPreferencesStore.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>

// A running transfer server with identity A on 127.0.0.1 or another loopback address (system-chosen port), virtual
// time, a temporary save folder and a storage channel whose answer the test sets.
class ServerFixture {
public:
    struct FileSpec {
        QString name;
        QByteArray content;
        bool withDigest = true;
    };

    explicit ServerFixture(bool installStorageChannel = true,
                           const QHostAddress& bindAddress = QHostAddress(QHostAddress::LocalHost));
    ~ServerFixture();

    quint16 port() const { return server->serverPort(); }
    QString saveFolder() const { return dir.filePath(QStringLiteral("save")); }

    // The "files" member announcing these files (digests of their contents unless told otherwise).
    static lumadrop::Json manifest(const QList<FileSpec>& files);
    // A request body signed by the sender (identity B unless told) for this server, with the given
    // members besides "auth".
    QByteArray signedBody(const lumadrop::Json& request, const TestIdentities::Identity* sender = nullptr) const;
    QByteArray signedBody(const QList<FileSpec>& files, const TestIdentities::Identity* sender = nullptr) const;

    // Admits a request over client and returns it (null on failure).
    lumadrop::IncomingRequestPtr admit(TestHttpsClient& client, const QList<FileSpec>& files,
                                       const TestIdentities::Identity* sender = nullptr);
    // Admits, accepts and opens the session.
    lumadrop::IncomingRequestPtr openSession(TestHttpsClient& client, const QList<FileSpec>& files,
                                             const TestIdentities::Identity* sender = nullptr);
    std::optional<TestHttpsClient::Response> upload(TestHttpsClient& client, const QString& transferId,
                                                    const QByteArray& encodedName, const QByteArray& body);
    QStringList saveFolderEntries() const;

    lumadrop::VirtualClock clock;
    lumadrop::InMemoryEncryptedStore secrets;
    lumadrop::InMemoryPreferencesStore preferences;
    lumadrop::MethodChannelRegistry channels;
    // What the storage channel answers: a number, or an error reply when none.
    std::optional<qint64> freeBytes;
    QStringList queriedPaths;
    QTemporaryDir dir;
    std::unique_ptr<lumadrop::TlsCertService> identity;
    std::unique_ptr<lumadrop::ReceiveSaveDirectory> saveDirectory;
    std::unique_ptr<lumadrop::StorageCapacityService> capacity;
    std::unique_ptr<lumadrop::WinLocalServerService> server;
};
