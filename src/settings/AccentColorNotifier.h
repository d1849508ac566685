#pragma once

#include <QObject>
#include <QString>

namespace lumadrop {

class PreferencesStore;

// Holds the accent colour's name, always one of the palette's.
class AccentColorNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString state READ state NOTIFY changed)

public:
    explicit AccentColorNotifier(PreferencesStore& store, QObject* parent = nullptr);

    const QString& state() const { return _state; }

    // Replaces a retired or unknown stored name with the one in use.
    void load();
    void dispose() { _disposed = true; }

    // Changes the accent, then stores it; a name outside the palette is ignored.
    Q_INVOKABLE void set(const QString& name);

Q_SIGNALS:
    void changed(const QString& previous, const QString& next);

private:
    void _replace(const QString& next);

    PreferencesStore& _store;
    QString _state;
    bool _disposed = false;
};

} // namespace lumadrop
