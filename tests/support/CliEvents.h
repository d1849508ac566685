#pragma once

#include "core/Json.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <string>

// The next JSON event of this kind from a running command line (other events are skipped); null when none
// comes in time.
inline lumadrop::Json waitForCliEvent(QProcess& process, const std::string& kind, int timeoutMs = 30000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (process.canReadLine()) {
            const lumadrop::Json event = lumadrop::Json::parse(process.readLine().toStdString(), nullptr, false);
            if (!event.is_discarded() && event.value("event", std::string()) == kind)
                return event;
        }
        process.waitForReadyRead(100);
    }
    return lumadrop::Json();
}
