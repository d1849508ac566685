#pragma once

#include <QString>
#include <QVariant>

namespace lumadrop {

// The reply to a method-channel call: a value, an error with code and message, or "not implemented".
struct MethodCallResult {
    enum class Kind { Success, Error, NotImplemented };

    Kind kind = Kind::NotImplemented;
    QVariant value;
    QString code;
    QString message;

    static MethodCallResult success(QVariant value) { return {Kind::Success, std::move(value), {}, {}}; }
    static MethodCallResult error(QString code, QString message) {
        return {Kind::Error, {}, std::move(code), std::move(message)};
    }
    static MethodCallResult notImplemented() { return {}; }
};

} // namespace lumadrop
