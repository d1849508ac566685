/*
 * Copies link, name and colour at construction and builds the dialog's strings from those copies,
 * so later changes in the discovery service do not show.
 */
#include "ui/QrDialogController.h"

#include "discovery/WinDiscoveryService.h"
#include "identity/PeerLink.h"
#include "ui/IsolatedText.h"
#include "ui/QrImageProvider.h"

#include <QUrl>

namespace lumadrop {

QrDialogController::QrDialogController(const WinDiscoveryService* discovery, QObject* parent)
    : QrDialogController(discovery ? discovery->myLink() : std::nullopt, discovery ? discovery->ownName() : QString(),
                         discovery ? discovery->ownColor() : 0, parent) {}

QrDialogController::QrDialogController(const std::optional<PeerLink>& link, const QString& name, qint64 color,
                                       QObject* parent)
    : QObject(parent)
    , _link(link ? link->encode() : QString())
    , _name(name)
    , _color(color) {}

QString QrDialogController::imageSource() const {
    if (_link.isEmpty())
        return {};
    // Both values go in through one arg() call: an encoded link holds sequences such as %2F, and a
    // second chained arg() would take the %2 in it for a placeholder.
    return QStringLiteral("image://%1/%2")
        .arg(QLatin1String(QrImageProvider::kName), QString::fromLatin1(QUrl::toPercentEncoding(_link)));
}

QString QrDialogController::deviceName() const { return IsolatedText::wrap(_name); }

} // namespace lumadrop
