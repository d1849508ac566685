/*
 * Lists the stages of an incoming transfer and registers them with Qt's meta-object system under
 * their names.
 */
#pragma once

#include <QObject>

namespace lumadrop {

namespace WinReceivePhaseEnum {
Q_NAMESPACE
enum class WinReceivePhase { Idle, PendingRequest, Receiving, Done };
Q_ENUM_NS(WinReceivePhase)
} // namespace WinReceivePhaseEnum
using WinReceivePhaseEnum::WinReceivePhase;

} // namespace lumadrop
