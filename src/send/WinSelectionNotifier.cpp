/*
 * Turns each change asked for into a new basket and passes it to StatePublisher through one
 * private method. Empty file lists and blank texts stop before that point.
 */
#include "send/WinSelectionNotifier.h"

#include "core/Clock.h"
#include "core/StatePublisher.h"

namespace lumadrop {

WinSelectionNotifier::WinSelectionNotifier(Clock& clock, QObject* parent) : QObject(parent), _clock(clock) {}

void WinSelectionNotifier::addFiles(const QList<PickedFile>& files) {
    if (files.isEmpty())
        return;
    _publish(_state.addFiles(files));
}

WinSendBasket WinSelectionNotifier::addFolder(const QString& path) {
    // A folder that is already present yields an equal basket, and that is still passed on.
    _publish(_state.addFolder(path));
    return _state;
}

void WinSelectionNotifier::addText(const QString& text, const QString& name) {
    if (text.trimmed().isEmpty())
        return;
    _publish(_state.addText(text, name, _clock.utcNow().toLocalTime()));
}

void WinSelectionNotifier::clear() { _publish(WinSendBasket()); }

void WinSelectionNotifier::_publish(WinSendBasket next) { StatePublisher::publish(this, _state, std::move(next)); }

} // namespace lumadrop
