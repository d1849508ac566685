// Writes the seed corpora (corpus/<target>/) from the real encoders: make_fuzz_seeds CORPUS_DIR.
// The seeds are committed; run this again only when a message format changes.
#include "FuzzIdentity.h"

#include "core/Base64Url.h"
#include "core/UriEncoding.h"
#include "core/VirtualClock.h"
#include "discovery/DiscoveryDatagram.h"
#include "identity/CertificateFactory.h"
#include "identity/PeerLink.h"
#include "protocol/LocalTransferAuth.h"
#include "protocol/TransferFileInfo.h"
#include "receive/TransferJournal.h"
#include "storage/JsonPreferencesStore.h"
#include "storage/PreferenceKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

using namespace lumadrop;

namespace {

// Set once by main before the first seed is written. The paths in write() and the path of the
// preferences file are both built from it.
QString gRoot;

// Creates the target's folder when needed and replaces the whole file, so a second run overwrites
// seeds of the same name. A folder that could not be made shows up as a failed open. That or a
// short write ends the program with status 1, and the seeds written before it stay.
void write(const QString& target, const QString& name, const QByteArray& bytes) {
    QDir().mkpath(gRoot + QLatin1Char('/') + target);
    QFile file(gRoot + QLatin1Char('/') + target + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

// Describes a file that need not exist: size and digest are only declared, and each hashed entry
// gets the same digest whatever its name or size.
TransferFileInfo file(const QString& name, qint64 size, std::optional<QString> type, bool hashed) {
    return {name, size, std::move(type),
            hashed ? std::optional<QString>(
                         QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"))
                   : std::nullopt};
}

// As the sender writes it: name, colour, manifest, then the proof over all of that.
QByteArray requestBody(const CertificateFactory::Identity& sender, const QList<TransferFileInfo>& files,
                       const QString& senderName, std::optional<QString> transferKind) {
    // The proof takes its time from this fixed clock and not from the machine, so a later run
    // signs for the same moment.
    const VirtualClock clock(fuzz::kIssuedAtMs);
    Json request = Json::object();
    request["senderName"] = senderName.toStdString();
    request["senderColor"] = 2;
    Json manifest = Json::array();
    for (const TransferFileInfo& entry : files)
        manifest.push_back(entry.toJson());
    request["files"] = std::move(manifest);
    // Without a kind the key is left out altogether rather than written as null.
    if (transferKind)
        request["transferKind"] = transferKind->toStdString();
    // The proof is computed over the request as it stands here, so a new field has to be set above
    // this call. Only "auth" itself is added afterwards.
    Result<Json> proof = LocalTransferAuth::createProof(fuzz::kReceiverFingerprint, request, sender.certificatePem,
                                                        sender.privateKeyPem, clock);
    if (!proof) {
        std::fprintf(stderr, "cannot sign: %s\n", qPrintable(proof.error().message));
        std::exit(1);
    }
    request["auth"] = std::move(proof).value();
    return QByteArray::fromStdString(JsonParser::dump(request));
}

// Builds a whole HTTP/1.1 message: request line, headers, blank line, body. The content type
// matters for POST only.
QByteArray head(const QByteArray& method, const QByteArray& path, const QByteArray& body,
                const QByteArray& contentType = "application/json") {
    QByteArray out = method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1:53318\r\n";
    // The length is taken from the body, so the two agree: "%PDF-1.7 ..." gives Content-Length:
    // 12. A POST with an empty body still gets the header, with 0, while a GET gets neither
    // header.
    if (method == "POST")
        out += "Content-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    return out + "Connection: keep-alive\r\n\r\n" + body;
}

} // namespace

// Returns 2 for a wrong command line and 1 when no identity can be made. A seed that cannot be
// written or signed exits from within the helpers.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS_DIR\n");
        return 2;
    }
    gRoot = QString::fromLocal8Bit(argv[1]);

    CertificateFactory::Options options;
    // 86'400'000 ms is one day, so the certificate is already valid at the moment the proofs are
    // issued.
    options.notBeforeMs = fuzz::kIssuedAtMs - 86'400'000;
    const Result<CertificateFactory::Identity> sender = CertificateFactory::generate(options);
    if (!sender)
        return 1;

    // The two entries cover both states of the optional fields: one has a type and a digest, the
    // other has neither and is also empty.
    const QList<TransferFileInfo> photos{
        file(QStringLiteral("holiday.jpg"), 2'457'600, QStringLiteral("image/jpeg"), true),
        file(QStringLiteral("notes (1).txt"), 0, std::nullopt, false)};
    // The name holds spaces and non-ASCII letters. It is used again below as a path component that
    // must be percent-encoded.
    const QList<TransferFileInfo> one{
        file(QStringLiteral("Résumé – 2026.pdf"), 88'211, QStringLiteral("application/pdf"), true)};
    const QByteArray bodies[] = {
        requestBody(*sender, photos, QStringLiteral("Kitchen laptop"), std::nullopt),
        requestBody(*sender, one, QStringLiteral("Téléphone de Zoë"), std::nullopt),
        requestBody(*sender, {file(QStringLiteral("message.txt"), 11, QStringLiteral("text/plain"), true)},
                    QStringLiteral("Desk"), QStringLiteral("text")),
    };
    // The bound has to follow the length of bodies. Both targets get the same bytes under the same
    // name.
    for (int i = 0; i < 3; ++i) {
        write(QStringLiteral("transfer_request"), QStringLiteral("request-%1.json").arg(i), bodies[i]);
        write(QStringLiteral("sender_proof"), QStringLiteral("request-%1.json").arg(i), bodies[i]);
    }
    write(QStringLiteral("json"), QStringLiteral("request.json"), bodies[0]);

    // One fixed id serves the request paths here and the part file names of the journal seeds.
    const QByteArray transferId = "5f0c2a8e-3b1d-4c7a-9e2f-6a1b3c4d5e6f";
    write(QStringLiteral("http_head"), QStringLiteral("request"), head("POST", "/transfer/request", bodies[2]));
    write(QStringLiteral("http_head"), QStringLiteral("result"), head("GET", "/transfer/result/" + transferId, {}));
    write(QStringLiteral("http_head"), QStringLiteral("cancel"), head("POST", "/transfer/cancel/" + transferId, {}));
    write(QStringLiteral("http_head"), QStringLiteral("send"),
          head("POST", "/transfer/send/" + transferId + '/' + UriEncoding::encodeComponent(one[0].name), "%PDF-1.7 ...",
               "application/octet-stream"));
    // Written out by hand because head() gives a POST a Content-Length and keep-alive. The body is
    // one chunk of 5 bytes, "hello", and the zero-length chunk that ends it.
    write(QStringLiteral("http_head"), QStringLiteral("send-chunked"),
          "POST /transfer/send/" + transferId +
              "/notes%20(1).txt HTTP/1.1\r\nHost: 127.0.0.1:53318\r\n"
              "Transfer-Encoding: chunked\r\nExpect: 100-continue\r\nConnection: close\r\n\r\n5\r\nhello\r\n0\r\n\r\n");

    const QString fingerprint = *LocalTransferAuth::certificateFingerprint(sender->certificatePem);
    DiscoveryAnnouncement announcement{
        QStringLiteral("Kitchen laptop"), 1,     53318, fingerprint, QStringLiteral("2.1"),
        QStringLiteral("linux"),          false, {}};
    write(QStringLiteral("discovery_datagram"), QStringLiteral("announce"), DiscoveryDatagram::encode(announcement));
    // The same object is changed step by step, so each later seed keeps the earlier changes: the
    // one without a fingerprint is still direct and still has the non-ASCII name.
    announcement.direct = true;
    announcement.name = QStringLiteral("Téléphone de Zoë 📱");
    write(QStringLiteral("discovery_datagram"), QStringLiteral("direct"), DiscoveryDatagram::encode(announcement));
    announcement.fingerprint.reset();
    announcement.port = 40'000;
    write(QStringLiteral("discovery_datagram"), QStringLiteral("no-fingerprint"),
          DiscoveryDatagram::encode(announcement));
    write(QStringLiteral("json"), QStringLiteral("datagram.json"), DiscoveryDatagram::encode(announcement));

    PeerLink link{QStringLiteral("Kitchen laptop"),
                  1,
                  53318,
                  QStringLiteral("linux"),
                  fingerprint,
                  {QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.7")},
                  {}};
    write(QStringLiteral("peer_link"), QStringLiteral("link"), link.encode().toUtf8());
    // The characters &, = and % have a meaning of their own in a link's query, so this name
    // survives only if the encoder escapes them.
    link.name = QStringLiteral("Téléphone & co = 100%");
    link.addresses = {QStringLiteral("172.16.4.1")};
    write(QStringLiteral("peer_link"), QStringLiteral("link-escaped"), link.encode().toUtf8());
    // This seed and the next are plain text instead of links: a bare address, and a name with
    // stray spaces around it.
    write(QStringLiteral("peer_link"), QStringLiteral("address"), "192.168.1.20");
    write(QStringLiteral("peer_link"), QStringLiteral("name"), "  Kitchen laptop ");

    // The adjacent raw literals join into one line of JSON without a break. The digest is in
    // upper-case hex, unlike the one in file().
    const QByteArray manifest = R"({"version":"2.4.1+318","url":"https://updates.lumadrop.test/releases/2.4.1",)"
                                R"("installer":"https://updates.lumadrop.test/download/Lumadrop-2.4.1.exe",)"
                                R"("sha256":"9F86D081884C7D659A2FEAA0C55AD015A3BF4F1B2B0B822CD15D6C15B0F00A08"})";
    write(QStringLiteral("update_manifest"), QStringLiteral("full.json"), manifest);
    // Leaves out the installer and its digest, and adds a query to the address and a field the
    // full manifest does not have.
    write(QStringLiteral("update_manifest"), QStringLiteral("page-only.json"),
          R"({"version":"2.5.0","url":"https://updates.lumadrop.test/releases/2.5.0?from=app","notes":["x"]})");
    // The installer is on another host than the page, and its digest has 2 hex digits where
    // SHA-256 has 64.
    write(QStringLiteral("update_manifest"), QStringLiteral("untrusted-installer.json"),
          R"({"version":"3.0.0","url":"https://updates.lumadrop.test/","installer":"https://elsewhere.test/a.exe",)"
          R"("sha256":"00"})");

    const QString id = QString::fromLatin1(transferId);
    // The journal grows by appending: "part" is written while it holds one record, "stored" once
    // it holds three.
    QByteArray journal =
        TransferJournal::encode({TransferJournal::Record::Kind::part, TransferJournal::partFileName(id, 0), {}, {}});
    write(QStringLiteral("transfer_journal"), QStringLiteral("part"), journal);
    // Names the same part file as the first record, index 0, and adds the final name. The third
    // number of the identity equals the size declared for holiday.jpg above.
    journal += TransferJournal::encode({TransferJournal::Record::Kind::stored, TransferJournal::partFileName(id, 0),
                                        QStringLiteral("holiday.jpg"),
                                        FileIdentity{2049, 1'314'977, 2'457'600, 1'767'225'600'123'456'789}});
    journal +=
        TransferJournal::encode({TransferJournal::Record::Kind::part, TransferJournal::partFileName(id, 1), {}, {}});
    write(QStringLiteral("transfer_journal"), QStringLiteral("stored"), journal);
    // Dropping the last 7 bytes cuts into the third record and leaves the two before it whole.
    write(QStringLiteral("transfer_journal"), QStringLiteral("torn"), journal.left(journal.size() - 7));

    const QString prefs = gRoot + QStringLiteral("/preferences/settings.json");
    // The store is given a path rather than bytes, so write() is not involved and the folder has
    // to be made here first.
    QDir().mkpath(gRoot + QStringLiteral("/preferences"));
    {
        JsonPreferencesStore store(prefs);
        store.setString(QString::fromLatin1(PreferenceKeys::kLanguage), QStringLiteral("pt_BR"));
        store.setString(QString::fromLatin1(PreferenceKeys::kAccentColor), QStringLiteral("Blue"));
        store.setBool(QString::fromLatin1(PreferenceKeys::kCloseToTray), false);
        // 1320 is 22 × 60, which is 22:00 when counted in minutes from midnight.
        store.setInt(QStringLiteral("quietHoursStartMinutes"), 1320);
    }

    // The first two bytes, ff fe, begin with twelve set bits, so the text starts with "__", where
    // plain Base64 would have "//".
    write(QStringLiteral("encodings"), QStringLiteral("base64"),
          Base64Url::encode("\xff\xfe signature", Base64Url::Padding::Keep));
    write(QStringLiteral("encodings"), QStringLiteral("pem"), sender->certificatePem.toUtf8());
    write(QStringLiteral("encodings"), QStringLiteral("component"), UriEncoding::encodeComponent(one[0].name));
    write(QStringLiteral("json"), QStringLiteral("manifest.json"), manifest);
    return 0;
}
