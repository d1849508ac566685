/*
 * Holds the text being composed together with its grapheme count, and derives the limit level,
 * counter text and counter colour from that count. The message has two ways in: setMessage for
 * edits, which refuses text over the limit, and paste, which shortens the clipboard text to fit.
 * Both store message and count before emitting messageChanged, the one signal through which the
 * derived values are read again. submit hands out trimmed copies and leaves the stored text as it
 * is.
 */
#include "ui/TextComposerController.h"

#include "l10n/AppLocalizations.h"
#include "l10n/CatalogueTexts.h"
#include "send/TextLimits.h"
#include "send/WinTextItem.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>

namespace lumadrop {

TextComposerController::TextComposerController(ScreenTexts texts, const QString& defaultName, QObject* parent)
    : QObject(parent)
    , _textSource(texts)
    , _defaultName(defaultName) {
    // The message itself stays the same here; the signal is sent because counterText is built from
    // the catalogue and has to be read again.
    _textSource.follow(this, [this] { Q_EMIT messageChanged(); });
}

const AppLocalizations& TextComposerController::_texts() const { return _textSource.catalogue(); }

void TextComposerController::setMessage(const QString& message) {
    if (message == _message)
        return;
    const qsizetype count = TextLimits::graphemeCount(message);
    // Text over the limit is refused only if it also raises the count, so an edit that shortens
    // the message gets through. Exactly the limit is accepted.
    if (count > CatalogueTexts::kTextMaxCharacters && count > _count) {
        // Refused: tell the field to show the kept message again.
        Q_EMIT messageChanged();
        return;
    }
    _message = message;
    _count = int(count);
    Q_EMIT messageChanged();
}

void TextComposerController::setFileName(const QString& fileName) {
    // This limit counts UTF-16 units, unlike the grapheme limit of the message. The comparison
    // below uses the shortened name.
    const QString kept = fileName.left(kMaxFileNameLength);
    if (kept == _fileName)
        return;
    _fileName = kept;
    Q_EMIT fileNameChanged();
}

TextLimitLevel TextComposerController::level() const { return TextLimits::levelFor(_count); }

QString TextComposerController::levelName() const {
    switch (level()) {
    case TextLimitLevel::near:
        return QStringLiteral("near");
    case TextLimitLevel::reached:
        return QStringLiteral("reached");
    case TextLimitLevel::normal:
        break;
    }
    return QStringLiteral("normal");
}

QString TextComposerController::counterText() const {
    const AppLocalizations& texts = _texts();
    QStringList parts{CatalogueTexts::textLimitCounter(texts, _count)};
    if (level() == TextLimitLevel::reached)
        parts << texts.textLimitReached();
    return CatalogueTexts::joinRuns(texts, parts, u" · ");
}

// The values repeat nearLimitAmber, failureRed and quietGrey of Theme, so a change to that palette
// has to be made here too.
QString TextComposerController::counterColor() const {
    switch (level()) {
    case TextLimitLevel::near:
        return QStringLiteral("#F5B95F");
    case TextLimitLevel::reached:
        return QStringLiteral("#FF716C");
    case TextLimitLevel::normal:
        break;
    }
    return QStringLiteral("#64758F");
}

// remove edits in place, hence the copy: _defaultName keeps its extension.
QString TextComposerController::fileNameHint() const { return QString(_defaultName).remove(QStringLiteral(".txt")); }

std::optional<TextComposerController::Paste> TextComposerController::pasteInto(const QString& message,
                                                                               int selectionStart, int selectionEnd,
                                                                               const QString& clipboard) {
    if (clipboard.isEmpty())
        return std::nullopt;
    // A selection made backwards is put in order first, so one check on from and to covers both
    // ends.
    int from = std::min(selectionStart, selectionEnd);
    int to = std::max(selectionStart, selectionEnd);
    if (from < 0 || to > message.size())
        from = to = int(message.size());
    // Selected text is replaced and so frees its space: with 100 units of which 10 are selected,
    // the room is the limit minus 90. A grapheme takes at least one unit, so the result also keeps
    // within the grapheme limit.
    const qsizetype room = CatalogueTexts::kTextMaxCharacters - (message.size() - (to - from));
    if (room <= 0)
        return std::nullopt;
    QString inserted = clipboard;
    if (inserted.size() > room) {
        qsizetype cut = room;
        // If the last unit kept is the first half of a pair, it goes too. With room for 1 unit and
        // an emoji in front, cut drops to 0 and the empty check below ends the paste.
        if (inserted.at(cut - 1).isHighSurrogate())
            --cut;
        inserted.truncate(cut);
    }
    if (inserted.isEmpty())
        return std::nullopt;
    Paste paste;
    paste.message = message.left(from) + inserted + message.mid(to);
    paste.caret = int(from + inserted.size());
    return paste;
}

int TextComposerController::pasteClipboard(int selectionStart, int selectionEnd) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // Without a clipboard the empty string makes pasteInto return nothing, and the caller gets -1.
    return paste(clipboard ? clipboard->text() : QString(), selectionStart, selectionEnd);
}

int TextComposerController::paste(const QString& clipboard, int selectionStart, int selectionEnd) {
    const std::optional<Paste> result = pasteInto(_message, selectionStart, selectionEnd, clipboard);
    if (!result)
        return -1;
    // Set directly instead of through setMessage, as pasteInto has already applied the limit; the
    // count must therefore be renewed here.
    _message = result->message;
    _count = int(TextLimits::graphemeCount(_message));
    Q_EMIT messageChanged();
    return result->caret;
}

bool TextComposerController::submit() {
    if (!canSubmit())
        return false;
    // canSubmit trims as well, so the text sent is never empty; the name may be, and the receiver
    // of the signal has to handle that.
    Q_EMIT submitted(_fileName.trimmed(), _message.trimmed());
    return true;
}

} // namespace lumadrop
