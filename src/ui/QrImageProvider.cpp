/*
 * Decodes the id back to text, has QrCodeImage draw it and reports the size actually drawn.
 */
#include "ui/QrImageProvider.h"

#include "ui/QrCodeImage.h"

#include <QUrl>

namespace lumadrop {

QrImageProvider::QrImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage QrImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const QString text = QUrl::fromPercentEncoding(id.toUtf8());
    // An invalid size, or one with a zero side, gives 0 and so 4 pixels a module.
    const int side = requestedSize.isValid() ? std::min(requestedSize.width(), requestedSize.height()) : 0;
    const QImage image = side > 0 ? QrCodeImage::renderToFit(text, side) : QrCodeImage::render(text, 4);
    if (size)
        *size = image.size();
    return image;
}

} // namespace lumadrop
