#pragma once

#include "ui/AboutUpdateController.h"
#include "ui/AtmosphereClock.h"
#include "ui/LocalScreenController.h"
#include "ui/QrDialogController.h"
#include "ui/ReceiveDeskController.h"
#include "ui/SettingsScreenController.h"
#include "ui/ShellController.h"
#include "ui/SnackController.h"
#include "ui/TextComposerController.h"
#include "ui/Texts.h"
#include "ui/Theme.h"
#include "ui/UpdateBannerController.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace lumadrop {

// The desktop root's screen objects as QML sees them (Screens.transfer, Screens.settings, …). The root
// owns them and attaches this to each engine before the engine loads anything; QML never makes its own.
class Screens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(lumadrop::ShellController* shell READ shell CONSTANT)
    Q_PROPERTY(lumadrop::LocalScreenController* transfer READ transfer CONSTANT)
    Q_PROPERTY(lumadrop::ReceiveDeskController* receiveDesk READ receiveDesk CONSTANT)
    Q_PROPERTY(lumadrop::SettingsScreenController* settings READ settings CONSTANT)
    Q_PROPERTY(lumadrop::AboutUpdateController* about READ about CONSTANT)
    Q_PROPERTY(lumadrop::UpdateBannerController* updateBanner READ updateBanner CONSTANT)
    Q_PROPERTY(lumadrop::AtmosphereClock* atmosphere READ atmosphere CONSTANT)

public:
    struct Parts {
        Texts* texts = nullptr;
        Theme* theme = nullptr;
        SnackController* snack = nullptr;
        ShellController* shell = nullptr;
        LocalScreenController* transfer = nullptr;
        ReceiveDeskController* receiveDesk = nullptr;
        SettingsScreenController* settings = nullptr;
        AboutUpdateController* about = nullptr;
        UpdateBannerController* updateBanner = nullptr;
        // Each opening of the QR dialog and of the composer starts from a fresh object.
        std::function<QrDialogController*()> newQr;
        std::function<TextComposerController*()> newComposer;
        AtmosphereClock* atmosphere = nullptr;
    };

    // Every part must be set and outlive every engine this is attached to.
    explicit Screens(Parts parts, QObject* parent = nullptr);

    // Makes these the objects that engine's QML gets (for Screens, Texts, Theme and WinSnack).
    static void attach(QQmlEngine& engine, Screens& screens);
    // The objects attached to engine; null (with a message) when none are.
    static Screens* of(QJSEngine* engine);
    static Screens* create(QQmlEngine* engine, QJSEngine*);

    Texts* texts() const { return _parts.texts; }
    Theme* theme() const { return _parts.theme; }
    SnackController* snack() const { return _parts.snack; }
    ShellController* shell() const { return _parts.shell; }
    LocalScreenController* transfer() const { return _parts.transfer; }
    ReceiveDeskController* receiveDesk() const { return _parts.receiveDesk; }
    SettingsScreenController* settings() const { return _parts.settings; }
    AboutUpdateController* about() const { return _parts.about; }
    UpdateBannerController* updateBanner() const { return _parts.updateBanner; }
    // Owned by the caller's QML (collected with the dialog's content).
    Q_INVOKABLE lumadrop::QrDialogController* newQrContent() const;
    Q_INVOKABLE lumadrop::TextComposerController* newComposer() const;
    AtmosphereClock* atmosphere() const { return _parts.atmosphere; }

private:
    Parts _parts;
};

} // namespace lumadrop
