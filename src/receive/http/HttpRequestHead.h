#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

namespace lumadrop {

struct HttpRequestHead {
    QByteArray method;
    QByteArray target;
    int version = 11;
    QList<QPair<QByteArray, QByteArray>> fields;
    std::optional<qint64> contentLength; // when the header is present (the parser checked it is a number)
    bool chunked = false;
    bool keepAlive = true;

    QByteArray field(const QByteArray& name) const {
        for (const auto& [key, value] : fields) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};

} // namespace lumadrop
