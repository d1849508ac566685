#include "protocol/TransferFileInfo.h"

namespace lumadrop {

Json TransferFileInfo::toJson() const {
    Json json = Json::object();
    // A file of a tree is named by the last component of its path (the receiver checks that they agree).
    json["name"] = (path ? path->mid(path->lastIndexOf(u'/') + 1) : name).toStdString();
    json["size"] = size;
    json["type"] = type ? Json(type->toStdString()) : Json(nullptr);
    if (sha256)
        json["sha256"] = sha256->toStdString();
    if (path) {
        json["path"] = path->toStdString();
        if (modifiedMs)
            json["modified"] = *modifiedMs;
        if (executable)
            json["executable"] = true;
    }
    return json;
}

} // namespace lumadrop
