/*
 * Counts passages through named points and raises SIGSTOP at the selected one, where the platform
 * defines that signal.
 */
#include "core/PausePoint.h"

#include <QByteArray>
#include <QHash>
#include <QtGlobal>

#include <csignal>

namespace lumadrop {

void PausePoint::reach(const char* name) {
    // Read once, on the first call; later changes have no effect.
    static const QByteArray wanted = qgetenv("LUMADROP_PAUSE_AT");
    if (wanted.isEmpty())
        return;
    static QHash<QByteArray, int> passages;
    const QByteArray point(name);
    const int count = ++passages[point];
    if (wanted == point || wanted == point + ':' + QByteArray::number(count)) {
#ifdef SIGSTOP
        std::raise(SIGSTOP);
#endif
    }
}

} // namespace lumadrop
