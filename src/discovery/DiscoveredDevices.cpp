/*
 * Offers the devices to QML as variants and compares two states by loading flag and then device by
 * device, so the order of the list matters.
 */
#include "discovery/DiscoveredDevices.h"

#include "core/VariantLists.h"

#include <algorithm>

namespace lumadrop {

QVariantList DiscoveredDevices::deviceList() const { return VariantLists::of(devices); }

bool DiscoveredDevices::operator==(const DiscoveredDevices& other) const {
    return loading == other.loading &&
           std::equal(devices.begin(), devices.end(), other.devices.begin(), other.devices.end(),
                      [](const LocalDevice& a, const LocalDevice& b) { return a.hasSameFields(b); });
}

} // namespace lumadrop
