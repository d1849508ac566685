#pragma once

#include "storage/PreferenceKeys.h"

#include <QMetaType>
#include <QString>

#include <optional>

namespace lumadrop {

// General behaviour settings, replaced whole on every change.
struct GeneralPrefs {
    Q_GADGET
    Q_PROPERTY(QString defaultTransferMode MEMBER defaultTransferMode CONSTANT)
    Q_PROPERTY(QString fileSizeWarning MEMBER fileSizeWarning CONSTANT)
    Q_PROPERTY(bool launchAtStartup MEMBER launchAtStartup CONSTANT)
    Q_PROPERTY(bool openOnComplete MEMBER openOnComplete CONSTANT)
    Q_PROPERTY(bool closeToTray MEMBER closeToTray CONSTANT)
    Q_PROPERTY(qint64 fileSizeWarningBytes READ fileSizeWarningBytes CONSTANT)

public:
    QString defaultTransferMode = QString::fromLatin1(PreferenceKeys::kDefaultTransferModeDefault);
    QString fileSizeWarning = QString::fromLatin1(PreferenceKeys::kFileSizeWarningDefault);
    bool launchAtStartup = PreferenceKeys::kLaunchAtStartupDefault;
    bool openOnComplete = PreferenceKeys::kOpenOnCompleteDefault;
    bool closeToTray = PreferenceKeys::kCloseToTrayDefault;

    // The fields copyWith may replace; defaultTransferMode is always carried over.
    struct Changes {
        std::optional<QString> fileSizeWarning = {};
        std::optional<bool> launchAtStartup = {};
        std::optional<bool> openOnComplete = {};
        std::optional<bool> closeToTray = {};
    };
    GeneralPrefs copyWith(const Changes& changes) const;

    // Files larger than this many bytes are confirmed before they are added; -1 = never ask.
    qint64 fileSizeWarningBytes() const { return warningBytesFor(fileSizeWarning); }
    // "Off" and any text the settings screen does not offer give -1.
    static qint64 warningBytesFor(const QString& threshold);

    bool operator==(const GeneralPrefs&) const = default;
};

} // namespace lumadrop

Q_DECLARE_METATYPE(lumadrop::GeneralPrefs)
