#pragma once

#include "core/MethodChannelRegistry.h"

namespace lumadrop {

// The host's side of the storage channel: free bytes for a folder path given as UTF-8.
class StorageChannelHandler {
public:
    static inline const QString kChannel = QStringLiteral("com.orvane.lumadrop/storage");
    static inline const QString kGetAvailableBytes = QStringLiteral("getAvailableBytes");

    static void install(MethodChannelRegistry& registry);
    // The argument is the path's UTF-8 bytes (QByteArray); anything else is an invalid path.
    static MethodCallResult handle(const QString& method, const QVariant& argument);
};

} // namespace lumadrop
