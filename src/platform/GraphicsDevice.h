#pragma once

#include <QString>

namespace lumadrop {

// Whether the machine has a graphics device that renders for us. Without one, OpenGL runs on a CPU
// rasteriser, and the window is cheaper painted by the scene graph's own software renderer.
class GraphicsDevice {
public:
    static bool present();
    // The same question about a device folder (tests).
    static bool presentIn(const QString& deviceFolder);
};

} // namespace lumadrop
