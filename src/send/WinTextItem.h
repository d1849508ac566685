#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>

namespace lumadrop {

// A text to send and the .txt name it travels under.
class WinTextItem {
    Q_GADGET
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(QString filename READ filename CONSTANT)
    Q_PROPERTY(qint64 byteLength READ byteLength CONSTANT)

public:
    // Longest part of a requested name that is kept in front of ".txt", in UTF-16 code units.
    static constexpr qsizetype kMaxRequestedNameLength = 80;

    // localNow names the text when the requested name leaves nothing usable.
    WinTextItem(QString text, const std::optional<QString>& requestedName, const QDateTime& localNow);

    // Exactly as entered, not trimmed.
    const QString& text() const { return _text; }
    const QString& filename() const { return _filename; }
    qint64 byteLength() const { return _byteLength; }

    // A ".txt" name made from what the user asked for, or none when nothing usable is left.
    static std::optional<QString> fileNameFor(const std::optional<QString>& requested);
    // "Lumadrop_Text_20250114_093005.txt"
    static QString defaultFilename(const QDateTime& localNow);

    bool operator==(const WinTextItem&) const = default;

private:
    QString _text;
    QString _filename;
    qint64 _byteLength;
};

} // namespace lumadrop
