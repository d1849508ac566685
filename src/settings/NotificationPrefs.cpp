/*
 * Builds the notification preferences from the store, starting from the defaults of the struct and
 * overwriting each field whose key holds a value.
 */
#include "settings/NotificationPrefs.h"

#include "storage/PreferencesStore.h"

namespace lumadrop {

NotificationPrefs NotificationPrefs::fromStore(const PreferencesStore& store) {
    NotificationPrefs prefs;
    // The field is both fallback and target: for a missing key value_or() hands back the default
    // already in it, so defaults are set only in the struct.
    const auto readBool = [&store](const char* key, bool& field) {
        field = store.getBool(QString::fromLatin1(key)).value_or(field);
    };
    const auto readText = [&store](const char* key, QString& field) {
        field = store.getString(QString::fromLatin1(key)).value_or(field);
    };
    readBool("notif_fileReceived", prefs.fileReceived);
    readBool("notif_transferExpiry", prefs.transferExpiry);
    readBool("notif_transferDownloaded", prefs.transferDownloaded);
    readBool("notif_roomActivity", prefs.roomActivity);
    readBool("notif_productUpdates", prefs.productUpdates);
    readBool("notif_uploadComplete", prefs.uploadComplete);
    readBool("notif_downloadComplete", prefs.downloadComplete);
    readBool("notif_showPreview", prefs.showPreview);
    readBool("notif_quietHoursEnabled", prefs.quietHoursEnabled);
    // The hours are taken over as text without a check of their format.
    readText("notif_quietHoursFrom", prefs.quietHoursFrom);
    readText("notif_quietHoursTo", prefs.quietHoursTo);
    return prefs;
}

} // namespace lumadrop
