/*
 * Maps each requested location to a page and stores only the mapped result, so "/dashboard" is
 * kept as "/home".
 */
#include "ui/AppRouter.h"

namespace lumadrop {

AppRouter::Resolved AppRouter::resolve(const QString& location) {
    QString target = location;
    if (target.isEmpty() || target == QLatin1String("/") || target == QLatin1String("/onboarding") ||
        target == QLatin1String("/dashboard"))
        target = kHome;
    if (target == kHome || target == QLatin1String("/receive"))
        return {target, Page::Shell, false};
    if (target == QLatin1String("/settings"))
        return {target, Page::Shell, true};
    // The unknown location is kept as given. Matching is exact, so "/home/" ends here too.
    return {target, Page::Error, false};
}

AppRouter::AppRouter(QObject* parent) : QObject(parent), _current(resolve(kHome)) {}

void AppRouter::go(const QString& location) {
    const Resolved next = resolve(location);
    // Compared after resolving: going to "/" while at "/home" emits nothing.
    if (next == _current)
        return;
    _current = next;
    Q_EMIT locationChanged();
}

} // namespace lumadrop
