#pragma once

#include <QImage>
#include <QString>

namespace lumadrop {

// A text drawn as a QR code: version chosen by the encoder, error correction level M, square modules in
// #0B1220 on white, no quiet zone (whoever shows it leaves a white margin).
class QrCodeImage {
public:
    static constexpr QRgb kInk = 0xFF0B1220;

    // Each module drawn modulePixels square; a null image when the text cannot be encoded (too long).
    static QImage render(const QString& text, int modulePixels = 1);
    // The smallest multiple of the module count that fits in side pixels (at least one pixel a module).
    static QImage renderToFit(const QString& text, int side);
};

} // namespace lumadrop
