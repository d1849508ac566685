#include "send/WinSelectionNotifier.h"

#include "core/Clock.h"

namespace lumadrop {

WinSelectionNotifier::WinSelectionNotifier(Clock& clock, QObject* parent) : QObject(parent), _clock(clock) {}

void WinSelectionNotifier::addFiles(const QList<PickedFile>& files) {
    if (files.isEmpty())
        return;
    _publish(_value.addFiles(files));
}

WinSendBasket WinSelectionNotifier::addFolder(const QString& path) {
    _publish(_value.addFolder(path));
    return _value;
}

void WinSelectionNotifier::addText(const QString& text, const QString& name) {
    if (text.trimmed().isEmpty())
        return;
    _publish(_value.addText(text, name, _clock.utcNow().toLocalTime()));
}

void WinSelectionNotifier::clear() { _publish(WinSendBasket()); }

void WinSelectionNotifier::_publish(WinSendBasket next) {
    // Watchers rebuild on every signal, so an operation that changed nothing stays silent.
    if (next == _value)
        return;
    WinSendBasket previous = std::exchange(_value, std::move(next));
    Q_EMIT changed(previous, _value);
}

} // namespace lumadrop
