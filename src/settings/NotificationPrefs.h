#pragma once

#include <QString>

namespace lumadrop {

class PreferencesStore;

// The notification preferences, each under its own "notif_" key. Only fileReceived, showPreview and the
// quiet hours steer anything in this app; the others are kept so that stored values survive.
struct NotificationPrefs {
    bool fileReceived = true;
    bool transferExpiry = true;
    bool transferDownloaded = true;
    bool roomActivity = true;
    bool productUpdates = false;
    bool uploadComplete = true;
    bool downloadComplete = true;
    bool showPreview = true;
    bool quietHoursEnabled = false;
    // "hour:minute", optionally followed by a space and "AM" or "PM" in any case.
    QString quietHoursFrom = QStringLiteral("10:00 PM");
    QString quietHoursTo = QStringLiteral("8:00 AM");

    // Each missing key (or a value of another type) gives its default.
    static NotificationPrefs fromStore(const PreferencesStore& store);

    bool operator==(const NotificationPrefs&) const = default;
};

} // namespace lumadrop
