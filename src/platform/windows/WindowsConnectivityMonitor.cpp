/*
 * Turns Qt's reachability and transport events into a list holding one network kind. start()
 * connects both events to _check() and calls it once, so the current state is reported without
 * waiting for a change.
 */
#include "platform/windows/WindowsConnectivityMonitor.h"

#include <QNetworkInformation>

namespace lumadrop {

void WindowsConnectivityMonitor::start() {
    if (_started)
        return;
    // Set before loading, so a backend that fails to load is not tried again.
    _started = true;
    if (!QNetworkInformation::loadDefaultBackend())
        return;
    QNetworkInformation* info = QNetworkInformation::instance();
    connect(info, &QNetworkInformation::reachabilityChanged, this, &WindowsConnectivityMonitor::_check);
    connect(info, &QNetworkInformation::transportMediumChanged, this, &WindowsConnectivityMonitor::_check);
    _check();
}

void WindowsConnectivityMonitor::_check() {
    const QNetworkInformation* info = QNetworkInformation::instance();
    QStringList kinds;
    // Tested first: without a connection the medium does not matter.
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected) {
        kinds = {QStringLiteral("none")};
    } else {
        switch (info->transportMedium()) {
        case QNetworkInformation::TransportMedium::WiFi:
            kinds = {QStringLiteral("wifi")};
            break;
        case QNetworkInformation::TransportMedium::Ethernet:
            kinds = {QStringLiteral("ethernet")};
            break;
        case QNetworkInformation::TransportMedium::Cellular:
            kinds = {QStringLiteral("mobile")};
            break;
        default:
            kinds = {QStringLiteral("other")};
        }
    }
    // One network switch can raise both events; listeners hear of it once.
    if (kinds == _last)
        return;
    _last = kinds;
    Q_EMIT changed(kinds);
}

std::unique_ptr<ConnectivityMonitor> ConnectivityMonitor::createDefault() {
    return std::make_unique<WindowsConnectivityMonitor>();
}

} // namespace lumadrop
