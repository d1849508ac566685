#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace lumadrop {

class Utf8 {
public:
    // Strict UTF-8: overlong forms, surrogates, code points above U+10FFFF and truncation are malformed.
    static bool isValid(QByteArrayView bytes);
    static std::optional<QString> decodeStrict(QByteArrayView bytes);
};

} // namespace lumadrop
