/*
 * Checks the autostart entry written by LinuxStartupRegistration and the answers of
 * LinuxSystemMotionSetting on whether animations are disabled. Entries are read back through
 * execLine and parseExec, and the round trip also runs desktop-file-validate on them. The
 * GSettings cases compile a small schema with SchemaDir and pair it with a memory backend, so the
 * settings of the user running the tests are not involved. The macro has to stand before the GIO
 * includes, because gsettingsbackend.h refuses to compile without it.
 */
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include "TempDir.h"
#include "platform/linux/LinuxStartupRegistration.h"
#include "platform/linux/LinuxSystemMotionSetting.h"

#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace lumadrop;
using Reading = LinuxSystemMotionSetting::GSettingsReading;

namespace {

// glib-compile-schemas and desktop-file-validate take milliseconds; this only bounds a broken tool.
constexpr int kToolWaitMs = 10000;

QByteArray readAll(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Does not create folders, so the parent must exist already. A short write counts as failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Splits an Exec value back into arguments the way a desktop launcher does: string escapes first, then
// the quoting rules, then the %% field code. Strict: characters the rules say must be escaped inside
// quotes but are not give an empty list.
QStringList parseExec(const QString& value) {
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // At the last character next is a null QChar, which matches no escape, so a trailing
        // backslash is kept as it is.
        const QChar next = i + 1 < value.size() ? value[i + 1] : QChar();
        // A backslash before any other character stays in place for the quoting pass. For example,
        // \\$ in the file becomes \$ here and a plain $ in the loop below.
        if (value[i] == u'\\' && QStringLiteral("sntr\\").contains(next)) {
            unescaped += next == u's'   ? QChar(u' ')
                         : next == u'n' ? QChar(u'\n')
                         : next == u't' ? QChar(u'\t')
                         : next == u'r' ? QChar(u'\r')
                                        : next;
            // Steps over the escaped character so that it cannot begin another escape: \\n gives a
            // backslash and an n, not a newline.
            ++i;
        } else {
            unescaped += value[i];
        }
    }
    QStringList arguments;
    QString current;
    bool quoted = false;
    // Kept apart from current being empty, so that a quoted empty string "" still counts as an
    // argument.
    bool inArgument = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted) {
            if (c == u'\\') {
                // Inside quotes a backslash may only stand before one of these four characters;
                // anything else, or the end of the text, rejects the whole value.
                if (i + 1 >= unescaped.size() || !QStringLiteral("\"`$\\").contains(unescaped[i + 1]))
                    return {};
                current += unescaped[++i];
            } else if (c == u'$' || c == u'`') {
                return {};
            } else if (c == u'"') {
                // Ends the quoting but not the argument: "a"b gives the single argument ab.
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == u'"') {
            quoted = inArgument = true;
        } else if (c == u' ') {
            // Several spaces in a row, or spaces at the start, add no empty arguments.
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (quoted)
        return {};
    // The last argument has no space after it to push it onto the list.
    if (inArgument)
        arguments << current;
    // Done after splitting, one argument at a time. Only the doubled sign is turned back into one;
    // a field code such as %f would stay as written.
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return arguments;
}

QString execLine(const QByteArray& entry) {
    // Takes the first line that starts with Exec=, whatever group it is in; without one the result
    // is empty, and parseExec turns that into an empty list.
    for (const QByteArray& line : entry.split('\n')) {
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    }
    return {};
}

// A compiled schema folder holding one GNOME interface schema made from the given key lines.
class SchemaDir {
public:
    explicit SchemaDir(const QByteArray& schemaId, const QByteArray& keys) {
        const QByteArray xml = "<schemalist><schema id=\"" + schemaId + "\" path=\"/org/gnome/desktop/interface/\">" +
                               keys + "</schema></schemalist>";
        // The .gschema.xml ending matters: glib-compile-schemas picks up only files named that
        // way.
        QVERIFY(writeAll(_dir.file(QString::fromLatin1(schemaId) + ".gschema.xml"), xml));
        QProcess compile;
        compile.start("glib-compile-schemas", {_dir.path()});
        QVERIFY(compile.waitForFinished(kToolWaitMs));
        QCOMPARE(compile.exitCode(), 0);
        GError* error = nullptr;
        // The null parent keeps lookups inside this folder, so a schema installed on the machine
        // cannot stand in for one that a test leaves out.
        source = g_settings_schema_source_new_from_directory(QFile::encodeName(_dir.path()).constData(), nullptr, FALSE,
                                                             &error);
        if (error)
            g_error_free(error);
        QVERIFY(source);
    }
    ~SchemaDir() {
        // Still null if a check in the constructor failed, since the QtTest macros return early.
        if (source)
            g_settings_schema_source_unref(source);
    }
    // Owned by this object: tests borrow the pointer and must not unref it or use it after the
    // SchemaDir has gone.
    GSettingsSchemaSource* source = nullptr;

private:
    // Members are destroyed after the destructor body, so the source is released before this
    // folder object goes.
    TempDir _dir;
};

// The two key lines differ only in their default, which lets a test change the outcome without any
// value being set by the user.
const QByteArray kAnimationsOnByDefault = "<key name=\"enable-animations\" type=\"b\"><default>true</default></key>";
const QByteArray kAnimationsOffByDefault = "<key name=\"enable-animations\" type=\"b\"><default>false</default></key>";

} // namespace

class DesktopSettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void autostartEntryRoundTrip_data() {
        QTest::addColumn<QString>("executable");
        QTest::newRow("plain") << "/opt/lumadrop/bin/lumadrop";
        QTest::newRow("spaces and dollar") << "/home/me/My Apps/$HOME/lumadrop";
        // These three characters, like the dollar sign above, need a backslash inside quotes, and
        // parseExec is strict about them.
        QTest::newRow("quote backslash backtick") << "/srv/a \"b\" c\\d `e`/lumadrop";
        QTest::newRow("percent and shell characters") << "/x/100% ;&|<>*?#()~'/lumadrop";
        QTest::newRow("non-ASCII") << QString::fromUtf8("/home/jos\xc3\xa9/\xe6\x96\x87\xe4\xbb\xb6/lumadrop");
    }
    void autostartEntryRoundTrip() {
        QFETCH(QString, executable);
        TempDir root;
        // The config home itself has spaces and a dollar sign.
        const QString configHome = root.file("conf dir $USER");
        LinuxStartupRegistration registration(configHome, executable);
        // The path is used literally: the $USER in the folder name must not be expanded.
        QCOMPARE(registration.entryPath(), configHome + "/autostart/lumadrop.desktop");

        QVERIFY(registration.setEnabled(true));
        const QByteArray entry = readAll(registration.entryPath());
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        // However many spaces the path holds, it must come back as one argument, followed by the
        // switch.
        QCOMPARE(parseExec(execLine(entry)), (QStringList{executable, "--startup"}));

        QProcess validate;
        // The arguments go to the tool as a list without a shell, so the spaces and the dollar
        // sign in the path need no quoting.
        validate.start("desktop-file-validate", {registration.entryPath()});
        QVERIFY(validate.waitForFinished(kToolWaitMs));
        QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());

        QVERIFY(registration.setEnabled(false));
        QVERIFY(!QFile::exists(registration.entryPath()));
        // Disabling again when no entry is left must also succeed.
        QVERIFY(registration.setEnabled(false));
    }

    void autostartEntryReplacesOldOne() {
        TempDir root;
        // writeAll cannot make the folder itself.
        QVERIFY(QDir().mkpath(root.file("autostart")));
        QVERIFY(writeAll(root.file("autostart/lumadrop.desktop"), "[Desktop Entry]\nExec=/old/place --startup\n"));
        LinuxStartupRegistration registration(root.path(), "/new/place/lumadrop");
        QVERIFY(registration.setEnabled(true));
        QCOMPARE(parseExec(execLine(readAll(registration.entryPath()))),
                 (QStringList{"/new/place/lumadrop", "--startup"}));
        // Hidden files are counted too, so a temporary or backup file left beside the entry would
        // fail the test.
        QCOMPARE(QDir(root.file("autostart")).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void autostartFollowsEnvironmentAndRunningExecutable() {
        TempDir root;
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.file("x $y")));
        // Built while the variable is set and used after it is restored, so the config home has to
        // be fixed at construction.
        LinuxStartupRegistration registration;
        // Null means the variable was not set at all, which differs from set but empty. Restoring
        // comes before the first check, because a failed check leaves the function at once.
        if (saved.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", saved);
        QCOMPARE(registration.entryPath(), root.file("x $y/autostart/lumadrop.desktop"));
        QVERIFY(registration.setEnabled(true));
        // value(0) gives an empty string if parsing failed, so the comparison fails instead of
        // reading past the end of the list.
        QCOMPARE(parseExec(execLine(readAll(registration.entryPath()))).value(0),
                 QCoreApplication::applicationFilePath());
    }

    void autostartFailures() {
        TempDir root;
        // The config home is a file: no folder can be made in it.
        QVERIFY(writeAll(root.file("blocked"), "x"));
        QVERIFY(!LinuxStartupRegistration(root.file("blocked"), "/bin/lumadrop").setEnabled(true));
        // No entry can exist below a plain file, so disabling has nothing to remove and succeeds.
        QVERIFY(LinuxStartupRegistration(root.file("blocked"), "/bin/lumadrop").setEnabled(false));
        // A control character cannot be carried by an entry.
        LinuxStartupRegistration newline(root.path(), "/bin/luma\ndrop");
        QVERIFY(!newline.setEnabled(true));
        // The refusal must come without leaving a partial entry behind.
        QVERIFY(!QFile::exists(newline.entryPath()));
        // Something that is not a file sits where the entry goes: it cannot be removed.
        QVERIFY(QDir().mkpath(root.file("autostart/lumadrop.desktop/inside")));
        // The subfolder keeps this folder from being empty, so even a call that removes empty
        // folders could not clear it.
        QVERIFY(!LinuxStartupRegistration(root.path(), "/bin/lumadrop").setEnabled(false));
        QVERIFY(!LinuxStartupRegistration(root.path(), "/bin/lumadrop").setEnabled(true));
    }

    void kdeglobals_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("expected"); // -1 none, 0 animated, 1 disabled
        QTest::newRow("zero") << QByteArray("[KDE]\nAnimationDurationFactor=0\n") << 1;
        // Any slowdown or speed-up still animates; of the numbers tried here, only 0 means
        // disabled.
        QTest::newRow("slower") << QByteArray("[General]\nName=x\n\n[KDE]\nAnimationDurationFactor=0.5\n") << 0;
        QTest::newRow("other group") << QByteArray("[General]\nAnimationDurationFactor=0\n") << -1;
        // The group name has to match in full: a group that merely starts with KDE ends the [KDE]
        // group and its keys do not count.
        QTest::newRow("group ends") << QByteArray("[KDE]\n[KDE Action Restrictions]\nAnimationDurationFactor=0\n")
                                    << -1;
        QTest::newRow("no key") << QByteArray("[KDE]\nSingleClick=false\n") << -1;
        QTest::newRow("not a number") << QByteArray("[KDE]\nAnimationDurationFactor=off\n") << -1;
        // The [$i] markers on group and key, the spaces around the value and the carriage returns
        // must all be ignored, leaving a plain 0.
        QTest::newRow("flags, spaces, CRLF") << QByteArray("[KDE][$i]\r\n  AnimationDurationFactor[$i] = 0 \r\n") << 1;
        QTest::newRow("comment") << QByteArray("[KDE]\n# AnimationDurationFactor=0\n") << -1;
        // The second [KDE] group continues the first, and its 1 replaces the earlier 0.
        QTest::newRow("last wins") << QByteArray("[KDE]\nAnimationDurationFactor=0\n[KDE]\nAnimationDurationFactor=1\n")
                                   << 0;
        QTest::newRow("empty") << QByteArray() << -1;
    }
    void kdeglobals() {
        QFETCH(QByteArray, text);
        QFETCH(int, expected);
        const std::optional<bool> parsed = LinuxSystemMotionSetting::kdeAnimationsDisabled(text);
        // Folds the optional into the column's coding: no value is -1, false is 0 and true is 1.
        QCOMPARE(parsed.has_value() ? int(*parsed) : -1, expected);

        TempDir home;
        // Runs before the file is written, so it covers the missing file.
        QVERIFY(!LinuxSystemMotionSetting::readKdeAnimationsDisabled(home.path()).has_value());
        QVERIFY(writeAll(home.file("kdeglobals"), text));
        // Reading from the folder must agree with parsing the same bytes directly, including for
        // the empty file.
        QCOMPARE(LinuxSystemMotionSetting::readKdeAnimationsDisabled(home.path()), parsed);
    }

    void portalAnswer_data() {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<int>("expected"); // -1 none, 0 animated, 1 disabled
        const auto wrap = [](const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); };
        // The answer says whether animations are on, while the result says whether they are
        // disabled, so false becomes 1.
        QTest::newRow("twice wrapped off") << wrap(wrap(false)) << 1;
        QTest::newRow("twice wrapped on") << wrap(wrap(true)) << 0;
        QTest::newRow("once wrapped off") << wrap(false) << 1;
        // Neither the text "false" nor the integer 0 below may be converted to a bool; both count
        // as no answer.
        QTest::newRow("not a bool") << wrap(wrap(QString("false"))) << -1;
        QTest::newRow("integer") << wrap(wrap(0)) << -1;
        // One and two layers are unwrapped, but four give no answer even though a bool lies at the
        // bottom.
        QTest::newRow("too deep") << wrap(wrap(wrap(wrap(false)))) << -1;
        QTest::newRow("nothing") << QVariant() << -1;
    }
    void portalAnswer() {
        QFETCH(QVariant, answer);
        QFETCH(int, expected);
        const std::optional<bool> disabled = LinuxSystemMotionSetting::portalAnimationsDisabled(answer);
        QCOMPARE(disabled.has_value() ? int(*disabled) : -1, expected);
    }

    void gsettingsReading() {
        const QByteArray id = LinuxSystemMotionSetting::kGnomeInterfaceSchema;
        {
            SchemaDir schemas(id, kAnimationsOnByDefault);
            // Holds values in memory only. The test owns this reference and passes the same
            // backend to each read, so a value written through one GSettings object is seen by the
            // next reading.
            GSettingsBackend* backend = g_memory_settings_backend_new();
            auto reading = LinuxSystemMotionSetting::readGSettings(schemas.source, backend);
            QVERIFY(reading);
            QVERIFY(!reading->animationsDisabled);
            QVERIFY(!reading->setByUser);

            GSettingsSchema* schema = g_settings_schema_source_lookup(schemas.source, id.constData(), FALSE);
            // The schema has a fixed path, so none is passed here.
            GSettings* settings = g_settings_new_full(schema, backend, nullptr);
            // Stores the value as one set by the user; both flags of the next reading must turn
            // true.
            QVERIFY(g_settings_set_boolean(settings, "enable-animations", FALSE));
            reading = LinuxSystemMotionSetting::readGSettings(schemas.source, backend);
            QVERIFY(reading);
            QVERIFY(reading->animationsDisabled);
            QVERIFY(reading->setByUser);
            g_object_unref(settings);
            g_settings_schema_unref(schema);
            g_object_unref(backend);
        }
        {
            // Animations are off here through the default alone, so setByUser must stay false: it
            // reports a stored value, not a particular setting.
            SchemaDir schemas(id, kAnimationsOffByDefault);
            GSettingsBackend* backend = g_memory_settings_backend_new();
            const auto reading = LinuxSystemMotionSetting::readGSettings(schemas.source, backend);
            QVERIFY(reading && reading->animationsDisabled && !reading->setByUser);
            g_object_unref(backend);
        }
        // Schema, key or type missing: no answer, and above all no abort.
        GSettingsBackend* backend = g_memory_settings_backend_new();
        {
            SchemaDir schemas(id, "<key name=\"gtk-theme\" type=\"s\"><default>'x'</default></key>");
            QVERIFY(!LinuxSystemMotionSetting::readGSettings(schemas.source, backend));
        }
        {
            // The key exists but holds a string. GLib treats reading it as a boolean as a
            // programming error, so the type has to be checked first.
            SchemaDir schemas(id, "<key name=\"enable-animations\" type=\"s\"><default>'no'</default></key>");
            QVERIFY(!LinuxSystemMotionSetting::readGSettings(schemas.source, backend));
        }
        {
            // The key is right, but it sits under another schema id, so the lookup must find
            // nothing.
            SchemaDir schemas("org.example.other", kAnimationsOnByDefault);
            QVERIFY(!LinuxSystemMotionSetting::readGSettings(schemas.source, backend));
        }
        g_object_unref(backend);
    }

    void localSourcesInOrder_data() {
        QTest::addColumn<QByteArray>("keys"); // schema keys; empty = no schema
        QTest::addColumn<int>("userValue");   // -1 unset, else enable-animations set by the user
        QTest::addColumn<QByteArray>("kde");  // kdeglobals text; empty = no file
        QTest::addColumn<bool>("disabled");
        const QByteArray kdeOff = "[KDE]\nAnimationDurationFactor=0\n";
        const QByteArray kdeOn = "[KDE]\nAnimationDurationFactor=1\n";
        // The rows fix the order: a GSettings value set by the user, then KDE, then the GSettings
        // default. Here the user's 1 wins over KDE's 0, so animations stay on.
        QTest::newRow("user GSettings beats KDE") << kAnimationsOnByDefault << 1 << kdeOff << false;
        QTest::newRow("user GSettings off") << kAnimationsOnByDefault << 0 << kdeOn << true;
        QTest::newRow("KDE beats GSettings default") << kAnimationsOnByDefault << -1 << kdeOff << true;
        QTest::newRow("GSettings default when KDE silent") << kAnimationsOffByDefault << -1 << QByteArray() << true;
        QTest::newRow("KDE without GSettings") << QByteArray() << -1 << kdeOff << true;
        // With no source answering, animations count as enabled.
        QTest::newRow("nobody answers") << QByteArray() << -1 << QByteArray() << false;
    }
    void localSourcesInOrder() {
        QFETCH(QByteArray, keys);
        QFETCH(int, userValue);
        QFETCH(QByteArray, kde);
        QFETCH(bool, disabled);
        TempDir home;
        // An empty column leaves the file out altogether instead of writing an empty one.
        if (!kde.isEmpty())
            QVERIFY(writeAll(home.file("kdeglobals"), kde));
        // "No schema" still needs a valid source to search, so one is compiled under an unrelated
        // id and the lookup fails on the id.
        const QByteArray id = keys.isEmpty() ? "org.example.other" : LinuxSystemMotionSetting::kGnomeInterfaceSchema;
        SchemaDir schemas(id, keys.isEmpty() ? kAnimationsOnByDefault : keys);
        GSettingsBackend* backend = g_memory_settings_backend_new();
        // With -1 nothing is stored, so GSettings can offer only its default, which ranks below
        // KDE.
        if (userValue >= 0) {
            GSettingsSchema* schema = g_settings_schema_source_lookup(schemas.source, id.constData(), FALSE);
            GSettings* settings = g_settings_new_full(schema, backend, nullptr);
            g_settings_set_boolean(settings, "enable-animations", userValue != 0);
            // The value lives in the backend, so the settings object can go before the reading is
            // made.
            g_object_unref(settings);
            g_settings_schema_unref(schema);
        }
        QCOMPARE(LinuxSystemMotionSetting::localAnimationsDisabled(home.path(), schemas.source, backend), disabled);
        g_object_unref(backend);
    }
};

// Creates a QCoreApplication and no GUI; applicationFilePath() in the autostart test depends on
// that instance.
QTEST_GUILESS_MAIN(DesktopSettingsTest)
#include "tst_desktopsettings.moc"
