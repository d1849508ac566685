#include "cli/AskReceiver.h"
#include "cli/CliOutput.h"
#include "cli/CliSignalWatcher.h"
#include "cli/ReceiveCommand.h"
#include "composition/AppServices.h"
#include "identity/TlsCertService.h"
#include "storage/EncryptedStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

using namespace lumadrop;

namespace {

const char* kUsage =
    "usage: lumadrop-cli [--config DIR] [--port N] COMMAND [OPTIONS]\n"
    "\n"
    "commands:\n"
    "  identity [--json]                       this device's identity\n"
    "  receive [--save-dir DIR] [--accept-all | --decline-all | --ask] [--json]\n"
    "                                          receive transfers until interrupted; --ask (the\n"
    "                                          default on a terminal) asks about each request\n";

struct GlobalOptions {
    QString config;
    std::optional<quint16> port;
    QString command;
    QStringList rest;
};

std::optional<GlobalOptions> parseGlobal(const QStringList& args) {
    GlobalOptions options;
    qsizetype i = 1;
    for (; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == "--config" && i + 1 < args.size()) {
            options.config = args[++i];
        } else if (arg == "--port" && i + 1 < args.size()) {
            bool ok = false;
            const uint port = args[++i].toUInt(&ok);
            if (!ok || port > 65535) {
                CliOutput::error("--port needs a number from 0 to 65535");
                return std::nullopt;
            }
            options.port = quint16(port);
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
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
    CliOutput(json).event({{"fingerprint", fingerprint.toStdString()},
                           {"secretStore", store.toStdString()},
                           {"profile", services.profile().path().toStdString()}},
                          QStringLiteral("Fingerprint:  %1\nSecret store: %2\nProfile:      %3")
                              .arg(fingerprint.isEmpty() ? QStringLiteral("(none)") : fingerprint, store,
                                   services.profile().path()));
    return 0;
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
    QString saveDirectory;
    // Asking needs someone to answer: the default on a terminal, accepting everything otherwise.
    std::optional<ReceiveCommand::Policy> policy;
    bool ask = false;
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
            else if (arg == "--save-dir" && i + 1 < global->rest.size())
                saveDirectory = QDir(global->rest[++i]).absolutePath();
            else {
                CliOutput::error("receive: unknown option " + arg);
                return 2;
            }
        }
        if (!policy && !ask)
            ask = ::isatty(STDIN_FILENO);
        if (!policy && !ask)
            policy = ReceiveCommand::Policy::AcceptAll;
    } else if (global->command != "identity") {
        CliOutput::error("unknown command " + global->command);
        std::fputs(kUsage, stderr);
        return 2;
    }

    AppServices::Options options;
    options.profileDirectory = global->config;
    options.transferPort = global->port;
    options.saveDirectoryOverride = saveDirectory;
    AppServices services(options);
    CliSignalWatcher signals;

    int exitCode = 0;
    std::unique_ptr<ReceiveCommand> receive;
    std::unique_ptr<AskReceiver> asker;
    services.init([&](Result<void> ready) {
        if (!ready.ok()) {
            CliOutput::error("cannot open the profile: " + ready.error().message);
            QCoreApplication::exit(1);
            return;
        }
        if (global->command == "identity") {
            QCoreApplication::exit(runIdentity(services, global->rest));
            return;
        }
        receive = std::make_unique<ReceiveCommand>(services, policy.value_or(ReceiveCommand::Policy::AcceptAll),
                                                   CliOutput(json));
        receive->setAnswersRequests(!ask);
        if (!receive->start()) {
            QCoreApplication::exit(1);
            return;
        }
        if (ask)
            asker = std::make_unique<AskReceiver>(services, CliOutput(json));
    });
    QObject::connect(&signals, &CliSignalWatcher::interrupted, &app, [&](int) {
        asker.reset();
        if (receive)
            receive->stop();
        QCoreApplication::exit(exitCode);
    });
    return app.exec();
}
