// Asks a receiver to accept one file and prints the transfer identifier once it is accepted, so
// that a plain HTTPS client can then upload the file. Benchmark use only.
#include "composition/AppServices.h"
#include "core/Json.h"
#include "identity/TlsCertService.h"
#include "net/PinnedHttpsClient.h"
#include "protocol/LocalTransferAuth.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QTimer>

#include <openssl/evp.h>

#include <cstdio>

using namespace lumadrop;

namespace {

// Reads the file in blocks of 4 MiB, so memory use does not grow with the file's size. The digest
// comes back as 64 lower-case hex digits; an empty file still has one, while a file that cannot be
// opened gives an empty string.
QString sha256Hex(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
    QByteArray block(4 * 1024 * 1024, Qt::Uninitialized);
    qint64 got;
    while ((got = file.read(block.data(), block.size())) > 0)
        EVP_DigestUpdate(context, block.constData(), std::size_t(got));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

// Ends the process with status 1, so the callers need no return after it. The message goes to
// stderr, which leaves the transfer identifier as the only thing printed to stdout.
void fail(const QString& why) {
    std::fprintf(stderr, "bench_request: %s\n", qPrintable(why));
    std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The program's own name counts as the first of the six.
    if (args.size() != 6)
        fail("usage: bench_request SENDER_PROFILE RECEIVER_PORT RECEIVER_FINGERPRINT FILE NAME");
    const QString profile = args[1];
    const QString port = args[2];
    const QString fingerprint = args[3];
    const QString path = args[4];
    const QString name = args[5];

    AppServices::Options options;
    options.profileDirectory = profile;
    AppServices services(options);
    // Filled in once the services are ready, before the first poll. It is declared here because
    // the callbacks capture it by reference and run inside app.exec(), while main's locals still
    // exist.
    std::unique_ptr<PinnedHttpsClient> client;
    const QUrl base(QStringLiteral("https://127.0.0.1:%1").arg(port));

    // A named std::function, so that its own callback can call it again. The id is captured by
    // value because the parameter is gone by the time the reply finishes.
    std::function<void(QString)> poll = [&](const QString& id) {
        QNetworkReply* reply = client->get(QUrl(base.toString() + "/transfer/result/" + id));
        QObject::connect(reply, &QNetworkReply::finished, [&, reply, id] {
            reply->deleteLater();
            const QByteArray body = reply->readAll();
            if (body.contains("\"accepted\"")) {
                std::printf("%s\n", qPrintable(id));
                QCoreApplication::exit(0);
            } else if (body.contains("\"pending\"")) {
                // The next question is asked 20 ms after an answer has arrived, so there is at
                // most one result request under way.
                QTimer::singleShot(20, [&, id] { poll(id); });
            } else {
                // Also reached when the request itself failed and the body is empty.
                fail("not accepted: " + QString::fromUtf8(body));
            }
        });
    };

    services.init([&](Result<void> ready) {
        if (!ready.ok())
            fail(ready.error().message);
        Json request = Json::object();
        Json file = Json::object();
        file["name"] = name.toStdString();
        file["size"] = QFileInfo(path).size();
        file["type"] = "application/octet-stream";
        file["sha256"] = sha256Hex(path).toStdString();
        request["files"] = Json::array({file});
        request["senderColor"] = 0;
        request["senderName"] = "bench";
        TlsCertService& identity = services.identity();
        // The proof is made from the request as it stands here, so every other field has to be set
        // before this call; only "auth" is added afterwards.
        Result<Json> proof = LocalTransferAuth::createProof(fingerprint, request, identity.certificatePem(),
                                                            identity.privateKeyPem(), services.clock());
        if (!proof.ok())
            fail(proof.error().message);
        request["auth"] = proof.value();
        client = identity.getTrustedClient(fingerprint);
        QNetworkReply* reply = client->post(QUrl(base.toString() + "/transfer/request"),
                                            QByteArray::fromStdString(request.dump()), "application/json");
        QObject::connect(reply, &QNetworkReply::finished, [&, reply] {
            reply->deleteLater();
            const Result<Json> answer = JsonParser::parse(reply->readAll().toStdString());
            if (!answer.ok() || !answer.value().contains("transferId"))
                fail("request refused: " + reply->errorString());
            // An identifier means only that the request was taken in; the receiver's decision is
            // learnt by polling.
            poll(QString::fromStdString(answer.value()["transferId"].get<std::string>()));
        });
    });
    return app.exec();
}
