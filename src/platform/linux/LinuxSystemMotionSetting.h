#pragma once

#include "platform/SystemMotionSetting.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

// GIO's own declarations, repeated so that users of this header need not include GIO.
typedef struct _GSettingsSchemaSource GSettingsSchemaSource;
typedef struct _GSettingsBackend GSettingsBackend;

namespace lumadrop {

// The desktop's "animations off" choice. Asked in order: the settings portal, GSettings set by the
// user, KDE's kdeglobals, then GSettings' own default; false when none of them answers.
class LinuxSystemMotionSetting : public SystemMotionSetting {
public:
    static constexpr const char* kGnomeInterfaceSchema = "org.gnome.desktop.interface";
    static constexpr const char* kEnableAnimationsKey = "enable-animations";
    static constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kPortalInterface = "org.freedesktop.portal.Settings";
    // The portal is started on demand when it is not running yet; past this the other sources answer.
    static constexpr int kPortalTimeoutMs = 2000;

    struct GSettingsReading {
        bool animationsDisabled;
        bool setByUser; // false: the schema's (or the vendor's) default
    };

    // An empty config home means $XDG_CONFIG_HOME, else ~/.config.
    explicit LinuxSystemMotionSetting(QDBusConnection bus = QDBusConnection::sessionBus(), QString configHome = {},
                                      int portalTimeoutMs = kPortalTimeoutMs);

    void queryAnimationsDisabled(std::function<void(bool disabled)> done) override;

    // The portal answers with the value wrapped in a variant inside a variant; older versions wrap it
    // once. None unless a bool is inside.
    static std::optional<bool> portalAnimationsDisabled(const QVariant& answer);
    // Null source or backend: the default ones. None when the schema or its key is not installed.
    static std::optional<GSettingsReading> readGSettings(GSettingsSchemaSource* source = nullptr,
                                                         GSettingsBackend* backend = nullptr);
    // From the text of kdeglobals: [KDE] AnimationDurationFactor, 0 meaning no animations.
    static std::optional<bool> kdeAnimationsDisabled(const QByteArray& kdeglobals);
    static std::optional<bool> readKdeAnimationsDisabled(const QString& configHome);

    // Everything after the portal, in order (null source or backend: the default ones).
    static bool localAnimationsDisabled(const QString& configHome, GSettingsSchemaSource* source = nullptr,
                                        GSettingsBackend* backend = nullptr);

private:
    QDBusConnection _bus;
    QString _configHome;
    int _portalTimeoutMs;
    // Owns pending portal calls, so that none answers after this object is gone.
    QObject _calls;
};

} // namespace lumadrop
