#pragma once

#include "core/Result.h"
#include "storage/PreferenceKeys.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lumadrop {

class PreferencesStore;

// The device's own name and colour index: created once on first read, stored at once, cached for the
// life of this object (the composition root keeps one per process). Also the name words, palette and
// badge initials the screens use.
class DeviceNameUtils {
public:
    // Uniform draw from 0 to bound - 1; the default is the system's secure random source.
    using RandomSource = std::function<quint32(quint32 bound)>;

    static inline const QString kNameKey = QString::fromLatin1(PreferenceKeys::kDeviceName);
    static inline const QString kColorKey = QString::fromLatin1(PreferenceKeys::kDeviceColor);
    static constexpr int kColorCount = 4;
    // The rename dialog's limit, and how many random names it tries before cutting one to fit.
    static constexpr int kMaxUserNameLength = 15;
    static constexpr int kRandomNameAttempts = 20;

    explicit DeviceNameUtils(PreferencesStore& store, RandomSource random = {});

    // A store failure (error "preferences_write_failed") is passed on and nothing is cached.
    Result<QString> getDeviceName();
    // Stored as given: callers trim and check.
    Result<void> setDeviceName(const QString& name);
    // The stored index is returned unclamped.
    Result<qint64> getDeviceColorIndex();
    Result<void> setDeviceColor(qint64 index);

    QString _generateName() const;
    // First generated name shorter than the rename limit, else one cut to it.
    QString randomNameWithinRenameLimit() const;

    // ARGB of the palette entry; the index is clamped to the palette first.
    static quint32 colorFromIndex(qint64 index);
    static QString initials(const QString& name);

    static const QStringList& adjectives();
    static const QStringList& nouns();

private:
    PreferencesStore& _store;
    RandomSource _random;
    std::optional<QString> _name;
    std::optional<qint64> _color;
};

} // namespace lumadrop
