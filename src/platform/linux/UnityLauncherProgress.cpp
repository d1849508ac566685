/*
 * Broadcasts the app's progress as a D-Bus signal, with no reply to wait for. _visible remembers
 * what was last sent, so the destructor hides the bar only if it is showing.
 */
#include "platform/linux/UnityLauncherProgress.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace lumadrop {

UnityLauncherProgress::UnityLauncherProgress(QDBusConnection bus) : _bus(std::move(bus)) {}

UnityLauncherProgress::~UnityLauncherProgress() {
    if (_visible)
        _emit(false, 0.0);
}

// 0.0 and 1.0 still show a bar; -1, 1.5 and NaN, which fails both comparisons, hide it.
void UnityLauncherProgress::setProgress(double value) {
    if (value >= 0.0 && value <= 1.0)
        _emit(true, value);
    else
        _emit(false, 0.0);
}

void UnityLauncherProgress::_emit(bool visible, double progress) {
    _visible = visible;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                                                     QStringLiteral("Update"));
    const QVariantMap properties{{QStringLiteral("progress"), progress}, {QStringLiteral("progress-visible"), visible}};
    signal << QString::fromLatin1(kAppUri) << properties;
    _bus.send(signal);
}

std::unique_ptr<TaskbarProgress> TaskbarProgress::createDefault() { return std::make_unique<UnityLauncherProgress>(); }

} // namespace lumadrop
