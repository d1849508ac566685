#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace lumadrop {

// The app root's locations: "/home" and "/receive" show the shell, "/settings" the shell with its
// settings page, anything else the error page.
class AppRouter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    Q_PROPERTY(Page page READ page NOTIFY locationChanged)
    Q_PROPERTY(bool settingsOpen READ settingsOpen NOTIFY locationChanged)

public:
    enum class Page { Shell, Error };
    Q_ENUM(Page)

    struct Resolved {
        QString location; // after the default and the redirects
        Page page;
        bool settingsOpen;
        bool operator==(const Resolved&) const = default;
    };

    static inline const QString kHome = QStringLiteral("/home");
    static Resolved resolve(const QString& location);

    explicit AppRouter(QObject* parent = nullptr);

    const QString& location() const { return _current.location; }
    Page page() const { return _current.page; }
    bool settingsOpen() const { return _current.settingsOpen; }

    Q_INVOKABLE void go(const QString& location);

Q_SIGNALS:
    void locationChanged();

private:
    Resolved _current;
};

} // namespace lumadrop
