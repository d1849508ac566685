#pragma once

#include "platform/TrayIcon.h"
#include "platform/linux/StatusNotifierTypes.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

namespace lumadrop {

// The tray menu on the session bus as com.canonical.dbusmenu: a flat list of entries under the root (id 0),
// read by the tray host, which draws it and reports the entry clicked.
class DBusMenuExporter : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    // The protocol version this exporter speaks.
    static constexpr uint kVersion = 3;

    explicit DBusMenuExporter(QObject* parent = nullptr);

    void setEntries(const QList<TrayMenuEntry>& entries);
    // Runs for each click on an entry, with the entry's identifier, after the host's call has returned.
    void onChosen(std::function<void(int id)> chosen) { _chosen = std::move(chosen); }

    uint version() const { return kVersion; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    Q_SCRIPTABLE uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                lumadrop::DBusMenuLayoutItem& layout);
    Q_SCRIPTABLE QList<lumadrop::DBusMenuItemProperties> GetGroupProperties(const QList<int>& ids,
                                                                            const QStringList& propertyNames);
    Q_SCRIPTABLE QDBusVariant GetProperty(int id, const QString& name);
    Q_SCRIPTABLE void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    Q_SCRIPTABLE QList<int> EventGroup(const QList<lumadrop::DBusMenuEvent>& events);
    Q_SCRIPTABLE bool AboutToShow(int id);
    Q_SCRIPTABLE QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

Q_SIGNALS:
    Q_SCRIPTABLE void LayoutUpdated(uint revision, int parent);

private:
    QVariantMap _properties(int id, const QStringList& names) const;
    bool _has(int id) const;

    QList<TrayMenuEntry> _entries;
    uint _revision = 1;
    std::function<void(int)> _chosen;
};

} // namespace lumadrop
