/*
 * Follows a signed transfer proof from the bytes it is built on to its acceptance. The first tests
 * fix the parts both sides must compute alike: canonical JSON, Base64, certificate fingerprints
 * and the signed payload. The later ones create a proof as the sender, alter it or the request,
 * send it through receive() as wire text and expect one exact error code or success. Virtual
 * clocks set the age of a proof, and a replay guard remembers the nonces of accepted ones.
 * Identities are shared between tests, so tests change only their own JSON copies.
 */
#include "TestIdentities.h"
#include "core/Base64Url.h"
#include "core/CanonicalJson.h"
#include "core/CertificateFingerprint.h"
#include "core/Json.h"
#include "core/VirtualClock.h"
#include "protocol/LocalTransferAuth.h"
#include "protocol/LocalTransferReplayGuard.h"

#include <QSslCertificate>
#include <QtTest>

#include <cmath>
#include <functional>

using namespace lumadrop;
using namespace std::chrono_literals;

// Changes a proof or the request it covers after signing, as a sender or an attacker might.
using ProofMutation = std::function<void(Json& auth, Json& request)>;
// Registers the function type with Qt's metatype system, which addColumn() and QFETCH need to
// carry a mutation in a table row.
Q_DECLARE_METATYPE(ProofMutation)

namespace {

// The last two name identities that sign correctly but whose keys the receiver must refuse.
enum Signer { SignerA, Signer1024Bit, SignerExponent3 };

// Returns a reference, so each identity has to outlive the call: the two special ones are
// function-local statics, generated on first use and then reused, which also avoids repeating slow
// key generation.
const TestIdentities::Identity& signerIdentity(int signer) {
    const auto make = [](int bits, unsigned long exponent) {
        CertificateFactory::Options options;
        // The validity starts at a virtual clock's time, like the clocks in the tests, and does
        // not depend on the date of the machine.
        options.notBeforeMs = VirtualClock().utcNowMs();
        options.keyBits = bits;
        options.publicExponent = exponent;
        return TestIdentities::generate(options);
    };
    switch (signer) {
    case Signer1024Bit: {
        // The exponent is the usual 65537, so the key length is the only thing wrong with this
        // identity.
        static const TestIdentities::Identity weak = make(1024, 65537);
        return weak;
    }
    case SignerExponent3: {
        // The length of 2048 bits is acceptable here, which leaves the exponent 3 as the only
        // reason to refuse.
        static const TestIdentities::Identity smallExponent = make(2048, 3);
        return smallExponent;
    }
    default:
        return TestIdentities::a();
    }
}

// Each call parses a new value, so a test may change its request freely. The é in the file name
// takes non-ASCII text through signing, sending and verifying.
Json sampleRequest() {
    return Json::parse(R"({"senderName":"Ada PC","senderColor":2,"files":[
        {"name":"photo é.jpg","size":1234,"type":"image/jpeg",
         "sha256":"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"}]})");
}

// What the receiver does with a body: parse the wire text, take "auth" out, verify the rest.
LocalTransferAuthResult receive(const Json& body, const QString& ownFingerprint, LocalTransferReplayGuard& guard,
                                const Clock& clock) {
    // Writing and parsing the body shows that a signature survives the trip through text. Handing
    // over the Json value directly would hide any change of form on the way.
    Result<Json> parsed = JsonParser::parse(JsonParser::dump(body));
    if (!parsed)
        return LocalTransferAuthResult::failure("unparsable");
    Json request = std::move(parsed.value());
    // The proof has to be copied before the erase below removes it. It must be removed because the
    // sender signed the request before there was an "auth" member.
    Json auth = request.contains("auth") ? request["auth"] : Json();
    request.erase("auth");
    // A missing proof and one that is no object both arrive as a null pointer, and so give the
    // same error.
    return LocalTransferAuth::verifyProof(auth.is_object() ? &auth : nullptr, ownFingerprint, guard,
                                          QStringLiteral("192.0.2.7"), request, clock);
}

} // namespace

class TestProof : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void canonicalText_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        // Sorting by code unit puts "B" (0x42) before "a" (0x61), unlike an alphabetical order.
        QTest::newRow("members by code unit")
            << QByteArray(R"({"b":1,"a":2,"B":3})") << QByteArray(R"({"B":3,"a":2,"b":1})");
        // UTF-16 puts a surrogate pair (D83D…) before U+E000; UTF-8 byte order would not.
        QTest::newRow("supplementary before private use") << QByteArray(R"({"\uE000":1,"\uD83D\uDE00":2})")
                                                          << QByteArray("{\"\xF0\x9F\x98\x80\":2,\"\xEE\x80\x80\":1}");
        // Sorting also reaches objects inside arrays, but the arrays keep their order because it
        // is part of their meaning.
        QTest::newRow("nested objects sorted, arrays kept") << QByteArray(R"({"z":[3,1,{"y":1,"x":2}],"a":{},"e":[]})")
                                                            << QByteArray(R"({"a":{},"e":[],"z":[3,1,{"x":2,"y":1}]})");
        QTest::newRow("escapes") << QByteArray("{\"line\\nfeed\":\"q\\\"b\\\\s\\b\\t\\f\\r\\u001f\\u0000\\/\"}")
                                 << QByteArray("{\"line\\nfeed\":\"q\\\"b\\\\s\\b\\t\\f\\r\\u001f\\u0000/\"}");
        // U+2028 and DEL need no escape in JSON, so they are written as raw UTF-8. A writer that
        // escapes them would sign different bytes.
        QTest::newRow("non-ASCII as itself")
            << QByteArray(R"(["\u00e9","\u2028","\u007f"])") << QByteArray("[\"\xC3\xA9\",\"\xE2\x80\xA8\",\"\x7F\"]");
        // 9007199254740993 is 2^53 + 1. Passing through a double would turn it into
        // 9007199254740992 and break the signature.
        QTest::newRow("integers and literals")
            << QByteArray("[ 0, -5, 9007199254740993, 18446744073709551615, true, false, null ]")
            << QByteArray("[0,-5,9007199254740993,18446744073709551615,true,false,null]");
        // 1.0 keeps its fraction and is not merged with the integer 1.
        QTest::newRow("fractions") << QByteArray("[1.5, -0.25, 1.0, 1e300]") << QByteArray("[1.5,-0.25,1.0,1e+300]");
    }

    void canonicalText() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        const Result<Json> value = JsonParser::parse(input.toStdString());
        QVERIFY(value.ok());
        const Result<std::string> text = CanonicalJson::encode(*value);
        QVERIFY(text.ok());
        QCOMPARE(QByteArray::fromStdString(*text), expected);
    }

    void canonicalTextOfValuesNoParserYields() {
        // A lone surrogate that reached a string is escaped rather than written as broken UTF-8.
        const Result<std::string> lone = CanonicalJson::encode(Json::array({std::string("a\xED\xA0\x80")}));
        QVERIFY(lone.ok());
        QCOMPARE(QByteArray::fromStdString(*lone), QByteArray(R"(["a\ud800"])"));

        // Binary data has no JSON form, so encoding fails and names the kind of value, rather than
        // signing some substitute for it.
        const Result<std::string> binary = CanonicalJson::encode(Json{{"k", Json::binary({1, 2})}});
        QVERIFY(!binary.ok());
        QCOMPARE(binary.error().message, QStringLiteral("Unsupported signed payload value: binary"));
        // JSON has no number for NaN. Writing null in its place would sign a value that was never
        // there.
        QVERIFY(!CanonicalJson::encode(Json(std::nan(""))).ok());
        // No UTF-8 sequence can contain 0xFF. Unlike the surrogate U+D800 above, there is no code
        // unit to escape, so this is an error.
        QCOMPARE(CanonicalJson::encode(Json(std::string("\xFF"))).error().code, QStringLiteral("invalid_utf8"));
    }

    // Both alphabets are accepted, and padding may be complete or absent, but nothing in between.
    // Spaces and line breaks are not skipped.
    void base64Decoding_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray("") << true << QByteArray();
        QTest::newRow("padded") << QByteArray("Zg==") << true << QByteArray("f");
        QTest::newRow("unpadded") << QByteArray("Zg") << true << QByteArray("f");
        // The characters stand for 62, 63 and 60: 18 bits, of which the first 16 are FB FF and the
        // last two are zero.
        QTest::newRow("url alphabet") << QByteArray("-_8") << true << QByteArray("\xFB\xFF");
        QTest::newRow("standard alphabet") << QByteArray("+/8=") << true << QByteArray("\xFB\xFF");
        QTest::newRow("short padding") << QByteArray("Zg=") << false << QByteArray();
        // Three characters hold two bytes and take exactly one "=".
        QTest::newRow("excess padding") << QByteArray("Zm8===") << false << QByteArray();
        QTest::newRow("padding inside") << QByteArray("Zg==Zg==") << false << QByteArray();
        // Five characters leave one over after a group of four, and its 6 bits cannot fill a byte.
        QTest::newRow("impossible length") << QByteArray("Zm9vY") << false << QByteArray();
        QTest::newRow("space") << QByteArray("Zm 9v") << false << QByteArray();
        QTest::newRow("line break") << QByteArray("Zm9v\n") << false << QByteArray();
    }

    void base64Decoding() {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(QByteArray, bytes);
        const Result<QByteArray> decoded = Base64Url::decode(text);
        QCOMPARE(decoded.ok(), valid);
        // The bytes are compared only on success, since a failed result holds no value to read.
        if (valid)
            QCOMPARE(*decoded, bytes);
    }

    void base64Encoding() {
        // Encoding writes the URL alphabet, with "-" and "_", whether or not the padding is kept,
        // while decoding takes either alphabet.
        QCOMPARE(Base64Url::encode(QByteArray("\xFB\xFF"), Base64Url::Padding::Keep), QByteArray("-_8="));
        QCOMPARE(Base64Url::encode(QByteArray("\xFB\xFF"), Base64Url::Padding::Strip), QByteArray("-_8"));
        QCOMPARE(Base64Url::encode(QByteArray("f"), Base64Url::Padding::Keep), QByteArray("Zg=="));
        QCOMPARE(Base64Url::encode(QByteArray("foo"), Base64Url::Padding::Keep), QByteArray("Zm9v"));
    }

    // The expected value is computed here with Qt alone: SHA-256 over the DER bytes, as 32
    // upper-case hex pairs joined by colons. An error in the project's own PEM reading therefore
    // cannot hide in both sides.
    void fingerprintOfPem() {
        const TestIdentities::Identity& a = TestIdentities::a();
        const QByteArray der = QSslCertificate(a.certificatePem.toUtf8(), QSsl::Pem).toDer();
        const QString expected =
            QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex(':').toUpper());
        QCOMPARE(a.fingerprint, expected);
        QVERIFY(QRegularExpression("^([0-9A-F]{2}:){31}[0-9A-F]{2}$").match(a.fingerprint).hasMatch());

        // Line endings and indentation do not matter; the armour does.
        QString loose = a.certificatePem;
        // Each line now ends in spaces and CR LF, followed by a blank line and an indent, as when
        // text has been pasted or reformatted.
        loose.replace('\n', QStringLiteral("  \r\n\r\n   "));
        QCOMPARE(*LocalTransferAuth::certificateFingerprint(loose), expected);
        // The cases are empty text, Base64 without markers, a begin marker alone, and a
        // certificate whose first line has been cut off.
        for (const QString& notPem : {QString(), QStringLiteral("MIIB"), QStringLiteral("-----BEGIN CERTIFICATE-----"),
                                      a.certificatePem.section('\n', 1)}) {
            const Result<QString> fingerprint = LocalTransferAuth::certificateFingerprint(notPem);
            QVERIFY(!fingerprint.ok());
            QCOMPARE(
                fingerprint.error().message,
                QStringLiteral("The given string does not have the correct begin/end markers expected in a PEM file."));
        }
    }

    // The request is passed with senderName first and must come out sorted at each level, with
    // files first. The text is compared byte by byte because any difference here makes existing
    // signatures fail.
    void payloadTextBindsEverythingInCanonicalOrder() {
        const Result<std::string> payload = LocalTransferAuth::signaturePayload(
            "RR", "SS", Json(1767225600000), "nonce",
            Json::parse(
                R"({"senderName":"n","senderColor":1,"files":[{"name":"a","size":3,"type":"","sha256":"x"}]})"));
        QVERIFY(payload.ok());
        QCOMPARE(QByteArray::fromStdString(*payload),
                 QByteArray(
                     R"({"domain":"Lumadrop/local-transfer-auth/v1","issuedAtMs":1767225600000,"nonce":"nonce",)"
                     R"("receiverFingerprint":"RR","request":{"files":[{"name":"a","sha256":"x","size":3,"type":""}],)"
                     R"("senderColor":1,"senderName":"n"},"senderFingerprint":"SS","version":1})"));
    }

    void createdProofHasTheWireShape() {
        VirtualClock clock;
        const TestIdentities::Identity& a = TestIdentities::a();
        const Result<Json> proof = LocalTransferAuth::createProof(TestIdentities::b().fingerprint, sampleRequest(),
                                                                  a.certificatePem, a.privateKeyPem, clock);
        QVERIFY(proof.ok());
        QStringList members;
        for (auto it = proof->begin(); it != proof->end(); ++it)
            members.append(QString::fromStdString(it.key()));
        // Iteration follows the order in which the members were added, and this order is part of
        // the check. It does not affect the signature, which covers the sorted payload text.
        QCOMPARE(members, (QStringList{"version", "issuedAtMs", "nonce", "senderCertificatePem", "senderFingerprint",
                                       "signature"}));
        QCOMPARE((*proof)["version"], Json(1));
        QCOMPARE((*proof)["issuedAtMs"].get<qint64>(), clock.utcNowMs());
        // Reading a floating-point value as qint64 would pass the line above, but the receiver
        // refuses a time that is no integer.
        QVERIFY((*proof)["issuedAtMs"].is_number_integer());
        const QString nonce = QString::fromStdString((*proof)["nonce"].get<std::string>());
        // 43 characters carry 258 bits, enough for 32 bytes with 2 bits to spare. The length also
        // lies within the range of nonces that verifyProof_data() shows to be accepted.
        QVERIFY(QRegularExpression("^[A-Za-z0-9_-]{43}$").match(nonce).hasMatch());
        QCOMPARE(QString::fromStdString((*proof)["senderFingerprint"].get<std::string>()), a.fingerprint);
        QCOMPARE(QString::fromStdString((*proof)["senderCertificatePem"].get<std::string>()), a.certificatePem);
        // A 2048-bit signature is 256 bytes: 342 characters and "==".
        QVERIFY(QRegularExpression("^[A-Za-z0-9_-]{342}==$")
                    .match(QString::fromStdString((*proof)["signature"].get<std::string>()))
                    .hasMatch());

        // Request, identity and clock are the same as before, so the nonce has to differ by
        // itself. With a repeated nonce, the second of two honest transfers would look like a
        // replay.
        const Result<Json> second = LocalTransferAuth::createProof(TestIdentities::b().fingerprint, sampleRequest(),
                                                                   a.certificatePem, a.privateKeyPem, clock);
        QVERIFY((*second)["nonce"] != (*proof)["nonce"]);

        // A key that cannot be read has to come back as an error, not as a proof with an empty
        // signature.
        QCOMPARE(LocalTransferAuth::createProof("X", sampleRequest(), a.certificatePem, QStringLiteral("nope"), clock)
                     .error()
                     .code,
                 QStringLiteral("invalid_identity"));
    }

    // Each row signs a valid proof and then applies its mutation. The expected code tells which
    // check must catch it: "malformed_auth_proof" for a wrong type or length, "invalid_auth_proof"
    // for content that cannot be used, and "invalid_signature" when everything is readable but
    // does not match.
    void verifyProof_data() {
        QTest::addColumn<int>("signer");
        QTest::addColumn<qint64>("senderClockOffsetMs");
        QTest::addColumn<bool>("signedForOtherReceiver");
        QTest::addColumn<ProofMutation>("mutation");
        QTest::addColumn<QString>("expectedError"); // empty: accepted

        const ProofMutation none = [](Json&, Json&) {};
        // The value is captured by copy, because the mutation runs in verifyProof(), after this
        // function has returned.
        const auto set = [](const char* member, Json value) {
            return ProofMutation([member, value](Json& auth, Json&) { auth[member] = value; });
        };
        const auto drop = [](const char* member) {
            return ProofMutation([member](Json& auth, Json&) { auth.erase(member); });
        };
        // Returns the open row so that the remaining columns can be added with <<. Rows for the
        // two refused keys call newRow() themselves, as the signer is fixed here.
        const auto row = [](const char* name) -> QTestData& { return QTest::newRow(name) << int(SignerA); };

        // The offset needs the LL suffix: Qt Test compares the type of each value with its column,
        // and a plain 0 is an int, not a qint64.
        row("fresh proof") << 0LL << false << none << QString();
        // Together with the next two rows this puts the limit between 119 s and 121 s. Clocks may
        // differ either way, so a proof from the future is measured too.
        row("issued 119 s ahead") << 119'000LL << false << none << QString();
        row("issued 121 s ago") << -121'000LL << false << none << QStringLiteral("expired_auth_proof");
        row("issued 121 s ahead") << 121'000LL << false << none << QStringLiteral("expired_auth_proof");
        row("file size changed") << 0LL << false << ProofMutation([](Json&, Json& r) { r["files"][0]["size"] = 1235; })
                                 << QStringLiteral("invalid_signature");
        // The receiver need not know the member: the signature covers the whole request, so
        // additions fail as changes do.
        row("member added") << 0LL << false << ProofMutation([](Json&, Json& r) { r["transferKind"] = "folder"; })
                            << QStringLiteral("invalid_signature");
        // The receiver builds the payload with its own fingerprint, so a proof meant for device A
        // does not verify on device B.
        row("signed for another receiver") << 0LL << true << none << QStringLiteral("invalid_signature");
        row("signature without padding") << 0LL << false << ProofMutation([](Json& auth, Json&) {
            std::string s = auth["signature"];
            auth["signature"] = s.substr(0, s.find('='));
        }) << QString();
        row("signature in standard alphabet") << 0LL << false << ProofMutation([](Json& auth, Json&) {
            std::string s = auth["signature"];
            std::replace(s.begin(), s.end(), '-', '+');
            std::replace(s.begin(), s.end(), '_', '/');
            auth["signature"] = s;
        }) << QString();
        // The text is short enough to pass the length check, but "*" is in neither Base64
        // alphabet, so decoding fails.
        row("signature not Base64") << 0LL << false << set("signature", "not*base64")
                                    << QStringLiteral("invalid_auth_proof");
        row("nonce of 31 characters") << 0LL << false << ProofMutation([](Json& auth, Json&) {
            auth["nonce"] = auth["nonce"].get<std::string>().substr(0, 31);
        }) << QStringLiteral("malformed_auth_proof");
        row("nonce of 129 characters") << 0LL << false << set("nonce", std::string(129, 'n'))
                                       << QStringLiteral("malformed_auth_proof");
        row("nonce not text") << 0LL << false << set("nonce", 42) << QStringLiteral("malformed_auth_proof");
        // Adding 0.5 is exact here, since the time is far below 2^53, and leaves a real fraction
        // in the JSON text.
        row("issuedAtMs with a fraction") << 0LL << false << ProofMutation([](Json& auth, Json&) {
            auth["issuedAtMs"] = auth["issuedAtMs"].get<double>() + 0.5;
        }) << QStringLiteral("malformed_auth_proof");
        row("issuedAtMs as text") << 0LL << false << set("issuedAtMs", "1767225600000")
                                  << QStringLiteral("malformed_auth_proof");
        row("issuedAtMs missing") << 0LL << false << drop("issuedAtMs") << QStringLiteral("malformed_auth_proof");
        row("signature missing") << 0LL << false << drop("signature") << QStringLiteral("malformed_auth_proof");
        row("signature over 1024 characters")
            << 0LL << false << set("signature", std::string(1025, 'A')) << QStringLiteral("malformed_auth_proof");
        row("certificate empty") << 0LL << false << set("senderCertificatePem", "")
                                 << QStringLiteral("malformed_auth_proof");
        row("certificate over 16384 characters") << 0LL << false << set("senderCertificatePem", std::string(16385, 'A'))
                                                 << QStringLiteral("malformed_auth_proof");
        // Fingerprints are compared exactly as text, so the same digest in lower case does not
        // match.
        row("sender fingerprint in lower case") << 0LL << false << ProofMutation([](Json& auth, Json&) {
            auth["senderFingerprint"] = TestIdentities::a().fingerprint.toLower().toStdString();
        }) << QStringLiteral("fingerprint_mismatch");
        row("sender fingerprint of another device")
            << 0LL << false << set("senderFingerprint", TestIdentities::b().fingerprint.toStdString())
            << QStringLiteral("fingerprint_mismatch");
        // The fingerprint would not match either, so this code shows that the PEM is read before
        // fingerprints are compared.
        row("certificate not PEM") << 0LL << false << set("senderCertificatePem", "certificate")
                                   << QStringLiteral("invalid_auth_proof");
        // "AAAA" decodes to three zero bytes. The fingerprint is set to match those bytes, so the
        // comparison passes and the failure comes from reading the certificate itself.
        row("PEM of bytes that are no certificate") << 0LL << false << ProofMutation([](Json& auth, Json&) {
            auth["senderCertificatePem"] = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";
            auth["senderFingerprint"] = CertificateFingerprint::fromDer(QByteArray(3, '\0')).toStdString();
        }) << QStringLiteral("invalid_auth_proof");
        // Certificate and fingerprint agree with each other here, so only the signature, made with
        // A's key, shows that B did not sign.
        row("another device's certificate") << 0LL << false << ProofMutation([](Json& auth, Json&) {
            auth["senderCertificatePem"] = TestIdentities::b().certificatePem.toStdString();
            auth["senderFingerprint"] = TestIdentities::b().fingerprint.toStdString();
        }) << QStringLiteral("invalid_signature");
        QTest::newRow("1024-bit sender key")
            << int(Signer1024Bit) << 0LL << false << none << QStringLiteral("invalid_auth_proof");
        QTest::newRow("public exponent 3")
            << int(SignerExponent3) << 0LL << false << none << QStringLiteral("invalid_auth_proof");
        row("version 2") << 0LL << false << set("version", 2) << QStringLiteral("unsupported_auth_version");
        // The version is compared by value, so 1.0 equals 1, whereas issuedAtMs must not have a
        // fraction. The signature still holds, because the payload does not take over the form
        // 1.0.
        row("version 1.0") << 0LL << false << set("version", 1.0) << QString();
        row("version as text") << 0LL << false << set("version", "1") << QStringLiteral("unsupported_auth_version");
        row("version missing") << 0LL << false << drop("version") << QStringLiteral("unsupported_auth_version");
        // A null value makes verifyProof() leave "auth" out of the body altogether.
        row("auth missing") << 0LL << false << ProofMutation([](Json& auth, Json&) { auth = Json(); })
                            << QStringLiteral("unsupported_auth_version");
        row("auth not an object") << 0LL << false << ProofMutation([](Json& auth, Json&) { auth = Json::array(); })
                                  << QStringLiteral("unsupported_auth_version");
    }

    void verifyProof() {
        QFETCH(int, signer);
        QFETCH(qint64, senderClockOffsetMs);
        QFETCH(bool, signedForOtherReceiver);
        QFETCH(ProofMutation, mutation);
        QFETCH(QString, expectedError);

        VirtualClock receiverClock;
        // Only the sender's clock is shifted, so a positive offset gives a proof that lies in the
        // receiver's future.
        VirtualClock senderClock(receiverClock.utcNowMs() + senderClockOffsetMs);
        const TestIdentities::Identity& sender = signerIdentity(signer);
        const QString receiver = TestIdentities::b().fingerprint;
        Json request = sampleRequest();
        Result<Json> proof =
            LocalTransferAuth::createProof(signedForOtherReceiver ? TestIdentities::a().fingerprint : receiver, request,
                                           sender.certificatePem, sender.privateKeyPem, senderClock);
        QVERIFY(proof.ok());
        Json auth = *proof;
        // The mutation must come after signing. Applied earlier, it would be covered by the
        // signature and the changed request would be valid.
        mutation(auth, request);
        Json body = request;
        if (!auth.is_null())
            body["auth"] = auth;

        // Each row gets a new guard, so the size checked below counts this proof alone.
        LocalTransferReplayGuard guard(receiverClock);
        const LocalTransferAuthResult result = receive(body, receiver, guard, receiverClock);
        if (expectedError.isEmpty()) {
            QCOMPARE(result, LocalTransferAuthResult::success(sender.fingerprint));
            QCOMPARE(guard.size(), 1);
        } else {
            QCOMPARE(result, LocalTransferAuthResult::failure(expectedError));
            QCOMPARE(guard.size(), 0); // only a verified proof spends its nonce
        }
    }

    void proofIsAcceptedOnceAndAFailedCopySpendsNothing() {
        VirtualClock clock;
        const TestIdentities::Identity& a = TestIdentities::a();
        const QString receiver = TestIdentities::b().fingerprint;
        Json body = sampleRequest();
        body["auth"] =
            *LocalTransferAuth::createProof(receiver, sampleRequest(), a.certificatePem, a.privateKeyPem, clock);
        LocalTransferReplayGuard guard(clock);

        Json tampered = body;
        tampered["senderName"] = "Mallory";
        // The altered copy carries the same nonce as the real proof. If the guard noted it before
        // the signature was checked, the genuine request on the next line would be refused as a
        // replay.
        QCOMPARE(receive(tampered, receiver, guard, clock).error, QStringLiteral("invalid_signature"));
        QCOMPARE(receive(body, receiver, guard, clock), LocalTransferAuthResult::success(a.fingerprint));
        // 60 s is well inside the accepted age, so the proof has not expired and the guard alone
        // must refuse the second use.
        clock.advance(60s);
        QCOMPARE(receive(body, receiver, guard, clock).error, QStringLiteral("replayed_auth_proof"));
    }

    void constantTimeComparisonCountsLengths() {
        QVERIFY(LocalTransferAuth::constantTimeEquals("AB:CD", "AB:CD"));
        QVERIFY(!LocalTransferAuth::constantTimeEquals("AB:CD", "AB:CE"));
        // The explicit length 3 keeps the zero byte, which a plain C string would lose. As the
        // contents then compare equal, the difference in length has to decide.
        QVERIFY(!LocalTransferAuth::constantTimeEquals("AB", QByteArray("AB\0", 3))); // missing bytes count as 0
        QVERIFY(!LocalTransferAuth::constantTimeEquals("", "A"));
        QVERIFY(LocalTransferAuth::constantTimeEquals("", ""));
    }
};

QTEST_GUILESS_MAIN(TestProof)
#include "tst_proof.moc"
