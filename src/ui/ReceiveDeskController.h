#pragma once

#include "receive/WinReceiveState.h"
#include "ui/PropertyPublisher.h"
#include "ui/ScreenTexts.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

namespace lumadrop {

class AppLocalizations;
class WinReceiveNotifier;

// The receive desk's view of the incoming state: which view shows (pending, progress, done), its texts,
// the sender orb's ring, and the remember choice of the pending view. It never changes the incoming state
// except through the answers the user gives.
class ReceiveDeskController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the desktop root makes it: use Screens.receiveDesk")
    Q_PROPERTY(View view READ view NOTIFY viewChanged)
    // The sender as an isolated run, "Nearby device" when unnamed.
    Q_PROPERTY(QString sender READ sender NOTIFY senderChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY initialsChanged)
    Q_PROPERTY(int senderColor READ senderColor NOTIFY senderColorChanged)
    Q_PROPERTY(double ringValue READ ringValue NOTIFY ringValueChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(QString totalSize READ totalSize NOTIFY totalSizeChanged)
    Q_PROPERTY(QString currentFile READ currentFile NOTIFY currentFileChanged)
    Q_PROPERTY(QString figures READ figures NOTIFY figuresChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY detailChanged)
    Q_PROPERTY(QString savedPath READ shownSavedPath NOTIFY savedPathChanged)
    Q_PROPERTY(bool succeeded READ succeeded NOTIFY succeededChanged)
    Q_PROPERTY(bool textTransfer READ isTextTransfer NOTIFY textTransferChanged)
    Q_PROPERTY(bool showRemember READ showRemember NOTIFY showRememberChanged)
    Q_PROPERTY(bool remember READ remember WRITE setRemember NOTIFY rememberChanged)
    // A tree of which a folder is already in the save folder: whether it goes into it, and the choice's words.
    Q_PROPERTY(bool showIntoExisting READ showIntoExisting NOTIFY showIntoExistingChanged)
    Q_PROPERTY(QString intoExistingLabel READ intoExistingLabel NOTIFY intoExistingLabelChanged)
    Q_PROPERTY(bool intoExisting READ intoExisting NOTIFY intoExistingChanged)

public:
    // Which view the desk shows: none (ready to receive), the pending request, progress or the outcome.
    enum View { NoView, PendingView, ProgressView, DoneView };
    Q_ENUM(View)

    ReceiveDeskController(WinReceiveNotifier* receive, ScreenTexts texts, QObject* parent = nullptr);

    // Plain texts of the outcome view.
    static QString durationText(const AppLocalizations& texts, std::chrono::milliseconds elapsed);
    static QString itemLabel(const AppLocalizations& texts, const WinReceiveState& state);
    static QString noteText(const AppLocalizations& texts, std::optional<WinReceiveNote> note);
    static QString figuresLine(const AppLocalizations& texts, const WinReceiveState& state);
    static bool isTextTransfer(const WinReceiveState& state);

    // Shows a state without a holder (a holder's changes arrive here too).
    void show(const WinReceiveState& state);

    View view() const;
    QString sender() const;
    QString initials() const;
    int senderColor() const;
    double ringValue() const;
    QString title() const;
    QString summary() const;
    QString totalSize() const;
    QString currentFile() const;
    QString figures() const;
    QString detail() const;
    QString shownSavedPath() const;
    bool succeeded() const { return _state.succeeded(); }
    bool isTextTransfer() const { return isTextTransfer(_state); }
    bool showRemember() const;
    bool remember() const { return _remember; }
    // What accept passes on: the remember choice, only while the toggle is shown.
    bool rememberChoice() const { return showRemember() && _remember; }
    void setRemember(bool remember);

    Q_INVOKABLE void toggleRemember() { setRemember(!_remember); }
    bool showIntoExisting() const;
    QString intoExistingLabel() const;
    bool intoExisting() const { return _state.intoExisting(); }
    Q_INVOKABLE void toggleIntoExisting();
    // Accepts with the remember choice only when the toggle is shown.
    Q_INVOKABLE void accept();
    Q_INVOKABLE void decline();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void done();

Q_SIGNALS:
    void viewChanged();
    void senderChanged();
    void initialsChanged();
    void senderColorChanged();
    void ringValueChanged();
    void titleChanged();
    void summaryChanged();
    void totalSizeChanged();
    void currentFileChanged();
    void figuresChanged();
    void detailChanged();
    void savedPathChanged();
    void succeededChanged();
    void textTransferChanged();
    void showRememberChanged();
    void rememberChanged();
    void showIntoExistingChanged();
    void intoExistingLabelChanged();
    void intoExistingChanged();

private:
    const AppLocalizations& _texts() const;
    QString _senderPlain() const;

    QPointer<WinReceiveNotifier> _receive;
    ScreenTexts _textSource;
    WinReceiveState _state;
    bool _remember = false;
    // Announces each property that changed, so a progress tick re-evaluates only what shows progress.
    PropertyPublisher _publisher;
};

} // namespace lumadrop
