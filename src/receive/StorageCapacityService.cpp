/*
 * Asks the storage channel for the free bytes at a path and turns its reply into a number or none.
 */
#include "receive/StorageCapacityService.h"

#include "platform/StorageChannelHandler.h"

namespace lumadrop {

void StorageCapacityService::availableBytes(const QString& path,
                                            std::function<void(std::optional<qint64>)> done) const {
    _channels.invoke(StorageChannelHandler::kChannel, StorageChannelHandler::kGetAvailableBytes, path.toUtf8(),
                     [done = std::move(done)](MethodCallResult result) {
                         bool isNumber = false;
                         const qint64 bytes = result.value.toLongLong(&isNumber);
                         // toLongLong gives 0 for a value that is no number, so without isNumber
                         // an unreadable reply would pass for a full disk.
                         if (result.kind != MethodCallResult::Kind::Success || !isNumber || bytes < 0) {
                             done(std::nullopt);
                             return;
                         }
                         done(bytes);
                     });
}

} // namespace lumadrop
