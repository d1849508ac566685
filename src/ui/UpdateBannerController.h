#pragma once

#include "ui/PropertyPublisher.h"
#include "ui/ScreenTexts.h"
#include "update/WinUpdateInfo.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lumadrop {

class AppLocalizations;
class WinReceiveNotifier;
class WinSendBatchNotifier;
class WinUpdateActions;
class WinUpdateService;

// The update card in the window's bottom-left corner: offers the update, shows the download and offers the
// restart, never while a transfer is busy. Its dismissal and failure flag last as long as the card.
class UpdateBannerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the desktop root makes it: use Screens.updateBanner")
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    // "download" or "restart".
    Q_PROPERTY(QString icon READ icon NOTIFY iconChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool hasButton READ hasButton NOTIFY hasButtonChanged)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY buttonTextChanged)
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY buttonEnabledChanged)
    Q_PROPERTY(bool closable READ closable NOTIFY closableChanged)
    Q_PROPERTY(bool showProgress READ showProgress NOTIFY showProgressChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString closeTip READ closeTip NOTIFY closeTipChanged)
    Q_PROPERTY(double gap READ gap CONSTANT)

public:
    static constexpr double kMaxWidth = 380;
    static constexpr double kProgressWidth = 220;
    static constexpr int kMotionMs = 240;
    static constexpr double kLeft = 20;
    static constexpr double kBottom = 20;
    // Between the card and the mode dock beside it, or above it.
    static constexpr double kGap = 12;
    // Narrower than this beside the dock the card's two lines would cut its text: it moves above the dock.
    static constexpr double kMinBesideWidth = 300;

    enum class Row { hidden, downloading, ready, readyBusy, failed, available, availableBusy };
    Q_ENUM(Row)

    // What the card is given to show.
    struct Inputs {
        std::optional<WinUpdateInfo> available;
        std::optional<double> progress; // a download runs
        bool installerReady = false;
        bool transferBusy = false;
    };
    struct View {
        Row row = Row::hidden;
        QString icon;
        QString text;
        QString button; // empty: no button
        bool buttonEnabled = false;
        bool closable = false;
        std::optional<double> progress;
    };

    // First matching row wins.
    static View view(const Inputs& inputs, const std::optional<QString>& dismissedVersion, bool failed,
                     const AppLocalizations& texts);
    // The card's distance from the bottom edge of the content for a window width.
    // The card sits in the bottom-left corner beside the mode dock while it fits between the left inset and
    // the dock (given as the dock's left edge), narrowed as far as kMinBesideWidth; otherwise the transfer
    // page leaves a band above the dock for it. Either way it covers nothing.
    static double gap() { return kGap; }
    Q_INVOKABLE static bool fitsBeside(double dockLeft);
    Q_INVOKABLE static double cardWidth(double dockLeft, double windowWidth);
    Q_INVOKABLE static double besideWidth(double dockLeft);
    Q_INVOKABLE static double liftedWidth(double windowWidth);

    // Any of them may be null (a window without services shows nothing).
    UpdateBannerController(WinUpdateService* service, WinUpdateActions* actions, WinSendBatchNotifier* send,
                           WinReceiveNotifier* receive, ScreenTexts texts, QObject* parent = nullptr);

    // Shows given inputs instead of the service's (a card without a service; the service's next change
    // replaces them).
    void show(const Inputs& inputs);

    Row row() const { return _view.row; }
    bool shown() const { return _view.row != Row::hidden; }
    const QString& icon() const { return _view.icon; }
    const QString& text() const { return _view.text; }
    bool hasButton() const { return !_view.button.isEmpty(); }
    const QString& buttonText() const { return _view.button; }
    bool buttonEnabled() const { return _view.buttonEnabled; }
    bool closable() const { return _view.closable; }
    bool showProgress() const { return _view.progress.has_value(); }
    double progress() const { return _view.progress.value_or(0.0); }
    QString closeTip() const;
    bool failed() const { return _failed; }

    // The row's button: refused while it is disabled.
    Q_INVOKABLE void activate();
    // The close control: hidden until another version is offered.
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void shownChanged();
    void iconChanged();
    void textChanged();
    void hasButtonChanged();
    void buttonTextChanged();
    void buttonEnabledChanged();
    void closableChanged();
    void showProgressChanged();
    void progressChanged();
    void closeTipChanged();

private:
    void _read();
    void _rebuild();
    void _setFailed(bool failed);
    const AppLocalizations& _texts() const;

    QPointer<WinUpdateService> _service;
    WinUpdateActions* _actions;
    QPointer<WinSendBatchNotifier> _send;
    QPointer<WinReceiveNotifier> _receive;
    ScreenTexts _textSource;
    // Announces each property whose value changed.
    PropertyPublisher _publisher;
    Inputs _inputs;
    std::optional<QString> _dismissed;
    bool _failed = false;
    View _view;
};

} // namespace lumadrop
