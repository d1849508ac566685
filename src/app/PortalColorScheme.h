#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>

#include <optional>

namespace lumadrop {

// The desktop's light or dark preference from the freedesktop settings portal, followed as it changes.
// Without a portal nothing is reported and the app stays dark.
class PortalColorScheme : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 2000;

    explicit PortalColorScheme(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    void start();

    // "color-scheme": 1 prefers dark, 2 prefers light, 0 says nothing (dark here). The answer comes
    // wrapped in one or two variants.
    static std::optional<bool> darkFromAnswer(const QVariant& answer);

Q_SIGNALS:
    void darkChanged(bool dark);

private Q_SLOTS:
    void _onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    QDBusConnection _bus;
};

} // namespace lumadrop
