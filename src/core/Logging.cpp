#include "core/Logging.h"

// QtCriticalMsg as the threshold: debug, info and warning stay off unless a logging rule turns them on.
Q_LOGGING_CATEGORY(lcCore, "lumadrop.core", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcNet, "lumadrop.net", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcPlatform, "lumadrop.platform", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcStorage, "lumadrop.storage", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcL10n, "lumadrop.l10n", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcIdentity, "lumadrop.identity", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcProtocol, "lumadrop.protocol", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcReceive, "lumadrop.receive", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcDiscovery, "lumadrop.discovery", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcSend, "lumadrop.send", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcSettings, "lumadrop.settings", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcApp, "lumadrop.app", QtCriticalMsg)
