#pragma once

#include "settings/NotificationPrefs.h"

#include <QStringView>
#include <QTimeZone>

#include <optional>

namespace lumadrop {

class AppLocalizations;
class Clock;
class LanguageNotifier;
class NotificationPrefsNotifier;

// The gate for transfer toasts (the master switch, quiet hours, previews) and the catalogue used for
// texts shown outside the window. Either holder may be absent: the defaults and English stand in.
class NotificationService {
public:
    NotificationService(const NotificationPrefsNotifier* prefs, const LanguageNotifier* language, const Clock& clock,
                        QTimeZone zone = QTimeZone::systemTimeZone());

    bool allowsTransferAlerts() const;
    bool showsPreview() const;
    // The catalogue of the current app language; English when there is none.
    const AppLocalizations& l10n() const;

private:
    friend class TestNotificationService;

    NotificationPrefs _prefs() const;
    bool _isQuietHours() const;
    // Minutes since midnight of "22:30", "10:30 pm" or "12:15 AM"; an hour of 12 without a suffix is read
    // as 0. None when the clock or its numbers do not parse.
    static std::optional<int> _parseTime(QStringView text);

    const NotificationPrefsNotifier* _prefsHolder;
    const LanguageNotifier* _language;
    const Clock& _clock;
    QTimeZone _zone;
};

} // namespace lumadrop
