// A discovery peer for tests that need real sockets: runs a discovery service for one profile on the
// production ports (so only inside a network namespace of its own) and reports on stdout, one JSON
// object per line:
//   {"event":"started","running":true,"port":53317}
//   {"event":"devices","devices":[{...LocalDevice...}, ...]}      on every new device list
//   {"event":"stopped"}
// Commands on stdin, one per line: "rename NAME", "color N", "quit" (end of input also quits).
//
// Usage: discovery_peer --profile DIR [--name NAME] [--color N]

#include "core/Json.h"
#include "core/SystemClock.h"
#include "discovery/WinDiscoveryService.h"
#include "identity/DeviceNameUtils.h"
#include "identity/TlsCertService.h"
#include "platform/linux/LinuxInterfaceAddressSource.h"
#include "storage/EncryptedStoreFactory.h"
#include "storage/JsonPreferencesStore.h"
#include "storage/ProfileDirectory.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

using namespace lumadrop;

namespace {

void printLine(const Json& json) {
    const std::string text = json.dump();
    std::fprintf(stdout, "%s\n", text.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser options;
    options.addOption({QStringLiteral("profile"), QStringLiteral("Profile folder."), QStringLiteral("dir")});
    options.addOption({QStringLiteral("name"), QStringLiteral("Device name to store."), QStringLiteral("name")});
    options.addOption({QStringLiteral("color"), QStringLiteral("Colour index to store."), QStringLiteral("n")});
    options.process(app);
    if (!options.isSet(QStringLiteral("profile"))) {
        std::fprintf(stderr, "discovery_peer: --profile DIR is required\n");
        return 2;
    }
    const Result<ProfileDirectory> profile = ProfileDirectory::open(options.value(QStringLiteral("profile")));
    if (!profile.ok()) {
        std::fprintf(stderr, "discovery_peer: %s\n", qPrintable(profile.error().message));
        return 1;
    }

    SystemClock clock;
    JsonPreferencesStore preferences(profile->preferencesFile());
    DeviceNameUtils names(preferences);
    if (options.isSet(QStringLiteral("name")) && !names.setDeviceName(options.value(QStringLiteral("name"))).ok())
        return 1;
    if (options.isSet(QStringLiteral("color")) &&
        !names.setDeviceColor(options.value(QStringLiteral("color")).toLongLong()).ok())
        return 1;

    // The fingerprint joins the announcements once the identity is ready (the first run generates it).
    std::unique_ptr<EncryptedStore> secrets = EncryptedStoreFactory::create(*profile, clock);
    TlsCertService identity(*secrets, clock);
    secrets->open([&](Result<void> opened) {
        if (opened.ok())
            identity.init([](Result<void>) {});
    });

    LinuxInterfaceAddressSource interfaces;
    WinDiscoveryService discovery(clock, names, identity, interfaces, WinDiscoveryService::Options{});
    QObject::connect(&discovery, &WinDiscoveryService::devicesChanged, [](const QList<LocalDevice>& devices) {
        Json list = Json::array();
        for (const LocalDevice& device : devices)
            list.push_back(device.toJson());
        printLine(Json{{"event", "devices"}, {"devices", list}});
    });
    const auto reportStarted = [&discovery] {
        printLine(Json{{"event", "started"}, {"running", discovery.isRunning()}, {"port", discovery.boundPort()}});
    };
    discovery.start(reportStarted);

    QByteArray input;
    QSocketNotifier stdinNotifier(STDIN_FILENO, QSocketNotifier::Read);
    const auto quit = [&] {
        stdinNotifier.setEnabled(false);
        discovery.stop([] {
            printLine(Json{{"event", "stopped"}});
            QCoreApplication::quit();
        });
    };
    QObject::connect(&stdinNotifier, &QSocketNotifier::activated, [&] {
        char buffer[1024];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            quit();
            return;
        }
        input.append(buffer, got);
        for (qsizetype end = input.indexOf('\n'); end >= 0; end = input.indexOf('\n')) {
            const QString line = QString::fromUtf8(input.left(end)).trimmed();
            input.remove(0, end + 1);
            if (line == QLatin1String("quit")) {
                quit();
                return;
            }
            if (line.startsWith(QLatin1String("rename "))) {
                // As the settings screen does: store, then stop and start without waiting.
                if (names.setDeviceName(line.mid(7).trimmed()).ok()) {
                    discovery.stop();
                    discovery.start(reportStarted);
                }
            } else if (line.startsWith(QLatin1String("color "))) {
                if (names.setDeviceColor(line.mid(6).trimmed().toLongLong()).ok())
                    discovery.stop([&] { discovery.start(reportStarted); });
            } else {
                std::fprintf(stderr, "discovery_peer: unknown command: %s\n", qPrintable(line));
            }
        }
    });
    return app.exec();
}
