#include "protocol/TransferFileInfo.h"

namespace lumadrop {

Json TransferFileInfo::toJson() const {
    Json json = Json::object();
    json["name"] = name.toStdString();
    json["size"] = size;
    json["type"] = type ? Json(type->toStdString()) : Json(nullptr);
    if (sha256)
        json["sha256"] = sha256->toStdString();
    return json;
}

} // namespace lumadrop
