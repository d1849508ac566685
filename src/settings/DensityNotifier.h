#pragma once

#include "settings/VisualDensity.h"

#include <QObject>
#include <QString>

namespace lumadrop {

class PreferencesStore;

// Holds the layout density's name. Read only: nothing in the application changes it.
class DensityNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString state READ state NOTIFY changed)

public:
    explicit DensityNotifier(PreferencesStore& store, QObject* parent = nullptr);

    const QString& state() const { return _state; }
    VisualDensity visualDensity() const { return visualDensityFor(_state); }

    void load();
    void dispose() { _disposed = true; }

    // "Compact" and "Spacious" name their densities; anything else is comfortable.
    static VisualDensity visualDensityFor(const QString& name);

Q_SIGNALS:
    void changed(const QString& previous, const QString& next);

private:
    PreferencesStore& _store;
    QString _state;
    bool _disposed = false;
};

} // namespace lumadrop
