/*
 * Turns the state of an update source into a status text, a tone and a single button. _status
 * remembers how the last check went, while the offer, download progress and installer state are
 * read from _source each time. Changes in the source pass through _sync, which republishes the
 * properties. press checks, downloads or restarts, depending on that same state, and its results
 * come back as a new status or a notice.
 */
#include "ui/AboutUpdateController.h"

#include "l10n/AppLocalizations.h"
#include "ui/UpdateTexts.h"

namespace lumadrop {

AboutUpdateController::AboutUpdateController(UpdateCardSource* source, ScreenTexts texts, QObject* parent)
    : QObject(parent)
    , _source(source)
    , _textSource(texts) {
    _textSource.follow(this, [this] { _publisher.publish(*this); });
    if (_source)
        connect(_source, &UpdateCardSource::changed, this, &AboutUpdateController::_sync);
    // Picks up an offer the source already had before the signal was connected.
    _sync();
}

const AppLocalizations& AboutUpdateController::_texts() const { return _textSource.catalogue(); }

// An offer in the source overrides any other status, even a running check. The reverse is not
// done: when the offer goes away _status stays Available, and _offerShown is what tells the two
// cases apart.
void AboutUpdateController::_sync() {
    if (_source && _source->available())
        _status = Status::Available;
    _publisher.publish(*this);
}

// The given status may not last: with an offer in the source, _sync turns UpToDate or Failed
// straight back into Available.
void AboutUpdateController::_setStatus(Status status) {
    _status = status;
    _sync();
}

// When this is true, _source is set and available() holds a value. Callers rely on that and use
// both without checking again.
bool AboutUpdateController::_offerShown() const {
    return _status == Status::Available && _source && _source->available();
}

QString AboutUpdateController::status() const {
    switch (_status) {
    case Status::Idle:
        return QStringLiteral("idle");
    case Status::Checking:
        return QStringLiteral("checking");
    case Status::Available:
        return QStringLiteral("available");
    case Status::UpToDate:
        return QStringLiteral("upToDate");
    case Status::Failed:
        return QStringLiteral("failed");
    }
    return {};
}

// A missing source and an empty host count the same: the text then points to the package manager
// and the button stays disabled.
bool AboutUpdateController::updatesOffered() const { return _source && !_source->updateHost().isEmpty(); }

QString AboutUpdateController::statusText() const {
    const AppLocalizations& t = _texts();
    if (!updatesOffered())
        return t.wsUpdatesFromPackageManager();
    switch (_status) {
    case Status::Idle:
        return {};
    case Status::Checking:
        return t.wsChecking();
    case Status::UpToDate:
        return t.wsUpToDate();
    case Status::Failed:
        return t.wsUpdateFailed();
    case Status::Available:
        break;
    }
    // Available without an offer is shown like idle: no text here, the idle tone, and a button
    // that offers a check.
    if (!_offerShown())
        return {};
    // Progress is tested first, so a running download wins over an installer that is already
    // there.
    if (const std::optional<double> progress = _source->downloadProgress())
        return UpdateTexts::downloading(t, *progress);
    if (_source->installerDownloaded())
        return UpdateTexts::ready(t, _source->transferBusy());
    return t.wsUpdateAvailable(_source->available()->displayVersion);
}

QString AboutUpdateController::statusTone() const {
    switch (_status) {
    case Status::Idle:
        return QStringLiteral("idle");
    case Status::Checking:
        return QStringLiteral("checking");
    case Status::UpToDate:
        return QStringLiteral("success");
    case Status::Failed:
        return QStringLiteral("failure");
    case Status::Available:
        break;
    }
    return _offerShown() ? QStringLiteral("accent") : QStringLiteral("idle");
}

QString AboutUpdateController::buttonLabel() const {
    const AppLocalizations& t = _texts();
    if (!_offerShown())
        return t.wsCheckForUpdates();
    return _source->installerDownloaded() ? t.wuRestart() : t.wuUpdate();
}

bool AboutUpdateController::buttonEnabled() const {
    if (!updatesOffered())
        return false;
    // Looked at even when no offer is shown, so that a check cannot start during a download.
    const bool downloading = _source && _source->downloadProgress().has_value();
    if (!_offerShown())
        return _status != Status::Checking && !downloading;
    return !downloading && !_source->transferBusy();
}

void AboutUpdateController::press() {
    // Passing this also proves that _source is set, because buttonEnabled needs updatesOffered;
    // the calls below depend on it.
    if (!buttonEnabled())
        return;
    if (!_offerShown()) {
        // Set before the call, so a result delivered at once is not overwritten by Checking. It
        // also disables the button while the check runs, unless an offer is shown.
        _setStatus(Status::Checking);
        // The result may arrive after this object is destroyed; the QPointer is null by then and
        // the result is dropped.
        _source->checkForUpdate([self = QPointer<AboutUpdateController>(this)](UpdateCardSource::CheckResult result) {
            if (!self)
                return;
            switch (result) {
            case UpdateCardSource::CheckResult::UpToDate:
                self->_setStatus(Status::UpToDate);
                break;
            case UpdateCardSource::CheckResult::UpdateFound:
                self->_setStatus(Status::Available);
                break;
            case UpdateCardSource::CheckResult::Error:
                self->_setStatus(Status::Failed);
                break;
            }
        });
        return;
    }
    // Fetched when the button is pressed, so a download failure is reported in the language of
    // that moment. The restart callback looks its texts up when it runs.
    const QString failed = _texts().wuFailed();
    if (_source->installerDownloaded()) {
        _source->restart([self = QPointer<AboutUpdateController>(this)](UpdateCardSource::RestartResult result) {
            if (!self)
                return;
            const AppLocalizations& t = self->_texts();
            // Only these two results raise a notice; any other ends silently.
            if (result == UpdateCardSource::RestartResult::Failed)
                Q_EMIT self->notice(t.wuFailed(), QStringLiteral("error"), kErrorNoticeMs);
            else if (result == UpdateCardSource::RestartResult::InstallerChanged)
                Q_EMIT self->notice(t.wuInstallerChanged(), QStringLiteral("error"), kErrorNoticeMs);
        });
        return;
    }
    _source->download([self = QPointer<AboutUpdateController>(this), failed](bool ok) {
        // A result after the screen went only leaves the service's values behind.
        if (self && !ok)
            Q_EMIT self->notice(failed, QStringLiteral("error"), kErrorNoticeMs);
    });
}

} // namespace lumadrop
