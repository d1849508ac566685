/*
 * Answers whether a transfer alert may appear now, whether it may show details and in which
 * language. Nothing is cached: each question reads the holders' current state and the clock, so a
 * changed setting counts from the next call. Quiet hours are compared as minutes since midnight in
 * the given time zone.
 */
#include "alerts/NotificationService.h"

#include "core/Clock.h"
#include "l10n/AppLocalizations.h"
#include "settings/LanguageNotifier.h"
#include "settings/NotificationPrefsNotifier.h"

#include <QDateTime>

namespace lumadrop {

NotificationService::NotificationService(const NotificationPrefsNotifier* prefs, const LanguageNotifier* language,
                                         const Clock& clock, QTimeZone zone)
    : _prefsHolder(prefs)
    , _language(language)
    , _clock(clock)
    , _zone(std::move(zone)) {}

bool NotificationService::allowsTransferAlerts() const { return _prefs().fileReceived && !_isQuietHours(); }

bool NotificationService::showsPreview() const { return _prefs().showPreview; }

const AppLocalizations& NotificationService::l10n() const {
    if (!_language)
        return AppLocalizations::english();
    return AppLocalizations::catalogueFor(_language->state().code());
}

NotificationPrefs NotificationService::_prefs() const {
    return _prefsHolder ? _prefsHolder->state() : NotificationPrefs{};
}

bool NotificationService::_isQuietHours() const {
    const NotificationPrefs prefs = _prefs();
    if (!prefs.quietHoursEnabled)
        return false;
    const std::optional<int> start = _parseTime(prefs.quietHoursFrom);
    // A time that does not parse switches quiet hours off rather than silencing alerts.
    const std::optional<int> end = _parseTime(prefs.quietHoursTo);
    if (!start || !end)
        return false;
    const QTime local = QDateTime::fromMSecsSinceEpoch(_clock.utcNowMs(), _zone).time();
    const int now = local.hour() * 60 + local.minute();
    // The start belongs to the window and the end does not, so equal times give no quiet hours.
    // From 22:00 to 07:00 (1320 to 420) takes the other branch: 23:15 is 1395 and quiet, 07:00 is
    // 420 and not.
    if (*end >= *start)
        return *start <= now && now < *end;
    // The window crosses midnight.
    return now >= *start || now < *end;
}

std::optional<int> NotificationService::_parseTime(QStringView text) {
    const auto parts = text.split(u' ');
    const auto clock = parts.at(0).split(u':');
    if (clock.size() < 2)
        return std::nullopt;
    bool hourOk = false;
    bool minuteOk = false;
    int hour = clock.at(0).toInt(&hourOk, 10);
    const int minute = clock.at(1).toInt(&minuteOk, 10);
    if (!hourOk || !minuteOk)
        return std::nullopt;
    const QString suffix = parts.size() > 1 ? parts.at(1).toString().toUpper() : QStringLiteral("AM");
    // "10:30 pm" becomes 22 * 60 + 30 = 1350, while 12 PM stays 12.
    if (suffix == u"PM" && hour != 12)
        hour += 12;
    if (suffix == u"AM" && hour == 12)
        return minute;
    return hour * 60 + minute;
}

} // namespace lumadrop
