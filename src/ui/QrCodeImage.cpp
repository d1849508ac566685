/*
 * Encodes text as UTF-8 bytes with libqrencode and paints each dark module as a block of pixels.
 * Fitting to a size renders once at one pixel a module to learn the module count, then again at
 * the final scale.
 */
#include "ui/QrCodeImage.h"

#include <qrencode.h>

#include <memory>

namespace lumadrop {

namespace {

struct QrCodeFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

} // namespace

QImage QrCodeImage::render(const QString& text, int modulePixels) {
    if (text.isEmpty() || modulePixels < 1)
        return {};
    const QByteArray utf8 = text.toUtf8();
    // 8-bit mode keeps the bytes exactly as given, whatever characters the link holds.
    const std::unique_ptr<QRcode, QrCodeFree> code(
        QRcode_encodeData(int(utf8.size()), reinterpret_cast<const unsigned char*>(utf8.constData()), 0, QR_ECLEVEL_M));
    if (!code)
        return {};
    const int width = code->width;
    QImage image(width * modulePixels, width * modulePixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < width; ++x) {
            // Only the lowest bit says dark or light; the higher bits describe the module's role.
            if ((code->data[y * width + x] & 1) == 0)
                continue;
            for (int dy = 0; dy < modulePixels; ++dy) {
                QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y * modulePixels + dy));
                for (int dx = 0; dx < modulePixels; ++dx)
                    line[x * modulePixels + dx] = kInk;
            }
        }
    }
    return image;
}

QImage QrCodeImage::renderToFit(const QString& text, int side) {
    const QImage one = render(text, 1);
    if (one.isNull())
        return one;
    // With 29 modules, a side of 200 gives 6 pixels a module and an image 174 wide.
    return render(text, std::max(1, side / one.width()));
}

} // namespace lumadrop
