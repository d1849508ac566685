#include "platform/GraphicsDevice.h"

namespace lumadrop {

// Direct3D is always there; where no adapter is, the system's own software adapter stands in.
bool GraphicsDevice::present() { return true; }

bool GraphicsDevice::presentIn(const QString&) { return true; }

} // namespace lumadrop
