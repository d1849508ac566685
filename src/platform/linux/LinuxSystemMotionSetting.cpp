/*
 * Finds out whether the desktop wants animations off. queryAnimationsDisabled() asks the settings
 * portal over D-Bus without blocking on the reply; when that gives no usable answer,
 * localAnimationsDisabled() weighs GSettings against KDE's file. Each source returns an optional,
 * where empty means "no opinion, ask the next". GIO comes before the Qt headers because Qt's
 * "signals" macro would clash with a field name in GIO's declarations.
 */
#include <gio/gio.h>

#include "platform/linux/LinuxSystemMotionSetting.h"

#include "platform/linux/LinuxStartupRegistration.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFile>

namespace lumadrop {

namespace {

// Bounds the memory spent on the file: text past the first 1,048,576 bytes is not looked at.
constexpr qint64 kMaxKdeglobalsBytes = 1024 * 1024;
// A portal answer nests the value at most this deep.
constexpr int kMaxVariantDepth = 3;

// Owns one GLib reference and releases it at the end of the scope, so the early returns need no
// cleanup. Null is allowed; copying is barred because two owners would release the same reference
// twice.
template <typename T, void (*Free)(T*)>
struct GPtr {
    T* p;
    explicit GPtr(T* value) : p(value) {}
    GPtr(const GPtr&) = delete;
    GPtr& operator=(const GPtr&) = delete;
    ~GPtr() {
        if (p)
            Free(p);
    }
};

// g_object_unref() takes an untyped pointer and so does not fit GPtr's Free parameter; this typed
// wrapper does.
void unrefObject(GSettings* settings) { g_object_unref(settings); }

} // namespace

LinuxSystemMotionSetting::LinuxSystemMotionSetting(QDBusConnection bus, QString configHome, int portalTimeoutMs)
    : _bus(std::move(bus))
    , _configHome(configHome.isEmpty() ? LinuxStartupRegistration::defaultConfigHome() : std::move(configHome))
    , _portalTimeoutMs(portalTimeoutMs) {}

// Without a bus, done runs before this method returns; otherwise it runs later from the event
// loop. Callers have to cope with both.
void LinuxSystemMotionSetting::queryAnimationsDisabled(std::function<void(bool disabled)> done) {
    if (!_bus.isConnected()) {
        done(localAnimationsDisabled(_configHome));
        return;
    }
    QDBusMessage read = QDBusMessage::createMethodCall(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                                                       QLatin1String(kPortalInterface), QStringLiteral("Read"));
    read << QString::fromLatin1(kGnomeInterfaceSchema) << QString::fromLatin1(kEnableAnimationsKey);
    auto* watcher = new QDBusPendingCallWatcher(_bus.asyncCall(read, _portalTimeoutMs), &_calls);
    // The lambda holds copies instead of this. _calls is both the watcher's parent and the
    // connection's context, so destroying it drops a pending call without running done.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &_calls,
                     [configHome = _configHome, done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusMessage reply = finished->reply();
                         std::optional<bool> disabled;
                         // An error reply, a timeout included, leaves disabled empty, as does an
                         // answer without a bool; the local sources then decide.
                         if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                             disabled = portalAnimationsDisabled(reply.arguments().constFirst());
                         done(disabled ? *disabled : localAnimationsDisabled(configHome));
                     });
}

std::optional<bool> LinuxSystemMotionSetting::portalAnimationsDisabled(const QVariant& answer) {
    QVariant value = answer;
    // Two wrappers around false take two rounds. The setting says "enabled", so the result is
    // inverted: false gives true, animations disabled.
    for (int depth = 0; depth < kMaxVariantDepth && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    if (value.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return !value.toBool();
}

std::optional<LinuxSystemMotionSetting::GSettingsReading>
LinuxSystemMotionSetting::readGSettings(GSettingsSchemaSource* source, GSettingsBackend* backend) {
    if (!source)
        source = g_settings_schema_source_get_default();
    if (!source)
        return std::nullopt;
    // g_settings_new() aborts the process on a schema or key that is not installed: look both up first.
    GPtr<GSettingsSchema, g_settings_schema_unref> schema(
        g_settings_schema_source_lookup(source, kGnomeInterfaceSchema, TRUE));
    if (!schema.p || !g_settings_schema_has_key(schema.p, kEnableAnimationsKey))
        return std::nullopt;
    GPtr<GSettingsSchemaKey, g_settings_schema_key_unref> key(
        g_settings_schema_get_key(schema.p, kEnableAnimationsKey));
    // g_settings_get_boolean() may be called only on a boolean key, so a key of another type
    // counts as no answer.
    if (!g_variant_type_equal(g_settings_schema_key_get_value_type(key.p), G_VARIANT_TYPE_BOOLEAN))
        return std::nullopt;
    GPtr<GSettings, unrefObject> settings(g_settings_new_full(schema.p, backend, nullptr));
    // Null when the user has set nothing. This tells a deliberate choice from the default even
    // where both have the same value.
    GPtr<GVariant, g_variant_unref> userValue(g_settings_get_user_value(settings.p, kEnableAnimationsKey));
    const bool enabled = g_settings_get_boolean(settings.p, kEnableAnimationsKey);
    return GSettingsReading{!enabled, userValue.p != nullptr};
}

std::optional<bool> LinuxSystemMotionSetting::kdeAnimationsDisabled(const QByteArray& kdeglobals) {
    bool inKdeGroup = false;
    std::optional<bool> disabled;
    for (const QByteArray& rawLine : kdeglobals.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // A header ends the previous group. "[KDE][$i]" still counts as the KDE group, while a
        // nested one such as "[KDE][Other]" does not.
        if (line.startsWith('[')) {
            // "[KDE]", possibly followed by KConfig flags such as "[$i]".
            inKdeGroup = line == "[KDE]" || line.startsWith("[KDE][$");
            continue;
        }
        if (!inKdeGroup)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        QByteArray name = line.left(equals).trimmed();
        // A key may carry flags too: AnimationDurationFactor[$i]=0.
        if (const qsizetype flags = name.indexOf("[$"); flags > 0)
            name = name.left(flags).trimmed();
        if (name != "AnimationDurationFactor")
            continue;
        // "0" gives true and "0.5" gives false; text that is no number leaves the result of an
        // earlier entry standing.
        bool ok = false;
        const double factor = line.mid(equals + 1).trimmed().toDouble(&ok);
        // The last valid entry wins, as in KConfig.
        if (ok)
            disabled = factor <= 0.0;
    }
    return disabled;
}

std::optional<bool> LinuxSystemMotionSetting::readKdeAnimationsDisabled(const QString& configHome) {
    QFile file(configHome + QStringLiteral("/kdeglobals"));
    // A file that cannot be opened is no opinion rather than "animations on", so the caller goes
    // on to the next source.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return kdeAnimationsDisabled(file.read(kMaxKdeglobalsBytes));
}

bool LinuxSystemMotionSetting::localAnimationsDisabled(const QString& configHome, GSettingsSchemaSource* source,
                                                       GSettingsBackend* backend) {
    // The GNOME schema is often installed on other desktops too, where its untouched default would
    // hide KDE's own choice: only a value the user set comes before KDE.
    const std::optional<GSettingsReading> gsettings = readGSettings(source, backend);
    if (gsettings && gsettings->setByUser)
        return gsettings->animationsDisabled;
    // With GSettings at its default of enabled and a KDE factor of 0, this returns true. If KDE
    // says nothing, the GSettings default decides, and without that animations stay on.
    if (const std::optional<bool> kde = readKdeAnimationsDisabled(configHome))
        return *kde;
    return gsettings ? gsettings->animationsDisabled : false;
}

std::unique_ptr<SystemMotionSetting> SystemMotionSetting::createDefault() {
    return std::make_unique<LinuxSystemMotionSetting>();
}

} // namespace lumadrop
