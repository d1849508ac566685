#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

namespace lumadrop {

// The wire records of a StatusNotifierItem and of the com.canonical.dbusmenu menu it exports.

// One image of the icon: ARGB32 pixels in network byte order, (iiay).
struct StatusNotifierPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};

// The tooltip: icon name, icon images, title and body, (sa(iiay)ss).
struct StatusNotifierToolTip {
    QString iconName;
    QList<StatusNotifierPixmap> pixmaps;
    QString title;
    QString body;
};

// One node of the menu's layout with its children, (ia{sv}av).
struct DBusMenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};

// The properties of one entry, (ia{sv}).
struct DBusMenuItemProperties {
    int id = 0;
    QVariantMap properties;
};

// One event of a group, (isvu).
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

// Registers the records with Qt D-Bus; call before exporting an object that uses them.
void registerStatusNotifierTypes();

QDBusArgument& operator<<(QDBusArgument& out, const StatusNotifierPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& in, StatusNotifierPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& out, const StatusNotifierToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& in, StatusNotifierToolTip& toolTip);
QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuItemProperties& item);
QDBusArgument& operator<<(QDBusArgument& out, const DBusMenuEvent& event);
const QDBusArgument& operator>>(const QDBusArgument& in, DBusMenuEvent& event);

} // namespace lumadrop

Q_DECLARE_METATYPE(lumadrop::StatusNotifierPixmap)
Q_DECLARE_METATYPE(lumadrop::StatusNotifierToolTip)
Q_DECLARE_METATYPE(lumadrop::DBusMenuLayoutItem)
Q_DECLARE_METATYPE(lumadrop::DBusMenuItemProperties)
Q_DECLARE_METATYPE(lumadrop::DBusMenuEvent)
