/*
 * Gives QML its way to the desktop's controllers. attach() stores the Screens pointer on an
 * engine, and create() finds it there again, so attaching must come before QML first asks for it.
 * The long-lived object stays owned by C++, while dialog contents are made anew on each call and
 * handed to the QML engine.
 */
#include "ui/Screens.h"

#include <QQmlEngine>

namespace lumadrop {

namespace {

// The engine keeps the pointer as a dynamic property: each engine (the app's, every test's) has its own.
constexpr char kProperty[] = "_lumadropScreens";

// Explicit C++ ownership keeps the engine from deleting an object that QML merely uses; null
// passes through.
template <typename T>
T* handedToQml(T* object) {
    if (object)
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

} // namespace

Screens::Screens(Parts parts, QObject* parent) : QObject(parent), _parts(parts) {
    Q_ASSERT(_parts.texts && _parts.theme && _parts.snack && _parts.shell && _parts.transfer && _parts.receiveDesk &&
             _parts.settings && _parts.about && _parts.updateBanner && _parts.newQr && _parts.newComposer &&
             _parts.atmosphere);
}

void Screens::attach(QQmlEngine& engine, Screens& screens) {
    engine.setProperty(kProperty, QVariant::fromValue<QObject*>(&screens));
}

Screens* Screens::of(QJSEngine* engine) {
    Screens* screens = engine ? qobject_cast<Screens*>(engine->property(kProperty).value<QObject*>()) : nullptr;
    if (!screens)
        qCritical("lumadrop: no desktop root is attached to this QML engine");
    return screens;
}

QrDialogController* Screens::newQrContent() const {
    QrDialogController* content = _parts.newQr();
    // The JavaScript garbage collector may delete this object once QML drops it, so C++ must not
    // keep the pointer.
    QQmlEngine::setObjectOwnership(content, QQmlEngine::JavaScriptOwnership);
    return content;
}

TextComposerController* Screens::newComposer() const {
    TextComposerController* composer = _parts.newComposer();
    QQmlEngine::setObjectOwnership(composer, QQmlEngine::JavaScriptOwnership);
    return composer;
}

Screens* Screens::create(QQmlEngine* engine, QJSEngine*) { return handedToQml(of(engine)); }

} // namespace lumadrop
