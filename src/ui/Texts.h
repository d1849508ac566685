#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace lumadrop {

// The message catalogue for QML: Texts.s.<key> is the text of the chosen language (plural keys give
// their "other" form), and bindings follow a language change.
class Texts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // A variant holding the map: QML reads its keys as properties, and the linter does not take every key
    // for a missing member of QVariantMap.
    Q_PROPERTY(QVariant s READ stringsVariant NOTIFY languageChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)

public:
    // No default constructor: QML would prefer it to create() and make a second catalogue.
    explicit Texts(QObject* parent);
    // QML gets the desktop root's object (see Screens).
    static Texts* create(QQmlEngine* engine, QJSEngine*);

    const QVariantMap& strings() const { return _strings; }
    QVariant stringsVariant() const { return _strings; }
    const QString& language() const { return _language; }
    // A stored code such as "de" or "zh_TW"; unknown codes give English.
    void setLanguage(const QString& code);

Q_SIGNALS:
    void languageChanged();

private:
    void _fill();

    QString _language = QStringLiteral("en");
    QVariantMap _strings;
};

} // namespace lumadrop
