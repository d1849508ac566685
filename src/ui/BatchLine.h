#pragma once

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace lumadrop {

// The send deck's one-line batch summary as QML reads it: text, icon and colour role.
struct BatchLine {
    Q_GADGET
    QML_VALUE_TYPE(batchLine)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString colour MEMBER colour)

public:
    QString text;
    QString icon;
    QString colour;

    friend bool operator==(const BatchLine&, const BatchLine&) = default;
};

} // namespace lumadrop
