#pragma once

#include "discovery/DiscoveredDevices.h"
#include "receive/WinReceiveState.h"
#include "send/PickedFile.h"
#include "send/WinSendBasket.h"
#include "send/WinSendBatchState.h"
#include "send/WinSendPayload.h"
#include "ui/BatchFooter.h"
#include "ui/BatchLine.h"
#include "ui/DeviceOrbListModel.h"
#include "ui/PropertyPublisher.h"
#include "ui/ScreenTexts.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace lumadrop {

class AppLocalizations;
class Clock;
class GeneralPrefsNotifier;
class Timer;
class WinDiscoveryService;
class DeviceNameNotifier;
class DiscoveredDevicesState;
class WinReceiveNotifier;
class WinSelectionNotifier;
class WinSendBatchNotifier;
struct WinSendPayload;

// The transfer page's state and actions: mode, chosen devices, option trays, discovery window and
// refresh, adding items (with the large-file check), send, finish batch, and the derived stage, texts and
// background intensity. It owns no transfer logic: it follows the holders and calls their operations.
// Every notice goes out through notice() with its tone, shown for kNoticeMs.
class LocalScreenController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the desktop root makes it: use Screens.transfer")
    Q_PROPERTY(Mode mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(Stage stage READ stage NOTIFY stageChanged)
    // +1 into the receive stage, -1 out of it, 0 between deck and empty; set when the stage last changed.
    Q_PROPERTY(int stageDirection READ stageDirection NOTIFY stageDirectionChanged)
    Q_PROPERTY(QStringList selection READ selection NOTIFY selectionChanged)
    Q_PROPERTY(bool sendOptions READ sendOptions NOTIFY sendOptionsChanged)
    Q_PROPERTY(bool addOptions READ addOptions NOTIFY addOptionsChanged)
    Q_PROPERTY(bool preparing READ preparing NOTIFY preparingChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(bool basketEditable READ basketEditable NOTIFY basketEditableChanged)
    Q_PROPERTY(bool modeDockEnabled READ modeDockEnabled NOTIFY modeDockEnabledChanged)
    Q_PROPERTY(double backgroundIntensity READ backgroundIntensity NOTIFY backgroundIntensityChanged)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY statusLineChanged)
    Q_PROPERTY(QString countPill READ countPill NOTIFY countPillChanged)
    Q_PROPERTY(bool atLimit READ atLimit NOTIFY atLimitChanged)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY sendLabelChanged)
    Q_PROPERTY(QString itemsReady READ itemsReady NOTIFY itemsReadyChanged)
    Q_PROPERTY(QString itemsDetail READ itemsDetail NOTIFY itemsDetailChanged)
    Q_PROPERTY(FooterKind footerKind READ footerKind NOTIFY footerKindChanged)
    // The batch footer and line while a batch exists.
    Q_PROPERTY(lumadrop::BatchFooter footer READ footer NOTIFY footerChanged)
    Q_PROPERTY(lumadrop::BatchLine batchLine READ batchLine NOTIFY batchLineChanged)
    // The shown device orbs, updated in place.
    Q_PROPERTY(lumadrop::DeviceOrbListModel* orbModel READ orbModel CONSTANT)
    // The shown devices' addresses joined with "|": a change cross-fades the device row.
    Q_PROPERTY(QString orbRowKey READ orbRowKey NOTIFY orbRowKeyChanged)
    // This device's name ("This PC" when unnamed) and the identity chip's letter.
    Q_PROPERTY(QString ownName READ ownName NOTIFY ownNameChanged)
    Q_PROPERTY(QString badgeLetter READ badgeLetter NOTIFY badgeLetterChanged)
    // The large-file dialog while it is asked: its body and lines ("name (size)", "+n more").
    Q_PROPERTY(bool largeFileQuestion READ largeFileQuestion NOTIFY largeFileQuestionChanged)
    Q_PROPERTY(QString largeFileBody READ largeFileBody NOTIFY largeFileBodyChanged)
    Q_PROPERTY(QStringList largeFileLines READ largeFileLines NOTIFY largeFileLinesChanged)

public:
    // Plain enums, so that QML reads their values off the type (LocalScreenController.DeckStage); the
    // suffixes keep the names apart in that one scope.
    enum Mode { SendMode, ReceiveMode };
    Q_ENUM(Mode)
    enum Stage { EmptyStage, DeckStage, ReceiveStage };
    Q_ENUM(Stage)
    // The deck's foot: the batch footer, the send button's height of empty space, or the send button.
    enum FooterKind { BatchFooterKind, SpacerFooterKind, SendFooterKind };
    Q_ENUM(FooterKind)

    static constexpr int kNoticeMs = 4000;
    static constexpr int kDiscoveryWindowMs = 3200;
    static constexpr int kRefreshSettleMs = 900;
    static constexpr int kLargeFileListed = 5;

    struct Holders {
        WinSelectionNotifier* selection = nullptr;
        WinSendBatchNotifier* batch = nullptr;
        DiscoveredDevicesState* devices = nullptr;
        WinReceiveNotifier* receive = nullptr;
        GeneralPrefsNotifier* prefs = nullptr;
        WinDiscoveryService* discovery = nullptr;
        DeviceNameNotifier* deviceName = nullptr;
    };

    LocalScreenController(Holders holders, Clock& clock, ScreenTexts texts, QObject* parent = nullptr);
    ~LocalScreenController() override;

    // The stage of a page in this situation.
    static Stage stageFor(bool receiveView, bool sendContent);
    static double intensityFor(bool receiveView, const WinReceiveState& incoming, const WinSendBatchState& batch,
                               bool sendContent);

    // Where the payloads' temporary folders are made (the system's by default).
    void setTempRoot(const QString& root) { _tempRoot = root; }

    Mode mode() const { return _receiveMode ? ReceiveMode : SendMode; }
    Stage stage() const;
    int stageDirection() const { return _stageDirection; }
    QStringList selection() const { return _selection; }
    bool sendOptions() const { return _sendOptions; }
    bool addOptions() const { return _addOptions; }
    bool preparing() const { return _preparing; }
    bool scanning() const { return _scanning; }
    bool refreshing() const { return _refreshing; }
    bool receiveView() const;
    bool sendContent() const;
    bool basketEditable() const;
    bool modeDockEnabled() const;
    double backgroundIntensity() const;
    QString statusLine() const;
    QString countPill() const;
    bool atLimit() const;
    QString sendLabel() const;
    QString itemsReady() const;
    QString itemsDetail() const;
    FooterKind footerKind() const;
    BatchFooter footer() const;
    BatchLine batchLine() const;
    QList<DeviceOrbRow> orbs() const;
    DeviceOrbListModel* orbModel() { return &_orbModel; }
    QString orbRowKey() const;
    QString ownName() const;
    QString badgeLetter() const;
    // The identity chip's letter: the first user-perceived character of the trimmed name, upper case; "L"
    // for an empty name.
    static QString badgeLetterFor(const QString& name);
    bool largeFileQuestion() const { return !_pendingFiles.isEmpty(); }
    QString largeFileBody() const { return _largeBody; }
    QStringList largeFileLines() const { return _largeLines; }

    Q_INVOKABLE void setMode(lumadrop::LocalScreenController::Mode mode);
    Q_INVOKABLE void toggleSendOptions();
    Q_INVOKABLE void toggleAddOptions();
    // Escape: true when it closed a tray.
    Q_INVOKABLE bool closeOptions();
    Q_INVOKABLE void toggleDevice(const QString& ip);
    Q_INVOKABLE void refresh();
    // Picked or dropped files; asks through the large-file question first when needed.
    void addFiles(const QList<PickedFile>& files);
    Q_INVOKABLE void addPickedFiles(const QStringList& paths);
    // The answer of the large-file dialog; closing it without a choice is no.
    Q_INVOKABLE void answerLargeFiles(bool sendAnyway);
    Q_INVOKABLE void addFolder(const QString& path);
    Q_INVOKABLE void addComposedText(const QString& name, const QString& text);
    Q_INVOKABLE void pasteText(const QString& clipboardText);
    Q_INVOKABLE void pasteClipboard();
    Q_INVOKABLE void drop(const QStringList& paths);
    Q_INVOKABLE void clearBasket();
    Q_INVOKABLE void send();
    Q_INVOKABLE void finishBatch();
    Q_INVOKABLE void retryFailed();
    Q_INVOKABLE void stopSending();
    Q_INVOKABLE void copyReceivedText();
    Q_INVOKABLE void filePickerFailed();
    Q_INVOKABLE void folderPickerFailed();

    // The holders' latest states arrive here (also usable without a holder).
    void devicesChanged(const DiscoveredDevices& devices);
    void incomingChanged(const WinReceiveState& incoming);
    void batchChanged(const WinSendBatchState& batch);
    void basketChanged(const WinSendBasket& basket);

Q_SIGNALS:
    // One per property: a countdown tick re-evaluates only what shows it.
    void modeChanged();
    void stageChanged();
    void stageDirectionChanged();
    void selectionChanged();
    void sendOptionsChanged();
    void addOptionsChanged();
    void preparingChanged();
    void scanningChanged();
    void refreshingChanged();
    void basketEditableChanged();
    void modeDockEnabledChanged();
    void backgroundIntensityChanged();
    void statusLineChanged();
    void countPillChanged();
    void atLimitChanged();
    void sendLabelChanged();
    void itemsReadyChanged();
    void itemsDetailChanged();
    void footerKindChanged();
    void footerChanged();
    void batchLineChanged();
    void orbRowKeyChanged();
    void ownNameChanged();
    void badgeLetterChanged();
    void largeFileQuestionChanged();
    void largeFileBodyChanged();
    void largeFileLinesChanged();
    // tone: "info", "success" or "error"; durationMs is always kNoticeMs.
    void notice(const QString& message, const QString& tone, int durationMs);
    // A payload was built and handed to the batch.
    void batchStarted();

private:
    void _countFolders();
    const AppLocalizations& _texts() const;
    void _notify(const QString& message, const QString& tone = QStringLiteral("info"));
    void _openDiscoveryWindow();
    void _switchToSend();
    void _rebuild();
    // Announces each property whose value differs from what was last announced.
    void _publish();
    bool _refusedAsTooMany(qsizetype adding);
    void _addFilesNow(const QList<PickedFile>& files);
    void _onPayload(const WinSendPayload& payload, const QList<LocalDevice>& targets, int itemCount);

    Holders _holders;
    Clock& _clock;
    ScreenTexts _textSource;
    QString _tempRoot;

    bool _receiveMode = false;
    QStringList _selection;
    bool _sendOptions = false;
    bool _addOptions = false;
    bool _preparing = false;
    bool _scanning = true;
    bool _refreshing = false;
    std::unique_ptr<Timer> _windowTimer;
    Stage _lastStage = EmptyStage;
    int _stageDirection = 0;

    WinSendBasket _basket;
    // What the basket's folders hold, counted off the event loop as they are added.
    QHash<QString, WinSendPayload::FolderContents> _folderContents;
    QSet<QString> _counting;
    WinSendBatchState _batch;
    DiscoveredDevices _devices;
    WinReceiveState _incoming;

    DeviceOrbListModel _orbModel;
    PropertyPublisher _publisher;
    QList<PickedFile> _pendingFiles;
    QString _largeBody;
    QStringList _largeLines;
};

} // namespace lumadrop
