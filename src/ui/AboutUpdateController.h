#pragma once

#include "ui/PropertyPublisher.h"
#include "ui/ScreenTexts.h"
#include "ui/UpdateCardSource.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace lumadrop {

class AppLocalizations;

// The about card's update line and its one button. The status starts idle, becomes "available" as soon
// as the service holds an offer, and otherwise follows the checks made here; it never returns to idle.
// A build without an update host has no button: the line says that the package manager brings updates.
class AboutUpdateController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the desktop root makes it: use Screens.about")
    // "idle", "checking", "available", "upToDate" or "failed".
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    // "idle" (grey), "checking" (light blue-grey), "success" (green), "accent" or "failure" (red).
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY statusToneChanged)
    Q_PROPERTY(bool updatesOffered READ updatesOffered NOTIFY updatesOfferedChanged)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY buttonLabelChanged)
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY buttonEnabledChanged)

public:
    enum class Status { Idle, Checking, Available, UpToDate, Failed };

    static constexpr int kErrorNoticeMs = 4000;

    // source null: no update host, so no checks.
    AboutUpdateController(UpdateCardSource* source, ScreenTexts texts, QObject* parent = nullptr);

    Status statusValue() const { return _status; }
    QString status() const;
    QString statusText() const;
    QString statusTone() const;
    // An update host is configured: the button and the help links show.
    bool updatesOffered() const;
    QString buttonLabel() const;
    bool buttonEnabled() const;

    // "Check for updates", "Update" or "Restart", whichever the button shows.
    Q_INVOKABLE void press();

Q_SIGNALS:
    void statusChanged();
    void statusTextChanged();
    void statusToneChanged();
    void updatesOfferedChanged();
    void buttonLabelChanged();
    void buttonEnabledChanged();
    void notice(const QString& message, const QString& tone, int durationMs);

private:
    const AppLocalizations& _texts() const;
    bool _offerShown() const;
    void _sync();
    void _setStatus(Status status);

    QPointer<UpdateCardSource> _source;
    ScreenTexts _textSource;
    // Announces each property whose value changed.
    PropertyPublisher _publisher;
    Status _status = Status::Idle;
};

} // namespace lumadrop
