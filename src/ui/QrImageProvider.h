#pragma once

#include <QQuickImageProvider>

namespace lumadrop {

// "image://lumadropqr/<percent-encoded text>" shows the text as a QR code (see QrCodeImage), as large
// as the requested size allows in whole pixels per module.
class QrImageProvider : public QQuickImageProvider {
public:
    static constexpr const char* kName = "lumadropqr";

    QrImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace lumadrop
