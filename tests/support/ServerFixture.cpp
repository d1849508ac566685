/*
 * Runs a transfer server as identity A and also plays its clients: it builds file manifests, signs
 * them as a sender and takes a request through admission, acceptance and upload. The constructor
 * works upwards from the stored identity to the save folder and the running server, as each step
 * feeds the next. A test usually calls openSession() for an accepted transfer, then upload() with
 * its id.
 */
#include "ServerFixture.h"

#include "protocol/LocalTransferAuth.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTest>

using namespace lumadrop;

ServerFixture::ServerFixture(bool installStorageChannel, const QHostAddress& bindAddress) {
    const TestIdentities::Identity& a = TestIdentities::a();
    secrets.open([](Result<void>) {});
    secrets.write(TlsCertService::kCertificateEntry, a.certificatePem);
    secrets.write(TlsCertService::kPrivateKeyEntry, a.privateKeyPem);
    secrets.write(TlsCertService::kFingerprintEntry, a.fingerprint);
    identity = std::make_unique<TlsCertService>(secrets, clock);
    bool ready = false;
    identity->init([&](Result<void> result) {
        QVERIFY(result.ok());
        ready = true;
    });
    // init() may answer only from the event loop, so this spins it; the server below needs a ready
    // identity.
    QTRY_VERIFY(ready);

    if (installStorageChannel) {
        channels.setHandler("com.orvane.lumadrop/storage", [this](const QString& method, const QVariant& argument,
                                                                  MethodChannelRegistry::Reply reply) {
            // Noted before the method is checked, so arguments of unknown methods are listed too.
            queriedPaths.append(QString::fromUtf8(argument.toByteArray()));
            // An unknown method is not implemented, a set freeBytes is reported as the free space,
            // and an unset one makes the query fail.
            if (method != "getAvailableBytes")
                reply(MethodCallResult::notImplemented());
            else if (freeBytes)
                reply(MethodCallResult::success(QVariant::fromValue<qint64>(*freeBytes)));
            else
                reply(MethodCallResult::error("STORAGE_QUERY_FAILED", "refused"));
        });
    }
    preferences.setString(ReceiveSaveDirectory::kPreferenceKey, saveFolder());
    saveDirectory = std::make_unique<ReceiveSaveDirectory>(&preferences);
    capacity = std::make_unique<StorageCapacityService>(channels);
    server = std::make_unique<WinLocalServerService>(clock, *identity, *saveDirectory, *capacity,
                                                     WinLocalServerService::Options{bindAddress, 0});
    server->start();
    QVERIFY(server->isRunning());
}

// Stops the server while the members it was built on still exist, since they are destroyed only
// after this body.
ServerFixture::~ServerFixture() { server->stop(); }

Json ServerFixture::manifest(const QList<FileSpec>& files) {
    Json list = Json::array();
    for (const FileSpec& file : files) {
        Json entry = Json::object();
        entry["name"] = file.name.toStdString();
        entry["size"] = file.content.size();
        entry["type"] = "application/octet-stream";
        // Without a digest the sha256 key is absent altogether, not empty.
        if (file.withDigest)
            entry["sha256"] = QCryptographicHash::hash(file.content, QCryptographicHash::Sha256).toHex().toStdString();
        list.push_back(entry);
    }
    return list;
}

QByteArray ServerFixture::signedBody(const Json& request, const TestIdentities::Identity* sender) const {
    const TestIdentities::Identity& b = sender ? *sender : TestIdentities::b();
    // The proof is computed over the request before auth is added, and is made for this server's
    // fingerprint. It uses the clock the server also runs on, so both agree on the time. A null
    // sender means identity B.
    Result<Json> proof =
        LocalTransferAuth::createProof(identity->fingerprint(), request, b.certificatePem, b.privateKeyPem, clock);
    Json body = request;
    body["auth"] = proof.value();
    return QByteArray::fromStdString(body.dump());
}

QByteArray ServerFixture::signedBody(const QList<FileSpec>& files, const TestIdentities::Identity* sender) const {
    Json request = Json::object();
    request["files"] = manifest(files);
    request["senderColor"] = 2;
    request["senderName"] = "Sender B";
    return signedBody(request, sender);
}

IncomingRequestPtr ServerFixture::admit(TestHttpsClient& client, const QList<FileSpec>& files,
                                        const TestIdentities::Identity* sender) {
    const auto response = client.request("POST", "/transfer/request", signedBody(files, sender));
    // No response or any status but 200 gives null; otherwise the id in the answer leads to the
    // server's own request object.
    if (!response || response->status != 200)
        return nullptr;
    const Json answer = Json::parse(response->body.toStdString());
    return server->pendingRequest(QString::fromStdString(answer["transferId"].get<std::string>()));
}

IncomingRequestPtr ServerFixture::openSession(TestHttpsClient& client, const QList<FileSpec>& files,
                                              const TestIdentities::Identity* sender) {
    IncomingRequestPtr request = admit(client, files, sender);
    if (!request)
        return nullptr;
    // Accepted on the receiver's behalf before it is registered; if the server turns the
    // registration down, the caller gets null.
    request->accept();
    return server->registerAcceptedTransfer(request) ? request : nullptr;
}

std::optional<TestHttpsClient::Response> ServerFixture::upload(TestHttpsClient& client, const QString& transferId,
                                                               const QByteArray& encodedName, const QByteArray& body) {
    // The name goes into the path untouched, so the caller must percent-encode it: "a b.txt" is
    // passed as a%20b.txt.
    return client.request("POST", "/transfer/send/" + transferId.toLatin1() + '/' + encodedName, body,
                          {{"Content-Type", "application/octet-stream"}});
}

QStringList ServerFixture::saveFolderEntries() const {
    // Hidden and system entries are included, so leftovers of those kinds show up as well.
    QStringList entries =
        QDir(saveFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Gives a plain case-sensitive order, with "B.txt" before "a.txt", so that tests can compare
    // whole lists.
    entries.sort();
    return entries;
}
