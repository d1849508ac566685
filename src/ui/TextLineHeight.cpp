#include "ui/TextLineHeight.h"

#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace lumadrop {

TextLineHeight::TextLineHeight(QObject* parent) : QObject(parent) {}

void TextLineHeight::setDocument(QQuickTextDocument* document) {
    if (_document == document)
        return;
    disconnect(_watch);
    _document = document;
    if (_document && _document->textDocument())
        _watch = connect(_document->textDocument(), &QTextDocument::contentsChanged, this, &TextLineHeight::_apply);
    _apply();
    Q_EMIT documentChanged();
}

void TextLineHeight::setPixels(double pixels) {
    if (qFuzzyCompare(_pixels, pixels))
        return;
    _pixels = pixels;
    _apply();
    Q_EMIT pixelsChanged();
}

namespace {

bool hasHeight(const QTextBlock& block, qreal height) {
    const QTextBlockFormat format = block.blockFormat();
    return format.lineHeightType() == QTextBlockFormat::FixedHeight && qFuzzyCompare(format.lineHeight(), height);
}

} // namespace

bool TextLineHeight::needs(const QTextDocument& document, double pixels) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (!hasHeight(block, pixels))
            return true;
    }
    return false;
}

bool TextLineHeight::apply(QTextDocument& document, double pixels) {
    const qreal height = pixels;
    bool changed = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (hasHeight(block, height))
            continue;
        QTextBlockFormat format;
        format.setLineHeight(height, QTextBlockFormat::FixedHeight);
        QTextCursor cursor(block);
        cursor.mergeBlockFormat(format);
        changed = true;
    }
    return changed;
}

void TextLineHeight::_apply() {
    // Setting the format changes the contents again: the second round finds nothing to do.
    if (_applying || _pixels <= 0 || !_document || !_document->textDocument())
        return;
    // Paragraphs lack the height only in a new document or after the whole text was replaced, whose undo
    // history is empty or gone anyway; kept out of it, an undo never takes the height back.
    QTextDocument& document = *_document->textDocument();
    if (!needs(document, _pixels))
        return;
    _applying = true;
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    apply(document, _pixels);
    document.setUndoRedoEnabled(undo);
    _applying = false;
}

} // namespace lumadrop
