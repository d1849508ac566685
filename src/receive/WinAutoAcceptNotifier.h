#pragma once

#include "storage/PreferenceKeys.h"

#include <QObject>

namespace lumadrop {

class PreferencesStore;

// Whether transfers from trusted devices start without asking.
class WinAutoAcceptNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool state READ state NOTIFY changed)
public:
    static constexpr const char* kPreferenceKey = PreferenceKeys::kAutoAcceptKnown;

    explicit WinAutoAcceptNotifier(PreferencesStore& preferences, QObject* parent = nullptr);

    bool state() const { return _state; }

    // Shows the new value at once; when it cannot be stored, the old value comes back and the
    // answer is false.
    Q_INVOKABLE bool set(bool value);

Q_SIGNALS:
    void changed(bool previous, bool next);

private:
    PreferencesStore& _preferences;
    bool _state = false;
};

} // namespace lumadrop
