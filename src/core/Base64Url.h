#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QByteArrayView>

namespace lumadrop {

// Base64 as the proof uses it: written with the URL-safe alphabet, read leniently (missing "=" padding,
// either alphabet) but strictly otherwise.
class Base64Url {
public:
    enum class Padding { Keep, Strip };

    static QByteArray encode(QByteArrayView bytes, Padding padding);
    // Error "invalid_base64" for any character outside both alphabets, misplaced or excess "=", or a
    // length that no encoding can have.
    static Result<QByteArray> decode(QByteArrayView text);
};

} // namespace lumadrop
