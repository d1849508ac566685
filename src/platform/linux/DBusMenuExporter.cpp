/*
 * Serves a flat tray menu to the tray host over D-Bus. setEntries() replaces the list and signals
 * a new revision; the host reads the entries back through GetLayout and the property calls, which
 * draw on _properties(). Clicks come in through Event or EventGroup and end in the _chosen
 * callback, run from the event loop. Id 0 stands for the root, so _properties() finds an entry
 * only under another id.
 */
#include "platform/linux/DBusMenuExporter.h"

#include <QMetaObject>

#include <algorithm>

namespace lumadrop {

DBusMenuExporter::DBusMenuExporter(QObject* parent) : QObject(parent) {}

void DBusMenuExporter::setEntries(const QList<TrayMenuEntry>& entries) {
    _entries = entries;
    // The revision goes up before the signal is sent: the first call announces 2, and GetLayout
    // then returns the same number. Parent 0 marks the whole menu as changed.
    Q_EMIT LayoutUpdated(++_revision, 0);
}

bool DBusMenuExporter::_has(int id) const {
    return std::any_of(_entries.begin(), _entries.end(), [id](const TrayMenuEntry& e) { return e.id == id; });
}

QVariantMap DBusMenuExporter::_properties(int id, const QStringList& names) const {
    QVariantMap all;
    if (id == 0) {
        all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else {
        for (const TrayMenuEntry& entry : _entries) {
            if (entry.id != id)
                continue;
            if (entry.separator) {
                all.insert(QStringLiteral("type"), QStringLiteral("separator"));
            } else {
                all.insert(QStringLiteral("label"), entry.label);
                all.insert(QStringLiteral("enabled"), true);
                all.insert(QStringLiteral("visible"), true);
            }
        }
    }
    // No names means all properties; otherwise a name the entry does not have is left out without
    // an error.
    if (names.isEmpty())
        return all;
    QVariantMap some;
    for (const QString& name : names)
        if (all.contains(name))
            some.insert(name, all.value(name));
    return some;
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                 DBusMenuLayoutItem& layout) {
    layout = {parentId, _properties(parentId, propertyNames), {}};
    // Only the root has children; a depth of 0 asks for the node alone.
    if (parentId == 0 && recursionDepth != 0)
        for (const TrayMenuEntry& entry : _entries)
            layout.children.append({entry.id, _properties(entry.id, propertyNames), {}});
    return _revision;
}

QList<DBusMenuItemProperties> DBusMenuExporter::GetGroupProperties(const QList<int>& ids,
                                                                   const QStringList& propertyNames) {
    QList<DBusMenuItemProperties> found;
    for (int id : ids)
        if (id == 0 || _has(id))
            found.append({id, _properties(id, propertyNames)});
    return found;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString& name) {
    return QDBusVariant(_properties(id, {name}).value(name));
}

void DBusMenuExporter::Event(int id, const QString& eventId, const QDBusVariant& /*data*/, uint /*timestamp*/) {
    if (eventId != QLatin1String("clicked") || !_has(id))
        return;
    // After the reply: the choice may take this menu off the bus (quit).
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            // Read when the queued call runs, so the callback set by then is used, if there is
            // one.
            if (_chosen)
                _chosen(id);
        },
        Qt::QueuedConnection);
}

// Known ids go through Event(), which still drops anything but a click. With only entry 3 in the
// menu, events for 3 and 99 handle 3 and return 99.
QList<int> DBusMenuExporter::EventGroup(const QList<DBusMenuEvent>& events) {
    QList<int> unknown;
    for (const DBusMenuEvent& event : events) {
        if (_has(event.id))
            Event(event.id, event.eventId, event.data, event.timestamp);
        else
            unknown.append(event.id);
    }
    return unknown;
}

// False tells the host that the layout it has is current, since setEntries() announces changes
// itself.
bool DBusMenuExporter::AboutToShow(int /*id*/) { return false; }

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    idErrors.clear();
    for (int id : ids)
        if (id != 0 && !_has(id))
            idErrors.append(id);
    return {};
}

} // namespace lumadrop
