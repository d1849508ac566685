/*
 * Reads each notifying property of the object's own class and emits its signal when the value
 * differs from the one stored under its index.
 */
#include "ui/PropertyPublisher.h"

#include <QMetaProperty>
#include <QObject>

namespace lumadrop {

void PropertyPublisher::publish(QObject& object) {
    const QMetaObject& meta = *object.metaObject();
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        if (property.isConstant() || !property.hasNotifySignal())
            continue;
        if (!_skipSignal.isEmpty() && property.notifySignal().name() == _skipSignal)
            continue;
        QVariant value = property.read(&object);
        auto published = _published.find(i);
        if (published != _published.end() && *published == value)
            continue;
        // Stored before the signal goes out, so a handler that calls publish() again does not
        // announce this value twice.
        _published.insert(i, std::move(value));
        property.notifySignal().invoke(&object);
    }
}

} // namespace lumadrop
