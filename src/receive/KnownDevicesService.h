#pragma once

#include "core/Result.h"
#include "receive/KnownDevice.h"
#include "storage/PreferenceKeys.h"

#include <QList>
#include <QStringList>

namespace lumadrop {

class EncryptedStore;
class PreferencesStore;

// The devices whose transfers may start without a question, newest first, kept in the encrypted
// store. Every operation swallows store failures into its documented fallback; add, remove and
// clear also report them, for callers that care.
class KnownDevicesService {
public:
    static constexpr const char* kStoreKey = PreferenceKeys::kKnownDevicesSecure;
    // Where an older build kept the list (a JSON array text); moved to kStoreKey on first read.
    static constexpr const char* kLegacyPreferenceKey = PreferenceKeys::kLegacyKnownDevices;

    KnownDevicesService(EncryptedStore& store, PreferencesStore& preferences);

    // Puts entry first unless it is present already; an empty entry is ignored.
    Result<void> add(const QString& entry);
    // Exact match of the whole entry; false when the list cannot be read.
    bool contains(const QString& entry);
    // In stored order; empty when the list cannot be read.
    QList<KnownDevice> getAll();
    Result<void> remove(const KnownDevice& device);
    Result<void> clear();

private:
    Result<QStringList> _read();
    Result<void> _write(const QStringList& entries);

    EncryptedStore& _store;
    PreferencesStore& _preferences;
};

} // namespace lumadrop
