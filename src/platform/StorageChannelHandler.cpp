/*
 * Answers calls on the storage channel with the free bytes behind a path. install() registers a
 * lambda that replies before it returns, and handle() maps the call to a result: unknown method,
 * bad argument, failed query or a qint64 count.
 */
#include "platform/StorageChannelHandler.h"

#include "core/Utf8.h"
#include "platform/FreeSpaceQuery.h"

namespace lumadrop {

void StorageChannelHandler::install(MethodChannelRegistry& registry) {
    registry.setHandler(kChannel, [](const QString& method, const QVariant& argument,
                                     MethodChannelRegistry::Reply reply) { reply(handle(method, argument)); });
}

MethodCallResult StorageChannelHandler::handle(const QString& method, const QVariant& argument) {
    if (method != kGetAvailableBytes)
        return MethodCallResult::notImplemented();
    // The type is tested first because toByteArray() would also convert a QString, which must be
    // refused here.
    if (argument.typeId() != QMetaType::QByteArray || argument.toByteArray().isEmpty())
        return MethodCallResult::error("INVALID_PATH", "A storage path is required");
    const std::optional<QString> path = Utf8::decodeStrict(argument.toByteArray());
    if (!path || path->isEmpty())
        return MethodCallResult::error("INVALID_PATH", "The storage path is not valid UTF-8");
    const std::optional<qint64> available = FreeSpaceQuery::availableBytes(*path);
    if (!available)
        return MethodCallResult::error("STORAGE_QUERY_FAILED", "Windows could not query the destination volume");
    return MethodCallResult::success(QVariant::fromValue<qint64>(*available));
}

} // namespace lumadrop
