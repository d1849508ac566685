#pragma once

#include <QMetaType>
#include <QString>

namespace lumadrop {

// One device orb of the transfer page's row, as its delegate shows and speaks it.
struct DeviceOrbRow {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString ip MEMBER ip)
    Q_PROPERTY(qint64 color MEMBER color)
    Q_PROPERTY(QString initials MEMBER initials)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QString statusColour MEMBER statusColour)
    Q_PROPERTY(bool selected MEMBER selected)
    Q_PROPERTY(bool inBatch MEMBER inBatch)
    // "preparing", "waiting", "sending", "sent", "failed", "cancelled"; empty outside a batch.
    Q_PROPERTY(QString phase MEMBER phase)
    Q_PROPERTY(double progress MEMBER progress)
    Q_PROPERTY(bool tappable MEMBER tappable)
    Q_PROPERTY(QString failureText MEMBER failureText)
    Q_PROPERTY(QString accessibleName MEMBER accessibleName)

public:
    QString name; // isolated for display
    QString ip;
    qint64 color = 0;
    QString initials;
    QString status;
    QString statusColour;
    bool selected = false;
    bool inBatch = false;
    QString phase;
    double progress = 0;
    bool tappable = false;
    QString failureText;
    QString accessibleName;

    friend bool operator==(const DeviceOrbRow&, const DeviceOrbRow&) = default;
};

} // namespace lumadrop

Q_DECLARE_METATYPE(lumadrop::DeviceOrbRow)
