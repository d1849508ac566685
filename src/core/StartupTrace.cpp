/*
 * Appends labelled timings to a text file, opening it anew for each line. The environment is
 * checked once and the answer is kept in the instance.
 */
#include "core/StartupTrace.h"

#include <QDir>
#include <QFile>

namespace lumadrop {

bool StartupTrace::enabled() {
    if (!_traceStartup)
        _traceStartup = qEnvironmentVariableIsSet(kEnvironmentVariable);
    return *_traceStartup;
}

QString StartupTrace::traceFilePath() {
    const QString temp = qEnvironmentVariable("TEMP");
    return QDir(temp.isEmpty() ? QDir::tempPath() : temp).filePath(QString::fromLatin1(kFileName));
}

void StartupTrace::trace(const QString& label) {
    if (!enabled())
        return;
    // The first traced label starts the clock, so times count from that label, not from process
    // start.
    if (!_startupClock.isValid())
        _startupClock.start();
    QFile file(traceFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(QByteArray::number(_startupClock.elapsed()) + "ms " + label.toUtf8() + '\n');
}

} // namespace lumadrop
