#include "platform/GraphicsDevice.h"

#include <QDir>

namespace lumadrop {

bool GraphicsDevice::present() { return presentIn(QStringLiteral("/dev/dri")); }

// Mesa falls back to its CPU rasteriser when the kernel offers no DRM node.
bool GraphicsDevice::presentIn(const QString& deviceFolder) {
    const QStringList nodes = QDir(deviceFolder)
                                  .entryList({QStringLiteral("renderD*"), QStringLiteral("card*")},
                                             QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    return !nodes.isEmpty();
}

} // namespace lumadrop
