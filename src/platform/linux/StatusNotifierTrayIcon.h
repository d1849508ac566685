#pragma once

#include "platform/TrayIcon.h"
#include "platform/linux/StatusNotifierTypes.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>

#include <memory>

namespace lumadrop {

class DBusMenuExporter;

// The tray icon as a StatusNotifierItem of our own, registered with the desktop's watcher. Qt decides
// once per process whether its tray icons use the watcher; this item serves a watcher that started after
// that decision. The item takes a name of its own on the bus, so releasing the name takes it off the tray.
class StatusNotifierTrayIcon : public QObject, public TrayIcon {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(QList<lumadrop::StatusNotifierPixmap> IconPixmap READ iconPixmap)
    Q_PROPERTY(lumadrop::StatusNotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    static constexpr const char* kWatcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
    static constexpr const char* kItemPath = "/StatusNotifierItem";
    static constexpr const char* kMenuPath = "/MenuBar";
    static constexpr const char* kItemId = "lumadrop";

    explicit StatusNotifierTrayIcon(QDBusConnection bus, QObject* parent = nullptr);
    ~StatusNotifierTrayIcon() override;

    bool setIcon() override;
    bool setTooltip(const QString& text) override;
    bool setMenu(const QList<TrayMenuEntry>& entries) override;
    bool listen(Listener listener) override;
    void popUpMenu() override;
    bool destroy(int waitMs) override;

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QString::fromLatin1(kItemId); }
    QString title() const { return _tooltip; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconName() const;
    QList<StatusNotifierPixmap> iconPixmap() const { return _pixmaps; }
    StatusNotifierToolTip toolTip() const;
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(QString::fromLatin1(kMenuPath)); }

public Q_SLOTS:
    Q_SCRIPTABLE void Activate(int x, int y);
    Q_SCRIPTABLE void SecondaryActivate(int x, int y);
    Q_SCRIPTABLE void ContextMenu(int x, int y);
    Q_SCRIPTABLE void Scroll(int delta, const QString& orientation);

Q_SIGNALS:
    Q_SCRIPTABLE void NewTitle();
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewToolTip();
    Q_SCRIPTABLE void NewStatus(const QString& status);

private:
    // After the host's call has returned: what it starts may take the item off the bus.
    void _tell(Event event);
    void _registerWithWatcher();

    QDBusConnection _bus;
    QString _serviceName;
    std::unique_ptr<DBusMenuExporter> _menu;
    QList<StatusNotifierPixmap> _pixmaps;
    QString _tooltip;
    Listener _listener;
    bool _exported = false;
};

} // namespace lumadrop
