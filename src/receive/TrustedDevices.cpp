/*
 * Converts the typed device list for the devices property.
 */
#include "receive/TrustedDevices.h"

#include "core/VariantLists.h"

namespace lumadrop {

QVariantList TrustedDevices::deviceList() const { return VariantLists::of(devices); }

} // namespace lumadrop
