#include "OpenStore.h"
#include "TempDir.h"
#include "storage/FileEncryptedStore.h"
#include "storage/JsonPreferencesStore.h"
#include "storage/KeychainKeyProvider.h"
#include "storage/ProfileDirectory.h"
#include "storage/SecretsEnvelope.h"
#include "storage/StorageConstants.h"
#include "storage/UserFileKeyProvider.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <limits>

#include <sys/stat.h>
#include <unistd.h>

using namespace lumadrop;
using Protection = EncryptedStore::Protection;
using Status = DataKeyProvider::Outcome::Status;

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Swaps a folder for a regular file of the same name, so that nothing (not even root) can create
// files inside it, and puts it back on destruction.
class BlockedFolder {
public:
    explicit BlockedFolder(QString dir) : _dir(std::move(dir)), _aside(_dir + ".aside") {
        QVERIFY(QDir().rename(_dir, _aside));
        QVERIFY(writeAll(_dir, "not a folder"));
    }
    ~BlockedFolder() {
        QFile::remove(_dir);
        QDir().rename(_aside, _dir);
    }

private:
    QString _dir;
    QString _aside;
};

// An OS key store double that answers as told and records what it was asked.
class ScriptedKeyProvider : public DataKeyProvider {
public:
    Outcome readAnswer = Outcome::notFound();
    Outcome storeAnswer = Outcome::ok();
    int reads = 0;
    QByteArray stored;

    void readKey(Callback done) override {
        ++reads;
        done(readAnswer);
    }
    void storeKey(const QByteArray& key, Callback done) override {
        if (storeAnswer.status == Status::Ok)
            stored = key;
        done(storeAnswer);
    }
    EncryptedStore::Protection protection() const override { return Protection::OsKeyring; }
};

struct Profile {
    TempDir dir;
    QString secrets() const { return dir.file(kSecretsFileName); }
    QString keyFile() const { return dir.file(kKeyFileName); }

    std::unique_ptr<FileEncryptedStore> store(std::unique_ptr<DataKeyProvider> osKeys = nullptr) const {
        return std::make_unique<FileEncryptedStore>(secrets(), std::make_unique<UserFileKeyProvider>(keyFile()),
                                                    std::move(osKeys));
    }
};

int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QByteArray flipByte(QByteArray bytes, qsizetype at) {
    bytes[at] = char(bytes[at] ^ 0x01);
    return bytes;
}

} // namespace

class TestStorage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- preferences ----

    void preferencesKeepTheirTypesInANewStore() {
        TempDir dir;
        const QString path = dir.file(kPreferencesFileName);
        const qint64 beyondDoubles = (qint64(1) << 53) + 1;
        {
            JsonPreferencesStore store(path);
            QVERIFY(store.loadResult().ok());
            QVERIFY(store.setString("lumadrop_language", QString::fromUtf8("zh_TW — 中文 🎉")));
            QVERIFY(store.setString("empty", ""));
            QVERIFY(store.setBool("openOnComplete", false));
            QVERIFY(store.setBool("win_close_to_tray", true));
            QVERIFY(store.setInt("lumadrop_device_color", 7));
            QVERIFY(store.setInt("big", beyondDoubles));
            QVERIFY(store.setInt("min", std::numeric_limits<qint64>::min()));
            QVERIFY(store.setInt("max", std::numeric_limits<qint64>::max()));
            QVERIFY(store.setString("gone", "x"));
            QVERIFY(store.remove("gone"));
            QVERIFY(store.remove("never-there"));
        }
        JsonPreferencesStore again(path);
        QVERIFY(again.loadResult().ok());
        QCOMPARE(again.getString("lumadrop_language"), QString::fromUtf8("zh_TW — 中文 🎉"));
        QCOMPARE(again.getString("empty"), QString());
        QCOMPARE(again.getBool("openOnComplete"), false);
        QCOMPARE(again.getBool("win_close_to_tray"), true);
        QCOMPARE(again.getInt("lumadrop_device_color"), qint64(7));
        QCOMPARE(again.getInt("big"), beyondDoubles);
        QCOMPARE(again.getInt("min"), std::numeric_limits<qint64>::min());
        QCOMPARE(again.getInt("max"), std::numeric_limits<qint64>::max());
        QVERIFY(!again.contains("gone"));
        // A value of another type is absent for the getter that asks.
        QCOMPARE(again.getBool("lumadrop_device_color"), std::nullopt);
        QCOMPARE(again.getInt("openOnComplete"), std::nullopt);
        QCOMPARE(again.getString("openOnComplete"), std::nullopt);
        QVERIFY(again.contains("openOnComplete"));
    }

    void preferencesLeaveForeignValuesAlone() {
        TempDir dir;
        const QString path = dir.file(kPreferencesFileName);
        QVERIFY(writeAll(path, R"({"fraction": 12.0, "huge": 18446744073709551615, "list": [1, "a"], "n": null})"));
        JsonPreferencesStore store(path);
        QVERIFY(store.loadResult().ok());
        QCOMPARE(store.getInt("fraction"), std::nullopt);
        QCOMPARE(store.getInt("huge"), std::nullopt);
        QVERIFY(store.contains("list"));
        QVERIFY(store.setBool("b", true));
        const auto written = JsonParser::parse(readAll(path).toStdString());
        QVERIFY(written.ok());
        QVERIFY((*written)["fraction"].is_number_float());
        QCOMPARE((*written)["list"].dump(), std::string(R"([1,"a"])"));
        QVERIFY((*written)["n"].is_null());
    }

    void preferencesReplaceTheFileWholeAndLeaveNoDebris() {
        TempDir dir;
        const QString path = dir.file(kPreferencesFileName);
        JsonPreferencesStore store(path);
        QVERIFY(store.setString("density", "Compact"));
        // A second name for the old file: an in-place rewrite would change what it shows.
        const QString oldLink = dir.file("old-link");
        QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(oldLink).constData()), 0);
        QVERIFY(store.setString("density", "Spacious"));
        QVERIFY(readAll(oldLink).contains("Compact"));
        QVERIFY(readAll(path).contains("Spacious"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"old-link", kPreferencesFileName}));
    }

    void aFailedPreferenceWriteChangesNeitherMemoryNorDisk() {
        TempDir dir;
        const QString folder = dir.file("profile");
        QVERIFY(QDir().mkdir(folder));
        const QString path = folder + "/" + kPreferencesFileName;
        JsonPreferencesStore store(path);
        QVERIFY(store.setString("accentColor", "Blue"));
        QVERIFY(store.setInt("lumadrop_device_color", 3));
        {
            BlockedFolder blocked(folder);
            QVERIFY(!store.setString("accentColor", "Red"));
            QVERIFY(!store.setBool("fresh", true));
            QVERIFY(!store.remove("lumadrop_device_color"));
            QCOMPARE(store.getString("accentColor"), QString("Blue"));
            QVERIFY(!store.contains("fresh"));
            QCOMPARE(store.getInt("lumadrop_device_color"), qint64(3));
        }
        JsonPreferencesStore disk(path);
        QCOMPARE(disk.getString("accentColor"), QString("Blue"));
        QVERIFY(!disk.contains("fresh"));
        QCOMPARE(disk.getInt("lumadrop_device_color"), qint64(3));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{kPreferencesFileName});

        // A folder that cannot exist: its parent is a regular file.
        QVERIFY(writeAll(dir.file("plain"), "x"));
        JsonPreferencesStore nowhere(dir.file("plain") + "/" + kPreferencesFileName);
        QVERIFY(nowhere.loadResult().ok());
        QVERIFY(!nowhere.setBool("launchAtStartup", true));
        QVERIFY(!nowhere.contains("launchAtStartup"));
    }

    void unreadablePreferencesAreKeptAsideBeforeTheFirstWrite_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray("\x00\x01 not json at all", 18);
        QTest::newRow("truncated") << QByteArray("{\"density\": \"Comp");
        QTest::newRow("array at the top") << QByteArray(R"(["density"])");
        QTest::newRow("invalid UTF-8") << QByteArray("{\"density\": \"\xff\xfe\"}");
        QTest::newRow("nested too deep") << QByteArray(200, '[') + QByteArray(200, ']');
        QTest::newRow("empty") << QByteArray();
    }
    void unreadablePreferencesAreKeptAsideBeforeTheFirstWrite() {
        QFETCH(QByteArray, content);
        TempDir dir;
        const QString path = dir.file(kPreferencesFileName);
        const QString aside = path + kCorruptCopySuffix;
        QVERIFY(writeAll(path, content));
        JsonPreferencesStore store(path);
        QVERIFY(!store.loadResult().ok());
        QVERIFY(!store.contains("density"));
        QCOMPARE(readAll(path), content); // loading never touches the file

        // The copy cannot be made (its name is taken by a non-empty folder): the file stays as it was.
        QVERIFY(QDir().mkpath(aside + "/occupied"));
        QVERIFY(!store.setString("density", "Compact"));
        QCOMPARE(readAll(path), content);
        QVERIFY(!store.contains("density"));
        QVERIFY(QDir(aside).removeRecursively());

        QVERIFY(store.setString("density", "Compact"));
        QCOMPARE(readAll(aside), content);
        QVERIFY(store.setBool("launchAtStartup", true));
        QCOMPARE(readAll(aside), content);
        JsonPreferencesStore again(path);
        QVERIFY(again.loadResult().ok());
        QCOMPARE(again.getString("density"), QString("Compact"));
        QCOMPARE(again.getBool("launchAtStartup"), true);
    }

    // ---- encrypted store ----

    void encryptedEntriesRoundTripThroughTheKeyFile() {
        Profile profile;
        const QString secretValue = QString::fromUtf8("-----BEGIN PRIVATE KEY----- ünïcode 🔑");
        {
            auto store = profile.store();
            QVERIFY(!store->read("tls_cert_pem").ok()); // not open yet
            QVERIFY(!store->write("tls_cert_pem", "x").ok());
            const auto opened = openAndWait(*store);
            QVERIFY2(opened.ok(), qPrintable(why(opened)));
            QCOMPARE(store->protection(), Protection::UserKeyFile);
            QCOMPARE(modeOf(profile.keyFile()), 0600);
            QCOMPARE(QFileInfo(profile.keyFile()).size(), kDataKeyBytes);
            QVERIFY(!QFile::exists(profile.secrets())); // nothing written yet

            QVERIFY(store->write("tls_private_key_pem", secretValue).ok());
            QVERIFY(store->write("tls_cert_fingerprint", "").ok());
            QVERIFY(store->write("win_local_history_secure_v1", "old").ok());
            QVERIFY(store->remove("win_local_history_secure_v1").ok());
            QCOMPARE(store->read("tls_private_key_pem").value(), secretValue);
            QCOMPARE(modeOf(profile.secrets()), 0600);
            QVERIFY(!readAll(profile.secrets()).contains("BEGIN PRIVATE KEY"));
            QVERIFY(!readAll(profile.secrets()).contains("tls_private_key_pem"));

            // Same content written again: a fresh nonce gives other bytes.
            const QByteArray before = readAll(profile.secrets());
            QVERIFY(store->write("tls_cert_fingerprint", "").ok());
            const QByteArray after = readAll(profile.secrets());
            QCOMPARE(after.size(), before.size());
            QVERIFY(after.mid(5, kGcmNonceBytes) != before.mid(5, kGcmNonceBytes));
        }
        auto again = profile.store();
        QVERIFY(openAndWait(*again).ok());
        QCOMPARE(again->protection(), Protection::UserKeyFile);
        QCOMPARE(again->read("tls_private_key_pem").value(), secretValue);
        QCOMPARE(again->read("tls_cert_fingerprint").value(), QString());
        QCOMPARE(again->read("win_local_history_secure_v1").value(), std::nullopt);
    }

    void aFailedEncryptedWriteKeepsTheOldValue() {
        TempDir dir;
        const QString folder = dir.file("profile");
        QVERIFY(QDir().mkdir(folder));
        auto store = std::make_unique<FileEncryptedStore>(
            folder + "/" + kSecretsFileName, std::make_unique<UserFileKeyProvider>(folder + "/" + kKeyFileName),
            nullptr);
        QVERIFY(openAndWait(*store).ok());
        QVERIFY(store->write("lumadrop_known_devices_secure_v1", "[1]").ok());
        {
            BlockedFolder blocked(folder);
            const auto failed = store->write("lumadrop_known_devices_secure_v1", "[2]");
            QVERIFY(!failed.ok());
            QCOMPARE(failed.error().code, QString("store_write_failed"));
            QVERIFY(!store->remove("lumadrop_known_devices_secure_v1").ok());
            QCOMPARE(store->read("lumadrop_known_devices_secure_v1").value(), QString("[1]"));
        }
        auto again = std::make_unique<FileEncryptedStore>(
            folder + "/" + kSecretsFileName, std::make_unique<UserFileKeyProvider>(folder + "/" + kKeyFileName),
            nullptr);
        QVERIFY(openAndWait(*again).ok());
        QCOMPARE(again->read("lumadrop_known_devices_secure_v1").value(), QString("[1]"));
    }

    void aDamagedOrForeignSecretsFileIsRefusedAndLeftAlone_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("code");
        QTest::newRow("ciphertext bit") << "ciphertext"
                                        << "secrets_corrupt";
        QTest::newRow("tag bit") << "tag"
                                 << "secrets_corrupt";
        QTest::newRow("nonce bit") << "nonce"
                                   << "secrets_corrupt";
        QTest::newRow("truncated") << "truncate"
                                   << "secrets_corrupt";
        QTest::newRow("only the header") << "header-only"
                                         << "secrets_corrupt";
        QTest::newRow("other version") << "version"
                                       << "secrets_foreign";
        QTest::newRow("other magic") << "magic"
                                     << "secrets_foreign";
        QTest::newRow("empty") << "empty"
                               << "secrets_foreign";
        QTest::newRow("sealed with another key") << "other-key"
                                                 << "secrets_corrupt";
        QTest::newRow("not named text values") << "not-text"
                                               << "secrets_corrupt";
    }
    void aDamagedOrForeignSecretsFileIsRefusedAndLeftAlone() {
        QFETCH(QString, damage);
        QFETCH(QString, code);
        Profile profile;
        {
            auto store = profile.store();
            QVERIFY(openAndWait(*store).ok());
            QVERIFY(store->write("tls_cert_pem", "certificate").ok());
        }
        const QByteArray good = readAll(profile.secrets());
        const QByteArray key = readAll(profile.keyFile());
        const qsizetype headerSize = SecretsEnvelope::header().size();
        QByteArray bad;
        if (damage == "ciphertext")
            bad = flipByte(good, headerSize + kGcmNonceBytes + 2);
        else if (damage == "tag")
            bad = flipByte(good, good.size() - 1);
        else if (damage == "nonce")
            bad = flipByte(good, headerSize);
        else if (damage == "truncate")
            bad = good.left(good.size() - 1);
        else if (damage == "header-only")
            bad = good.left(headerSize);
        else if (damage == "version")
            bad = flipByte(good, headerSize - 1);
        else if (damage == "magic")
            bad = flipByte(good, 0);
        else if (damage == "empty")
            bad = QByteArray();
        else if (damage == "other-key") {
            Profile other;
            auto store = other.store();
            QVERIFY(openAndWait(*store).ok());
            QVERIFY(store->write("tls_cert_pem", "certificate").ok());
            bad = readAll(other.secrets());
        } else if (damage == "not-text") {
            auto sealed = SecretsEnvelope::seal(key, R"({"tls_cert_pem": 12})");
            QVERIFY(sealed.ok());
            bad = *sealed;
        }
        QVERIFY(writeAll(profile.secrets(), bad));

        auto store = profile.store();
        const auto opened = openAndWait(*store);
        QVERIFY(!opened.ok());
        QCOMPARE(opened.error().code, code);
        QVERIFY(!store->isOpen());
        QVERIFY(!store->write("tls_cert_pem", "replacement").ok());
        QCOMPARE(readAll(profile.secrets()), bad);
        QCOMPARE(readAll(profile.keyFile()), key);
    }

    void theKeyFileMustBeTheOwnersAlone_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("group may read") << 0640;
        QTest::newRow("others may read") << 0604;
        QTest::newRow("group may write") << 0620;
        QTest::newRow("all may read") << 0644;
    }
    void theKeyFileMustBeTheOwnersAlone() {
        QFETCH(int, mode);
        Profile profile;
        {
            auto store = profile.store();
            QVERIFY(openAndWait(*store).ok());
            QVERIFY(store->write("tls_cert_pem", "certificate").ok());
        }
        const QByteArray key = readAll(profile.keyFile());
        QCOMPARE(::chmod(QFile::encodeName(profile.keyFile()).constData(), mode_t(mode)), 0);
        auto store = profile.store();
        const auto opened = openAndWait(*store);
        QVERIFY(!opened.ok());
        QCOMPARE(opened.error().code, QString("key_file_insecure"));
        QCOMPARE(readAll(profile.keyFile()), key);
    }

    void aKeyFileWithoutAKeyIsRefused() {
        Profile profile;
        QVERIFY(writeAll(profile.keyFile(), QByteArray(kDataKeyBytes - 1, 'k')));
        QVERIFY(QFile::setPermissions(profile.keyFile(), QFile::ReadOwner | QFile::WriteOwner));
        auto store = profile.store();
        const auto opened = openAndWait(*store);
        QVERIFY(!opened.ok());
        QCOMPARE(opened.error().code, QString("key_file_invalid"));
        QCOMPARE(readAll(profile.keyFile()), QByteArray(kDataKeyBytes - 1, 'k'));
    }

    // Where the data key comes from, with the OS key store answering each way it can.
    void theDataKeyComesFromTheRightPlace_data() {
        QTest::addColumn<bool>("keyFileExists");
        QTest::addColumn<bool>("secretsExist");
        QTest::addColumn<int>("osRead");    // Status
        QTest::addColumn<int>("osStore");   // Status
        QTest::addColumn<QString>("error"); // empty: opens
        QTest::addColumn<int>("protection");
        QTest::addColumn<bool>("keyFileAfter");
        QTest::addColumn<int>("osReads");

        const int ok = int(Status::Ok), notFound = int(Status::NotFound), unavailable = int(Status::Unavailable),
                  failed = int(Status::Failed);
        const int os = int(Protection::OsKeyring), file = int(Protection::UserKeyFile);
        QTest::newRow("key file wins, keyring not asked") << true << true << ok << ok << "" << file << true << 0;
        QTest::newRow("keyring item found") << false << true << ok << ok << "" << os << false << 1;
        QTest::newRow("new profile: key made in the keyring")
            << false << false << notFound << ok << "" << os << false << 1;
        QTest::newRow("keyring lost the key of existing data")
            << false << true << notFound << ok << "data_key_lost" << 0 << false << 1;
        QTest::newRow("no keyring, new profile: key file")
            << false << false << unavailable << ok << "" << file << true << 1;
        QTest::newRow("no keyring, existing data")
            << false << true << unavailable << ok << "data_key_unavailable" << 0 << false << 1;
        QTest::newRow("keyring refuses or times out")
            << false << false << failed << ok << "keyring_timeout" << 0 << false << 1;
        QTest::newRow("keyring vanishes while storing: key file")
            << false << false << notFound << unavailable << "" << file << true << 1;
        QTest::newRow("keyring refuses to store")
            << false << false << notFound << failed << "keyring_timeout" << 0 << false << 1;
    }
    void theDataKeyComesFromTheRightPlace() {
        QFETCH(bool, keyFileExists);
        QFETCH(bool, secretsExist);
        QFETCH(int, osRead);
        QFETCH(int, osStore);
        QFETCH(QString, error);
        QFETCH(int, protection);
        QFETCH(bool, keyFileAfter);
        QFETCH(int, osReads);

        Profile profile;
        const QByteArray osKey(kDataKeyBytes, 'o');
        if (keyFileExists) {
            auto seed = profile.store();
            QVERIFY(openAndWait(*seed).ok());
        }
        if (secretsExist) {
            const QByteArray sealingKey = keyFileExists ? readAll(profile.keyFile()) : osKey;
            auto sealed = SecretsEnvelope::seal(sealingKey, R"({"tls_cert_pem": "certificate"})");
            QVERIFY(writeAll(profile.secrets(), *sealed));
        }
        const QByteArray secretsBefore = readAll(profile.secrets());

        auto answer = [](int status, QByteArray key) {
            switch (Status(status)) {
            case Status::Ok:
                return DataKeyProvider::Outcome::ok(key);
            case Status::NotFound:
                return DataKeyProvider::Outcome::notFound();
            case Status::Unavailable:
                return DataKeyProvider::Outcome::unavailable("keyring_unavailable", "no service");
            case Status::Failed:
                break;
            }
            return DataKeyProvider::Outcome::failed("keyring_timeout", "no answer");
        };
        auto osKeys = std::make_unique<ScriptedKeyProvider>();
        osKeys->readAnswer = answer(osRead, osKey);
        osKeys->storeAnswer = answer(osStore, {});
        ScriptedKeyProvider* osProbe = osKeys.get();
        auto store = profile.store(std::move(osKeys));
        const auto opened = openAndWait(*store);

        QCOMPARE(osProbe->reads, osReads);
        QCOMPARE(QFile::exists(profile.keyFile()), keyFileAfter);
        QCOMPARE(readAll(profile.secrets()), secretsBefore);
        if (!error.isEmpty()) {
            QVERIFY(!opened.ok());
            QCOMPARE(opened.error().code, error);
            QVERIFY(osProbe->stored.isEmpty());
            return;
        }
        QVERIFY2(opened.ok(), qPrintable(why(opened)));
        QCOMPARE(int(store->protection()), protection);
        if (secretsExist)
            QCOMPARE(store->read("tls_cert_pem").value(), QString("certificate"));
        QVERIFY(store->write("tls_cert_fingerprint", "ab:cd").ok());
        // The key that sealed the file is the one kept where the store says.
        const QByteArray keptKey = store->protection() == Protection::OsKeyring
                                       ? (osProbe->stored.isEmpty() ? osKey : osProbe->stored)
                                       : readAll(profile.keyFile());
        QVERIFY(SecretsEnvelope::open(keptKey, readAll(profile.secrets())).ok());
    }

    // ---- profile folder ----

    void theProfileFolderIsChosenInOrder() {
        QProcessEnvironment environment;
        QCOMPARE(ProfileDirectory::choosePath("", environment), ProfileDirectory::defaultPath());
        QVERIFY(ProfileDirectory::defaultPath().endsWith("/Lumadrop"));
        environment.insert(kProfileDirEnvVar, "/from/env");
        QCOMPARE(ProfileDirectory::choosePath("", environment), QString("/from/env"));
        QCOMPARE(ProfileDirectory::choosePath("/from/cli", environment), QString("/from/cli"));
        environment.insert(kProfileDirEnvVar, "");
        QCOMPARE(ProfileDirectory::choosePath("", environment), ProfileDirectory::defaultPath());
    }

    void theProfileFolderIsMadePrivateAndNamedCanonically() {
        TempDir dir;
        const auto made = ProfileDirectory::open(dir.path() + "/a/b/../profile");
        QVERIFY(made.ok());
        QCOMPARE(made->path(), QFileInfo(dir.path()).canonicalFilePath() + "/a/profile");
        QCOMPARE(modeOf(made->path()), 0700);
        QCOMPARE(made->secretsFile(), made->path() + "/secrets.bin");

        // An existing folder reached through a link is the same profile, with the same keyring item.
        QVERIFY(QFile::link(made->path(), dir.file("link")));
        const auto linked = ProfileDirectory::open(dir.file("link"));
        QVERIFY(linked.ok());
        QCOMPARE(linked->path(), made->path());
        QCOMPARE(KeychainKeyProvider::itemKeyFor(dir.file("link")), KeychainKeyProvider::itemKeyFor(made->path()));
        QVERIFY(KeychainKeyProvider::itemKeyFor(made->path()).startsWith("data-key:"));
        QCOMPARE(KeychainKeyProvider::itemKeyFor(made->path()).size(), 9 + kKeyringItemHashDigits);
        QVERIFY(KeychainKeyProvider::itemKeyFor(dir.path()) != KeychainKeyProvider::itemKeyFor(made->path()));

        QVERIFY(writeAll(dir.file("plain"), "x"));
        QVERIFY(!ProfileDirectory::open(dir.file("plain")).ok());
        QVERIFY(!ProfileDirectory::open(dir.file("plain") + "/below").ok());
    }
};

QTEST_GUILESS_MAIN(TestStorage)
#include "tst_storage.moc"
