#pragma once

#include "send/TextLimitLevel.h"
#include "ui/ScreenTexts.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace lumadrop {

class AppLocalizations;

// The text composer's logic: the message's length in user-perceived characters (an emoji sequence or a
// letter with its combining marks is one), its limit level and counter, paste into the message, and the
// answer on submit. One instance per opening of the dialog.
class TextComposerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the desktop root: Screens.newComposer()")
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(int characterCount READ characterCount NOTIFY messageChanged)
    // "normal", "near" or "reached".
    Q_PROPERTY(QString level READ levelName NOTIFY messageChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY messageChanged)
    Q_PROPERTY(QString counterColor READ counterColor NOTIFY messageChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY messageChanged)
    // The file-name field's hint: the default name without ".txt".
    Q_PROPERTY(QString fileNameHint READ fileNameHint CONSTANT)

public:
    static constexpr int kMaxFileNameLength = 80;

    TextComposerController(ScreenTexts texts, const QString& defaultName, QObject* parent = nullptr);

    // Where the caret goes and what the message becomes after a paste; none when nothing is pasted.
    struct Paste {
        QString message;
        int caret = 0;
    };
    // selectionStart/End are the message's selection in UTF-16 units; an invalid selection (negative or
    // out of range) inserts at the end. Room is counted in UTF-16 units of the stored message, and a cut
    // never splits a surrogate pair.
    static std::optional<Paste> pasteInto(const QString& message, int selectionStart, int selectionEnd,
                                          const QString& clipboard);

    const QString& message() const { return _message; }
    // Input past the limit is refused: the message keeps its previous value.
    void setMessage(const QString& message);
    const QString& fileName() const { return _fileName; }
    void setFileName(const QString& fileName);
    int characterCount() const { return _count; }
    TextLimitLevel level() const;
    QString levelName() const;
    QString counterText() const;
    QString counterColor() const;
    bool canSubmit() const { return !_message.trimmed().isEmpty(); }
    QString fileNameHint() const;

    // Pastes the clipboard's text at the selection; returns the caret position, or -1 when nothing changed.
    Q_INVOKABLE int paste(const QString& clipboard, int selectionStart, int selectionEnd);
    // The same with the system clipboard's plain text.
    Q_INVOKABLE int pasteClipboard(int selectionStart, int selectionEnd);
    // Emits submitted with the trimmed name and text when the message is not blank.
    Q_INVOKABLE bool submit();

Q_SIGNALS:
    void messageChanged();
    void fileNameChanged();
    void submitted(const QString& name, const QString& text);

private:
    const AppLocalizations& _texts() const;

    ScreenTexts _textSource;
    QString _defaultName;
    QString _message;
    QString _fileName;
    int _count = 0;
};

} // namespace lumadrop
