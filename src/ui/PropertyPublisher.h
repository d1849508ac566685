#pragma once

#include <QByteArray>
#include <QHash>
#include <QVariant>

class QObject;

namespace lumadrop {

// Gives a controller one notification per property without tracking each by hand: after any change the
// controller calls publish(), which announces exactly the properties whose values differ from what was
// last announced (so a countdown tick re-evaluates only what shows the countdown).
class PropertyPublisher {
public:
    // skipSignal: a notify signal the controller emits itself where its property changes.
    explicit PropertyPublisher(QByteArray skipSignal = {}) : _skipSignal(std::move(skipSignal)) {}

    // Reads every notifying, non-constant property that object's own class declares.
    void publish(QObject& object);

private:
    QByteArray _skipSignal;
    // The values last announced, by property index.
    QHash<int, QVariant> _published;
};

} // namespace lumadrop
