#pragma once

#include "core/MethodChannelRegistry.h"

#include <functional>
#include <optional>

namespace lumadrop {

// Free space of the save folder's volume, asked of the host over the storage channel.
class StorageCapacityService {
public:
    explicit StorageCapacityService(const MethodChannelRegistry& channels) : _channels(channels) {}

    // done gets none when the answer is unknown: no channel, an error reply, or a negative number.
    void availableBytes(const QString& path, std::function<void(std::optional<qint64>)> done) const;

private:
    const MethodChannelRegistry& _channels;
};

} // namespace lumadrop
