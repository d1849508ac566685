/*
 * Runs one command per process. The arguments are parsed first, then AppServices opens the profile
 * and its callback starts the chosen command. The identity command ends right after printing, a
 * device listing after its timer, a send when it signals that it has finished, and a receiver when
 * it is interrupted. The callbacks share main's local variables by reference and set the exit code
 * by leaving the event loop: 1 when the profile or the receiver cannot be started, while wrong
 * arguments give 2.
 */
#include "cli/AskReceiver.h"
#include "cli/CliOutput.h"
#include "cli/CliSignalWatcher.h"
#include "cli/ReceiveCommand.h"
#include "cli/SendCommand.h"
#include "cli/TerminalText.h"
#include "composition/AppServices.h"
#include "discovery/WinDiscoveryService.h"
#include "identity/DeviceNameUtils.h"
#include "identity/PeerLink.h"
#include "identity/TlsCertService.h"
#include "settings/LanguageChoice.h"
#include "storage/EncryptedStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace lumadrop;

namespace {

const char* kUsage = "usage: lumadrop-cli [--config DIR] [--port N] COMMAND [OPTIONS]\n"
                     "\n"
                     "commands:\n"
                     "  identity [--json]                       this device's identity\n"
                     "  devices [--wait S] [--json]             devices heard by discovery within S seconds (3)\n"
                     "  receive [--save-dir DIR] [--accept-all | --decline-all | --ask] [--beside] [--json]\n"
                     "                                          receive transfers until interrupted; --ask (the\n"
                     "                                          default on a terminal) asks about each request;\n"
                     "                                          --beside puts a folder that exists already beside\n"
                     "                                          it under a new name instead of into it\n"
                     "  send --to TARGET [--to TARGET]... [--text TEXT]... [--wait S] [--flat] [--json] [PATH]...\n"
                     "                                          send files, folders and texts to up to 20 devices;\n"
                     "                                          TARGET is an address heard within S seconds (5), a\n"
                     "                                          name as heard over all S seconds (refused when\n"
                     "                                          devices with different identities share it, unless\n"
                     "                                          one is remembered), or a lumadrop://peer link;\n"
                     "                                          a folder arrives as the same folder where the\n"
                     "                                          device takes folders, unless --flat is given\n";

// Milliseconds that main waits for pool work once the event loop has ended.
constexpr int kWorkerDrainMs = 10000;

// The options before the command, the command, and everything after it still unparsed. An empty
// port means that none was given, which is not the same as an explicit 0.
struct GlobalOptions {
    QString config;
    std::optional<quint16> port;
    QString command;
    QStringList rest;
};

// Starts at index 1, since index 0 is the program, and stops at the first argument that is not an
// option. For "--port 5000 send --to X" the port is 5000, the command is "send" and the rest is
// "--to X". An empty result means the message is already printed, so the caller only has to return
// its exit code.
std::optional<GlobalOptions> parseGlobal(const QStringList& args) {
    GlobalOptions options;
    qsizetype i = 1;
    for (; i < args.size(); ++i) {
        const QString& arg = args[i];
        // The check for a following argument keeps the read inside the list: a "--config" that
        // comes last falls through to the unknown-option branch.
        if (arg == "--config" && i + 1 < args.size()) {
            options.config = args[++i];
        } else if (arg == "--port" && i + 1 < args.size()) {
            bool ok = false;
            const uint port = args[++i].toUInt(&ok);
            // The range has to be checked before the cast, because quint16 would turn 65536 into
            // 0. Text that is not a number, or is negative, clears ok.
            if (!ok || port > 65535) {
                CliOutput::error("--port needs a number from 0 to 65535");
                return std::nullopt;
            }
            options.port = quint16(port);
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            // Help that was asked for goes to stdout and ends with 0 right here. A missing command
            // prints the same text to stderr and ends with 2.
            std::exit(0);
        } else if (arg.startsWith("--")) {
            CliOutput::error("unknown option " + arg + " (global options come before the command)");
            return std::nullopt;
        } else {
            break;
        }
    }
    if (i >= args.size()) {
        std::fputs(kUsage, stderr);
        return std::nullopt;
    }
    options.command = args[i];
    options.rest = args.mid(i + 1);
    return options;
}

// These words are printed as the secret store, in JSON as well, so renaming one changes what
// scripts read. The empty return is reached only by a value outside the three cases.
QString protectionName(EncryptedStore::Protection protection) {
    switch (protection) {
    case EncryptedStore::Protection::OsKeyring:
        return QStringLiteral("os-keyring");
    case EncryptedStore::Protection::UserKeyFile:
        return QStringLiteral("user-key-file");
    case EncryptedStore::Protection::Memory:
        return QStringLiteral("memory");
    }
    return {};
}

// Needs the profile to be open, because it reads the identity and the secret store. Returns the
// exit code for the process.
int runIdentity(AppServices& services, const QStringList& args) {
    bool json = false;
    for (const QString& arg : args) {
        if (arg == "--json") {
            json = true;
        } else {
            CliOutput::error("identity: unknown option " + arg);
            return 2;
        }
    }
    const QString fingerprint = services.identity().fingerprint();
    const QString store = protectionName(services.secrets().protection());
    // A name that cannot be read is shown as empty, and a colour as 0, instead of failing the
    // whole command.
    const QString name =
        services.deviceNames().getDeviceName().ok() ? services.deviceNames().getDeviceName().value() : QString();
    const qint64 color =
        services.deviceNames().getDeviceColorIndex().ok() ? services.deviceNames().getDeviceColorIndex().value() : 0;
    // Discovery is not running here: the link is built from the addresses the machine has now.
    const std::optional<PeerLink> link = services.discovery().currentLink();
    const QString linkText = link ? link->encode() : QString();
    // Without a link the JSON value is null, so a script can tell it from a text, while the plain
    // form says so in words.
    CliOutput(json).event({{"name", name.toStdString()},
                           {"color", color},
                           {"fingerprint", fingerprint.toStdString()},
                           {"peerLink", link ? Json(linkText.toStdString()) : Json()},
                           {"secretStore", store.toStdString()},
                           {"profile", services.profile().path().toStdString()}},
                          QStringLiteral("Name:         %1\nColour:       %2\nFingerprint:  %3\nPeer link:    %4\n"
                                         "Secret store: %5\nProfile:      %6")
                              .arg(name)
                              .arg(color)
                              .arg(fingerprint.isEmpty() ? QStringLiteral("(none)") : fingerprint,
                                   link ? linkText : QStringLiteral("(no network address)"), store,
                                   services.profile().path()));
    return 0;
}

// JSON output is a single array, which is empty when nothing was found; the plain form has one
// line per device with its fields separated by tabs.
void printDevices(const QList<LocalDevice>& devices, bool json) {
    if (json) {
        Json list = Json::array();
        for (const LocalDevice& device : devices)
            list.push_back(device.toJson());
        CliOutput(true).event(list, {});
        return;
    }
    if (devices.isEmpty())
        CliOutput::line(QStringLiteral("No devices found."));
    for (const LocalDevice& device : devices) {
        // Names, platforms and fingerprints come from other devices. Escaping also protects the
        // columns: a tab inside a name is printed as \x09 and cannot pass for a separator.
        CliOutput::line(QStringLiteral("%1\t%2:%3\tcolour %4\t%5\t%6")
                            .arg(TerminalText::escaped(device.name), device.ip)
                            .arg(device.port)
                            .arg(device.color)
                            .arg(TerminalText::escaped(device.platform),
                                 TerminalText::escaped(device.fingerprint.value_or(QStringLiteral("-")))));
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Lumadrop"));
    const std::optional<GlobalOptions> global = parseGlobal(QCoreApplication::arguments());
    if (!global)
        return 2;

    // Command options are checked before anything touches the profile.
    bool json = false;
    double waitSeconds = 3;
    // Stays empty without --save-dir, which AppServices takes as no override. A given path is made
    // absolute against the current directory.
    QString saveDirectory;
    // Asking needs someone to answer: the default on a terminal, accepting everything otherwise.
    std::optional<ReceiveCommand::Policy> policy;
    // Asking and a fixed policy exclude each other: each of the three options clears the other
    // setting, so the last one wins. "--ask --accept-all" ends with AcceptAll and no questions.
    bool ask = false;
    bool beside = false;
    std::optional<SendCommand::Options> sendOptions;
    if (global->command == "receive") {
        for (qsizetype i = 0; i < global->rest.size(); ++i) {
            const QString& arg = global->rest[i];
            if (arg == "--json")
                json = true;
            else if (arg == "--accept-all")
                policy = ReceiveCommand::Policy::AcceptAll, ask = false;
            else if (arg == "--decline-all")
                policy = ReceiveCommand::Policy::DeclineAll, ask = false;
            else if (arg == "--ask")
                ask = true, policy.reset();
            else if (arg == "--beside")
                beside = true;
            else if (arg == "--save-dir" && i + 1 < global->rest.size())
                saveDirectory = QDir(global->rest[++i]).absolutePath();
            else {
                CliOutput::error("receive: unknown option " + arg);
                return 2;
            }
        }
        // Standard input decides, not the output: with piped input nobody can answer, so requests
        // are accepted even if the output is shown on a terminal.
        if (!policy && !ask)
            ask = ::isatty(STDIN_FILENO);
        if (!policy && !ask)
            policy = ReceiveCommand::Policy::AcceptAll;
    } else if (global->command == "devices") {
        for (qsizetype i = 0; i < global->rest.size(); ++i) {
            const QString& arg = global->rest[i];
            if (arg == "--json") {
                json = true;
            } else if (arg == "--wait" && i + 1 < global->rest.size()) {
                bool ok = false;
                waitSeconds = global->rest[++i].toDouble(&ok);
                // The longest wait, 3600 seconds, becomes 3,600,000 milliseconds for the timer,
                // which an int holds easily.
                if (!ok || waitSeconds < 0 || waitSeconds > 3600) {
                    CliOutput::error("devices: --wait needs a number of seconds");
                    return 2;
                }
            } else {
                CliOutput::error("devices: unknown option " + arg);
                return 2;
            }
        }
    } else if (global->command == "send") {
        QString problem;
        sendOptions = SendCommand::parse(global->rest, &problem);
        if (!sendOptions) {
            CliOutput::error("send: " + problem);
            return 2;
        }
    } else if (global->command != "identity") {
        CliOutput::error("unknown command " + global->command);
        std::fputs(kUsage, stderr);
        return 2;
    }

    // A port that was not given stays empty here, so the server keeps its own default; an explicit
    // 0 is passed on as 0.
    AppServices::Options options;
    options.profileDirectory = global->config;
    options.transferPort = global->port;
    options.saveDirectoryOverride = saveDirectory;
    AppServices services(options);
    CliSignalWatcher signals;

    bool ready = false; // the services exist only once the profile is open
    // Declared after the services, so these are destroyed before them: they are built on the
    // services and must not outlive them.
    std::unique_ptr<ReceiveCommand> receive;
    std::unique_ptr<AskReceiver> asker;
    std::unique_ptr<SendCommand> send;
    // The profile may answer before the event loop runs, when exit() would be lost.
    const auto exitLater = [&app](int code) {
        QMetaObject::invokeMethod(
            &app, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    };
    // The callback may run inside this call or later from the event loop. It captures main's
    // variables by reference, which holds because they live until main returns.
    services.init([&](Result<void> opened) {
        if (!opened.ok()) {
            CliOutput::error("cannot open the profile: " + opened.error().message);
            exitLater(1);
            return;
        }
        ready = true;
        if (!services.profileWritable())
            CliOutput::error(QStringLiteral("warning: the profile folder %1 cannot be written to: settings, trusted "
                                            "devices and a new identity will not be saved")
                                 .arg(TerminalText::escaped(services.profile().path())));
        if (global->command == "identity") {
            exitLater(runIdentity(services, global->rest));
            return;
        }
        if (global->command == "devices") {
            services.discovery().start();
            // The list is read once, at the end of the wait: the default of 3 seconds gives 3000
            // ms. A timer fires only inside the event loop, so exit() can be called directly here.
            QTimer::singleShot(int(waitSeconds * 1000), &app, [&services, json] {
                printDevices(services.discovery().devices(), json);
                services.discovery().stop();
                QCoreApplication::exit(0);
            });
            return;
        }
        if (sendOptions) {
            send = std::make_unique<SendCommand>(services, *sendOptions,
                                                 LanguageChoice::catalogue(services.preferences()));
            // Connected before start(), so that a result signalled while starting still reaches
            // this handler.
            QObject::connect(send.get(), &SendCommand::finished, &app, [](int code) { QCoreApplication::exit(code); });
            send->start();
            return;
        }
        // When the user is to be asked, the policy is empty and AcceptAll merely fills the
        // parameter. The call below then switches off the command's own answers, and AskReceiver
        // is created for the questions.
        receive = std::make_unique<ReceiveCommand>(services, policy.value_or(ReceiveCommand::Policy::AcceptAll),
                                                   CliOutput(json));
        receive->setAnswersRequests(!ask);
        receive->setBeside(beside);
        // Discovery starts only after the receiver has, so this device is not announced to senders
        // when it cannot receive.
        if (!receive->start()) {
            QCoreApplication::exit(1);
            return;
        }
        if (ask)
            asker = std::make_unique<AskReceiver>(services, CliOutput(json));
        // Announce this device so senders can find it by name.
        services.discovery().start();
    });
    // A running send ends itself: interrupt() cancels its devices, and its finished signal later
    // brings the exit code. The ready flag matters for an interrupt that comes early, because
    // discovery does not exist until the profile has been opened.
    QObject::connect(&signals, &CliSignalWatcher::interrupted, &app, [&](int) {
        if (send)
            return send->interrupt();
        asker.reset();
        if (receive)
            receive->stop();
        if (ready)
            services.discovery().stop();
        // Ctrl-C is how a receiver or a device listing is ended: a normal end.
        QCoreApplication::exit(0);
    });
    const int code = app.exec();
    // Destroyed before the wait below, so that work its destructor hands to the pool is waited for
    // as well.
    send.reset();
    // Hashing, and deleting the texts' temporary folder, finish before the process goes.
    QThreadPool::globalInstance()->waitForDone(kWorkerDrainMs);
    return code;
}
