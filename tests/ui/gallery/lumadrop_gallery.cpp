// Starts the app as the host does, then puts its shell into each state and saves a picture of the
// window: lumadrop_gallery OUTPUT_DIR SUFFIX. Run by scripts/screens on a private X display.
#include "DesktopShots.h"
#include "app/AppEntry.h"
#include "app/DesktopRoot.h"
#include "app/WindowGeometry.h"
#include "composition/AppServices.h"
#include "discovery/DiscoveredDevicesState.h"
#include "host/HostWindow.h"
#include "identity/DeviceNameNotifier.h"
#include "l10n/CatalogueTexts.h"
#include "receive/KnownDevicesService.h"
#include "receive/ServerStartFailure.h"
#include "receive/WinReceiveNotifier.h"
#include "receive/WinTrustedDevicesNotifier.h"
#include "send/PickedFile.h"
#include "send/WinSelectionNotifier.h"
#include "send/WinSendBatchNotifier.h"
#include "settings/GeneralPrefsNotifier.h"
#include "settings/LanguageNotifier.h"
#include "storage/PreferenceKeys.h"
#include "ui/AboutUpdateController.h"
#include "ui/LocalScreenController.h"
#include "ui/SettingsScreenController.h"
#include "ui/ShellController.h"
#include "ui/SnackController.h"
#include "ui/UpdateBannerController.h"
#include "ui/UpdateCardSource.h"
#include "update/WinUpdateInfo.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScreen>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

// Refers to the statically linked QML plugin; without such a reference the linker may drop it and
// the root QML would not find its types.
Q_IMPORT_QML_PLUGIN(LumadropPlugin)

using namespace lumadrop;

namespace {

constexpr char kGalleryDeviceName[] = "NORTH-FINCH";
constexpr char kGallerySaveFolder[] = "/home/mira/Downloads/Lumadrop";
// The size whose run shoots the pieces the desktop draws.
constexpr char kPiecesSize[] = "1140x720";

// Keeps the event loop turning while it waits, so a change made just before can reach the screen;
// a blocking sleep would leave the old picture standing.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The index becomes the last part of the address, so 2 gives 10.77.0.2. The gallery selects
// devices by address, so two devices in one list need different indexes.
LocalDevice nearby(const QString& name, int index, qint64 color) {
    LocalDevice device;
    device.name = name;
    device.ip = QStringLiteral("10.77.0.%1").arg(index);
    device.port = 53318;
    device.color = color;
    return device;
}

// The holders announce made-up states: the page and the desk follow their announcements.
WinReceiveState incoming(WinReceivePhase phase, const QString& sender,
                         const std::function<void(WinReceiveState::Fields&)>& fill = {}) {
    WinReceiveState::Fields fields;
    fields.phase = phase;
    IncomingRequestInfo request;
    request.transferId = QStringLiteral("gallery");
    request.senderName = sender;
    request.senderColor = 2;
    request.senderFingerprint = QStringLiteral("AB:CD");
    TransferFileInfo photo;
    photo.name = QStringLiteral("harbour-at-dusk.jpg");
    photo.size = 4'718'592;
    TransferFileInfo notes;
    notes.name = QStringLiteral("notes.pdf");
    notes.size = 310'000;
    request.files = {photo, notes};
    // Stored before fill runs, so the callers' lambdas can write through f.request without
    // checking it.
    fields.request = request;
    // Runs after the defaults are in place and may overwrite them: the text shot swaps the two
    // files for a single note this way.
    if (fill)
        fill(fields);
    return WinReceiveState(fields);
}

// The update service as the about card sees it, set to each state in turn.
class GalleryUpdates : public UpdateCardSource {
public:
    QString updateHost() const override { return QStringLiteral("lumadrop.example"); }
    std::optional<Offer> available() const override { return offer; }
    std::optional<double> downloadProgress() const override { return progress; }
    bool installerDownloaded() const override { return downloaded; }
    bool transferBusy() const override { return busy; }
    // Keeps the callback instead of answering, so the check stays open for as long as the picture
    // needs; the gallery answers later by calling pending with a result.
    void checkForUpdate(std::function<void(CheckResult)> done) override { pending = std::move(done); }
    void download(std::function<void(bool)> done) override { done(true); }
    void restart(std::function<void(RestartResult)> done) override { done(RestartResult::Started); }
    // Writing the fields below emits nothing, so this follows each group of changes to tell
    // listeners to read them again.
    void announce() { Q_EMIT changed(); }

    std::optional<Offer> offer;
    std::optional<double> progress;
    bool downloaded = false;
    bool busy = false;
    // Empty until a check has been asked for, and calling an empty std::function throws: a press
    // on the card has to come first.
    std::function<void(CheckResult)> pending;
};

} // namespace

// Sets up the app, then does the picture work in one long sequence inside the handler for
// AppEntry::shown, which ends by quitting the event loop. The order of steps matters: the shots
// share one window and one set of services, so a step that opens a dialog, selects something or
// announces a state is undone before a later shot that should not show it. The objects the handler
// captures by reference are locals of main and outlive the loop.
int main(int argc, char** argv) {
    // A QApplication, as in the app: the tray menu is a widget.
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() < 3) {
        fprintf(stderr, "usage: lumadrop_gallery OUTPUT_DIR SUFFIX\n");
        return 2;
    }
    const QDir out(args.at(1));
    const QString suffix = args.at(2);
    HostWindow window;
    window.placeUnderCursor();
    // Declared before the entry, which is handed a pointer to it, and so destroyed after it.
    GalleryUpdates updates;
    AppEntry::Options options;
    options.updates = &updates;
    AppEntry entry(window, options);
    QObject::connect(&entry, &AppEntry::failed, [] { QGuiApplication::exit(1); });
    QObject::connect(&entry, &AppEntry::shown, &application, [&] {
        // The display is made at the size wanted: the window fills it.
        window.setGeometry(window.screen()->geometry());
        QQuickItem* root = window.rootObject();
        // findChild goes by objectName, so the names here and below are tied to the QML: when an
        // item is renamed there, the lookup returns null.
        QObject* router = root->findChild<QObject*>("router");
        const auto shell = [&]() -> QObject* { return &entry.root()->shell(); };
        const auto shoot = [&](const QString& name) {
            // The wait sits here so that callers can change a state and shoot straight away; the
            // window gets 900 ms to repaint and finish its transitions.
            settle(900);
            // The suffix goes last: "transfer-de" with the suffix 1140x720 becomes
            // transfer-de-1140x720.png.
            const QString file = out.filePath(name + "-" + suffix + ".png");
            // A picture that cannot be written is reported and the run goes on to the next one.
            if (!window.grabWindow().save(file))
                fprintf(stderr, "could not write %s\n", qPrintable(file));
        };
        AppServices& services = *entry.services();
        // Every shot of every size shows the same device, not each run's fresh profile's name.
        services.deviceName().setName(QString::fromLatin1(kGalleryDeviceName));
        // The made-up received files do not exist: opening them on completion would put a failure notice
        // over the receive shots.
        services.generalPrefs().setOpenOnComplete(false);
        QObject* page = root->findChild<QObject*>("transferPage");
        // Taken from the page itself, so the calls below act on the very controller the page is
        // bound to. The property holds a QVariant, hence the two casts.
        auto* screen = qobject_cast<LocalScreenController*>(qvariant_cast<QObject*>(page->property("controller")));

        // The transfer page in each language: German for long texts, Arabic for right-to-left texts (and
        // right-to-left names of devices) in the app's left-to-right layout.
        const auto transferPage = [&](const QString& language) {
            services.language().setLanguage(language);
            // English pictures carry no tag: "transfer" stands beside "transfer-de" and
            // "transfer-ar".
            const QString tag = language == QLatin1String("en") ? QString() : "-" + language;
            const bool arabic = language == QLatin1String("ar");
            const QString sender = arabic ? QStringLiteral("حاسوب-الاستوديو") : QStringLiteral("Studio-Laptop");
            shoot("transfer" + tag);
            screen->toggleSendOptions();
            shoot("transfer-choices" + tag);
            // The second toggle takes back the first, so the choices do not cover the deck shots.
            screen->toggleSendOptions();

            // The second device has the name and the colour index 2 that incoming() gives the
            // sender, so sending and receiving shots show the same device.
            const QList<LocalDevice> devices{
                nearby(arabic ? QStringLiteral("لوح-المطبخ") : QStringLiteral("Kitchen-Tablet"), 2, 0),
                nearby(sender, 3, 2),
                nearby(arabic ? QStringLiteral("هاتف ميرا") : QStringLiteral("Mira's Phone"), 4, 1)};
            const DiscoveredDevices listed = DiscoveredDevices().copyWith(devices);
            // Emits the holder's signal from outside, with an old and a new state. Emitting alone
            // does not change what the holder stores, so the announcements below have to keep
            // track of the previous made-up state themselves.
            Q_EMIT services.discoveredDevices().changed(DiscoveredDevices(), listed);
            services.selection().addText(arabic ? QStringLiteral("رمز الباب هو 4711.")
                                                : QStringLiteral("The door code is 4711."),
                                         QStringLiteral("door"));
            // Selects the three devices. The same loop after the batch shots deselects them, so
            // the two must stay paired and run over the same list.
            for (const LocalDevice& device : devices)
                screen->toggleDevice(device.ip);
            shoot("deck" + tag);

            // A batch: one device sending, one waiting for approval, one failed.
            WinDeviceSend sending = WinDeviceSend::fresh(devices.at(0))
                                        .copyWith({.phase = WinDeviceSendPhase::Sending,
                                                   .progress = 0.42,
                                                   .speedMBps = 3.5,
                                                   .bytesSent = 44'040'192,
                                                   .totalBytes = 104'857'600});
            const auto waiting = [&](int index, int seconds) {
                // Starts from a fresh send for the device at that index and changes just the phase
                // and the seconds left.
                return WinDeviceSend::fresh(devices.at(index))
                    .copyWith({.phase = WinDeviceSendPhase::Waiting, .acceptanceCountdown = seconds});
            };
            WinDeviceSend lost = WinDeviceSend::fresh(devices.at(2)).copyWith({.phase = WinDeviceSendPhase::Failed});
            lost.failure = WinSendFailure::NotReachable;
            // The sending entry's figures agree with each other: 44'040'192 of 104'857'600 bytes
            // is its progress of 0.42.
            const WinSendBatchState batch({sending, waiting(1, 84), lost}, 1);
            Q_EMIT services.sendBatch().changed(WinSendBatchState(), batch);
            shoot("deck-batch" + tag);
            // Every device still to answer: the countdown fills run down.
            const WinSendBatchState countdown({waiting(0, 112), waiting(1, 61), waiting(2, 9)}, 1);
            // The old state is the one announced just before. The chain runs empty, batch,
            // countdown, empty, so a listener comparing the two sees steps that follow on from
            // each other.
            Q_EMIT services.sendBatch().changed(batch, countdown);
            shoot("deck-countdown" + tag);
            Q_EMIT services.sendBatch().changed(countdown, WinSendBatchState());
            // Toggling again deselects; left out, the next language's loop would deselect the
            // devices where it means to select them.
            for (const LocalDevice& device : devices)
                screen->toggleDevice(device.ip);
            // Removes the text added above, so the next language starts without it and does not
            // collect a second one.
            services.selection().clear();

            screen->setMode(LocalScreenController::ReceiveMode);
            shoot("receive-ready" + tag);
            // Another program holds the transfer port: the receive stage says so and offers a retry.
            ShellController& shellState = entry.root()->shell();
            shellState.setServerState(false, ServerStartFailure{ServerStartFailure::Kind::PortInUse, 53318, {}});
            shoot("receive-cant" + tag);
            // Back to running before the requests are announced, so the failure does not remain on
            // the receive stage.
            shellState.setServerState(true, std::nullopt);
            const WinReceiveState pending =
                incoming(WinReceivePhase::PendingRequest, sender, [](auto& f) { f.secondsLeft = 96; });
            Q_EMIT services.receiveState().changed(WinReceiveState(), pending);
            shoot("receive-pending" + tag);
            // A folder whose name is already in the save folder: the request asks whether it goes into it.
            const WinReceiveState folder =
                incoming(WinReceivePhase::PendingRequest, sender, [](WinReceiveState::Fields& f) {
                    f.secondsLeft = 96;
                    f.isFolder = true;
                    // incoming() has already set the request when this lambda runs, so the arrow
                    // is valid here.
                    f.request->roots = QStringList{QStringLiteral("Photos")};
                    // The request's file list still has the two files from incoming(); the count
                    // and size of the whole folder are given separately.
                    f.request->announcedFiles = 3200;
                    f.request->announcedBytes = 9'126'805'504;
                    // Has to repeat the name in roots, since the state shown is that of an
                    // announced folder which already exists.
                    f.existingFolders = QStringList{QStringLiteral("Photos")};
                });
            Q_EMIT services.receiveState().changed(pending, folder);
            shoot("receive-pending-folder" + tag);
            // Steps back to the plain request: the next announcement names it as the old state,
            // and the desktop pieces are made from the same one.
            Q_EMIT services.receiveState().changed(folder, pending);
            // The tray menu and the toast do not depend on the window's size: shot once.
            if (tag.isEmpty() && suffix == QLatin1String(kPiecesSize))
                shootDesktopPieces(services, pending, out, suffix);
            const WinReceiveState receiving = incoming(WinReceivePhase::Receiving, sender, [](auto& f) {
                f.progress = 0.63;
                // The figures agree: the total is the two files of incoming(), 4'718'592 + 310'000
                // = 5'028'592, and 3'168'000 of that is the 0.63 above. Change one and the others
                // have to follow.
                f.bytesReceived = 3'168'000;
                f.totalBytes = 5'028'592;
                f.speedMBps = 1.4;
                f.fileCount = 2;
                f.currentFileName = QStringLiteral("harbour-at-dusk.jpg");
            });
            Q_EMIT services.receiveState().changed(pending, receiving);
            shoot("receive-progress" + tag);
            const WinReceiveState done = incoming(WinReceivePhase::Done, sender, [](auto& f) {
                f.succeeded = true;
                f.progress = 1;
                f.totalBytes = 5'028'592;
                f.fileCount = 2;
                // Ends in the name of the request's first file, inside the folder that the
                // settings shots show as the save location.
                f.savedPath = QStringLiteral("/home/mira/Downloads/Lumadrop/harbour-at-dusk.jpg");
                f.elapsed = std::chrono::milliseconds(4200);
            });
            Q_EMIT services.receiveState().changed(receiving, done);
            shoot("receive-done" + tag);
            const WinReceiveState doneText = incoming(WinReceivePhase::Done, sender, [](auto& f) {
                TransferFileInfo note;
                note.name = QStringLiteral("door.txt");
                note.size = 23;
                note.type = QStringLiteral("text/plain");
                // Replaces both default files, so the request consists of one text file whose 23
                // bytes are also the total below.
                f.request->files = {note};
                f.succeeded = true;
                f.progress = 1;
                f.totalBytes = 23;
                f.savedPath = QStringLiteral("/home/mira/Downloads/Lumadrop/door.txt");
                f.elapsed = std::chrono::milliseconds(300);
            });
            Q_EMIT services.receiveState().changed(done, doneText);
            shoot("receive-done-text" + tag);
            // Ends the chain with the default state, which the next language names as its old
            // state when it announces a request.
            Q_EMIT services.receiveState().changed(doneText, WinReceiveState());
            screen->setMode(LocalScreenController::SendMode);

            QObject* composer = root->findChild<QObject*>("textComposer");
            // open is looked up by name at run time: a wrong name makes invokeMethod return false
            // and does not stop the build.
            QMetaObject::invokeMethod(composer, "open");
            shoot("composer" + tag);
            // At the limit: the counter turns to its last colour.
            QString full;
            const QString words = arabic ? QStringLiteral("نص طويل جدا ") : QStringLiteral("A long note. ");
            // Adds whole phrases while they fit, then pads with full stops to land exactly on the
            // limit. With a limit of 30, the 13 characters of the English phrase fit twice, giving
            // 26, and four stops fill the rest.
            while (full.size() + words.size() <= CatalogueTexts::kTextMaxCharacters)
                full += words;
            full += QString(CatalogueTexts::kTextMaxCharacters - full.size(), QLatin1Char('.'));
            composer->findChild<QObject*>("composerMessage")->setProperty("text", full);
            shoot("composer-limit" + tag);
            QMetaObject::invokeMethod(composer, "close");
            QObject* qr = root->findChild<QObject*>("qrDialog");
            QMetaObject::invokeMethod(qr, "open");
            shoot("qr-dialog" + tag);
            QMetaObject::invokeMethod(qr, "close");
            // Lets the QR dialog go before the files are added, so the two dialogs do not overlap
            // in the next picture.
            settle(300);
            // The sizes are stated here, not read from a disk: exactly 6 GiB and about 2.1 GiB.
            screen->addFiles({PickedFile{QStringLiteral("/home/mira/Videos/harbour-4k.mov"),
                                         QStringLiteral("harbour-4k.mov"), 6'442'450'944},
                              PickedFile{QStringLiteral("/home/mira/Videos/dusk-raw.mkv"),
                                         QStringLiteral("dusk-raw.mkv"), 2'254'857'830}});
            shoot("large-files" + tag);
            // Closed without a choice: the dialog answers no.
            QMetaObject::invokeMethod(root->findChild<QObject*>("largeFileDialog"), "close");
            // Time for the dialog to disappear before the next language takes its first picture.
            settle(400);
        };
        for (const QString language : {"en", "de", "ar"})
            transferPage(language);
        services.language().setLanguage("en");
        // The made-up receive states are over, so the preference switched off at the start returns
        // to its default and the settings pictures show that.
        services.generalPrefs().setOpenOnComplete(PreferenceKeys::kOpenOnCompleteDefault);

        QMetaObject::invokeMethod(shell(), "openSettings");
        // As a plain QObject, because it is driven by name through invokeMethod and setProperty.
        QObject* settings = static_cast<QObject*>(&entry.root()->settings());
        // The save location as a user's, not the fixture profile's temporary folder.
        QMetaObject::invokeMethod(settings, "saveFolderPicked",
                                  Q_ARG(QString, QString::fromLatin1(kGallerySaveFolder)));
        (&entry.root()->snack())->dismiss();
        QObject* settingsPage = root->findChild<QObject*>("settingsPage");
        const auto category = [&](int index) { settings->setProperty("category", index); };
        const auto openDialog = [&](const char* name) {
            QMetaObject::invokeMethod(settingsPage->findChild<QObject*>(name), "open");
        };
        const auto closeDialog = [&](const char* name) {
            QMetaObject::invokeMethod(settingsPage->findChild<QObject*>(name), "close");
            // Without the wait, the dialog or page shot next could still have this one fading over
            // it.
            settle(300);
        };
        // The position in this list is used both as the category to select and as part of the
        // picture's name, so the order has to match the controller's numbering. The direct calls
        // below rely on it too: 0 is general, 1 transfers, 4 about.
        const QStringList categories{"general", "transfers", "privacy", "appearance", "about"};
        for (const QString language : {"en", "de"}) {
            services.language().setLanguage(language);
            for (int i = 0; i < categories.size(); ++i) {
                category(i);
                shoot("settings-" + categories.at(i) + "-" + language);
            }
            category(1);
            // The second language would otherwise find the three devices added during the first,
            // and the picture of the empty list would not be empty.
            services.knownDevices().clear();
            // The entries were changed through another service, so the notifier is told to read
            // them again before the dialog opens; the same goes for the three added below.
            services.trustedDevices().refresh();
            openDialog("trustedDialog");
            shoot("settings-trusted-empty-" + language);
            closeDialog("trustedDialog");
            for (const char* name : {"OLD-ENTRY", "Studio-Laptop", "Kitchen-Tablet"})
                services.knownDevices().add(
                    knownDeviceEntry(name, QStringLiteral("3F:A9:12:7C:55:0B:E4:91:2D:6E:88:C1:07:B3:4A:9F:"
                                                          "10:2E:5C:77:D8:63:AF:04:19:B2:6D:E0:38:95:C7:21")));
            services.trustedDevices().refresh();
            openDialog("trustedDialog");
            shoot("settings-trusted-three-" + language);
            closeDialog("trustedDialog");
            category(0);
            openDialog("renameDialog");
            shoot("settings-rename-" + language);
            closeDialog("renameDialog");
            openDialog("languageDialog");
            shoot("settings-language-" + language);
            closeDialog("languageDialog");

            // The about card in each update state.
            category(4);
            QObject* card = static_cast<QObject*>(&entry.root()->about());
            // The previous language ended with an offer, a finished download and a busy transfer.
            // These are cleared and announced first, so that the press below starts a check.
            updates.offer.reset();
            updates.progress.reset();
            updates.downloaded = false;
            updates.busy = false;
            updates.announce();
            // The press makes the card call checkForUpdate(), which stores the callback in
            // pending. The card remains in its checking state for the picture until the result is
            // passed in below.
            QMetaObject::invokeMethod(card, "press");
            shoot("settings-about-checking-" + language);
            updates.pending(UpdateCardSource::CheckResult::UpToDate);
            shoot("settings-about-uptodate-" + language);
            // A second press opens a new check and stores a new callback, so the failed result
            // answers this one and not the check already finished.
            QMetaObject::invokeMethod(card, "press");
            updates.pending(UpdateCardSource::CheckResult::Error);
            shoot("settings-about-failed-" + language);
            updates.offer = UpdateCardSource::Offer{"1.2.0+30", "1.2.0"};
            updates.announce();
            shoot("settings-about-available-" + language);
            // A progress value stands for a running download, and no value for none.
            updates.progress = 0.42;
            updates.announce();
            shoot("settings-about-downloading-" + language);
            // Emptied, not set to 1: the finished download is expressed by downloaded alone.
            updates.progress.reset();
            updates.downloaded = true;
            updates.busy = true;
            updates.announce();
            shoot("settings-about-ready-busy-" + language);
            category(0);
        }
        services.language().setLanguage("en");
        // Below 760 the sidebar gives way to a strip of titles (the window's own minimum is 760: lowered
        // here to show it).
        if (suffix == QLatin1String("760x600")) {
            // Has to come before the resize: a window is not made smaller than its minimum, so a
            // width of 720 would be held at 760.
            window.setMinimumSize(QSize(600, 480));
            window.resize(720, 600);
            category(1);
            shoot("settings-narrow");
            (&entry.root()->snack())->show("Save location updated.", 60000, "success", 28, 0);
            shoot("settings-narrow-notice");
            (&entry.root()->snack())->dismiss();
            // Fills the display again, so the remaining shots of this run have the size its suffix
            // names.
            window.setGeometry(window.screen()->geometry());
            category(0);
        }
        (&entry.root()->snack())->show("Device name saved.", 60000, "success", 28, 236);
        shoot("settings-notice");
        (&entry.root()->snack())->dismiss();
        // Leaves the settings, so the following notices are pictured over the transfer page.
        QMetaObject::invokeMethod(shell(), "backToTransfer");
        (&entry.root()->snack())->show("Files received.", 60000, "success");
        shoot("notice-success");
        (&entry.root()->snack())->show("Lumadrop is ready to receive.", 60000, "info");
        shoot("notice-info");
        (&entry.root()->snack())->show("Couldn\u2019t open the received item. It may have been moved.", 60000, "error");
        shoot("notice-error");
        (&entry.root()->snack())->dismiss();

        // The update card's rows, as the service and the transfer state would make them.
        auto* banner = &entry.root()->updateBanner();
        const QString host = QStringLiteral("updates.example");
        // The addresses name the same host that is passed to fromManifest() along with the
        // manifest, and the digest has the 64 hex digits of a SHA-256.
        const QVariantMap manifest{{"version", "1.2.0+30"},
                                   {"url", "https://updates.example/releases/1.2.0"},
                                   {"installer", "https://updates.example/Lumadrop-Setup-1.2.0+30.deb"},
                                   {"sha256", QString(64, QLatin1Char('0'))}};
        UpdateBannerController::Inputs update;
        update.available = WinUpdateInfo::fromManifest(manifest, host);
        banner->show(update);
        shoot("update-available");
        update.transferBusy = true;
        banner->show(update);
        shoot("update-available-busy");
        // Busy belongs to the previous picture; left set, it would carry over into the download.
        update.transferBusy = false;
        update.progress = 0.42;
        banner->show(update);
        shoot("update-downloading");
        // The download is over once the installer is ready, so the progress goes in the same step.
        update.progress.reset();
        update.installerReady = true;
        banner->show(update);
        shoot("update-ready");
        update.transferBusy = true;
        banner->show(update);
        shoot("update-ready-busy");
        // Default inputs carry no update, which clears the card away before the last pictures.
        banner->show({});
        // A path without a page of its own brings up the error page; going to /home afterwards
        // leaves it again.
        QMetaObject::invokeMethod(router, "go", Q_ARG(QString, "/nowhere"));
        shoot("error-page");
        QMetaObject::invokeMethod(router, "go", Q_ARG(QString, "/home"));
        // Left to the end because it changes the window's state, on which the size of the other
        // shots depends.
        window.showMaximized();
        shoot("maximized");
        // Ends the event loop that main is running, and with it the program.
        QGuiApplication::quit();
    });
    // Comes after the connections above, so a signal sent while this call is still running finds
    // its handler.
    entry.main({});
    return QGuiApplication::exec();
}
