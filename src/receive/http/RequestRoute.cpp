/*
 * Splits a request target on its slashes and picks the route by method, fixed words and exact
 * number of segments; whatever fits no route comes back as the default value, whose kind is
 * notFound.
 */
#include "receive/http/RequestRoute.h"

#include <QList>

namespace lumadrop {

RequestRoute RequestRoute::of(const QByteArray& method, const QByteArray& target) {
    QByteArray path = target;
    if (const qsizetype query = path.indexOf('?'); query >= 0)
        path.truncate(query);
    // The leading slash yields an empty first segment, so "/transfer/send/ab/x.txt" gives five. A
    // trailing slash adds one more: "/transfer/request/" has four and matches nothing.
    const QList<QByteArray> segments = path.split('/');
    const bool post = method == "POST";
    const bool get = method == "GET";
    if (segments.size() < 3 || !segments[0].isEmpty() || segments[1] != "transfer")
        return {};
    const QByteArray& route = segments[2];
    if (post && route == "request" && segments.size() == 3)
        return {Kind::transferRequest, {}, {}};
    if (get && route == "result" && segments.size() == 4)
        return {Kind::result, segments[3], {}};
    if (post && route == "cancel" && segments.size() == 4)
        return {Kind::cancel, segments[3], {}};
    if (post && route == "send" && segments.size() == 5)
        return {Kind::fileReceive, segments[3], segments[4]};
    if (post && route == "manifest" && segments.size() == 5)
        return {Kind::manifestPage, segments[3], segments[4]};
    if (post && route == "batch" && segments.size() == 5)
        return {Kind::batchReceive, segments[3], segments[4]};
    return {};
}

} // namespace lumadrop
