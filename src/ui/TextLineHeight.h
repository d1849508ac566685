#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>

class QTextDocument;

namespace lumadrop {

// Gives every line of a text field's document a fixed height in pixels (a TextEdit has no
// lineHeight of its own). It holds through typing, pasting and a new text: whenever the document changes,
// paragraphs without the height get it.
class TextLineHeight : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(double pixels READ pixels WRITE setPixels NOTIFY pixelsChanged)

public:
    explicit TextLineHeight(QObject* parent = nullptr);

    QQuickTextDocument* document() const { return _document; }
    void setDocument(QQuickTextDocument* document);
    double pixels() const { return _pixels; }
    void setPixels(double pixels);

    static bool needs(const QTextDocument& document, double pixels);
    // Sets the height on every paragraph of the document that lacks it; true when one was changed.
    static bool apply(QTextDocument& document, double pixels);

Q_SIGNALS:
    void documentChanged();
    void pixelsChanged();

private:
    void _apply();

    QPointer<QQuickTextDocument> _document;
    QMetaObject::Connection _watch;
    double _pixels = 0;
    bool _applying = false;
};

} // namespace lumadrop
