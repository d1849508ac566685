#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lumadrop {

class WinDiscoveryService;
struct PeerLink;

// The QR dialog's content, taken once when the dialog is built: this device's peer link (none without a
// usable address or certificate), its announced name and colour.
class QrDialogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the desktop root: Screens.newQrContent()")
    Q_PROPERTY(bool ready READ ready CONSTANT)
    Q_PROPERTY(QString link READ link CONSTANT)
    // The image source for the QR card; empty when not ready.
    Q_PROPERTY(QString imageSource READ imageSource CONSTANT)
    Q_PROPERTY(QString deviceName READ deviceName CONSTANT)
    Q_PROPERTY(int deviceColor READ deviceColor CONSTANT)

public:
    QrDialogController(const std::optional<PeerLink>& link, const QString& name, qint64 color,
                       QObject* parent = nullptr);
    explicit QrDialogController(const WinDiscoveryService* discovery, QObject* parent = nullptr);

    bool ready() const { return !_link.isEmpty(); }
    const QString& link() const { return _link; }
    QString imageSource() const;
    QString deviceName() const;
    int deviceColor() const { return int(_color); }

private:
    QString _link;
    QString _name;
    qint64 _color = 0;
};

} // namespace lumadrop
