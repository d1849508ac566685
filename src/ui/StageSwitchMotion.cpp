/*
 * Computes opacity and offset for a stage switch as pure functions of t, with both stages at rest
 * at t = 1: entering plays t upwards, leaving plays it down to 0.
 */
#include "ui/StageSwitchMotion.h"

#include <algorithm>

namespace lumadrop {

namespace {

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }

} // namespace

double StageSwitchMotion::easeOutCubic(double x) {
    const double y = 1.0 - clamp01(x);
    return 1.0 - y * y * y;
}

double StageSwitchMotion::easeInCubic(double x) {
    const double y = clamp01(x);
    return y * y * y;
}

int StageSwitchMotion::direction(const QString& from, const QString& to) {
    const QString receive = QStringLiteral("receive");
    if (to == receive && from != receive)
        return 1;
    if (from == receive && to != receive)
        return -1;
    return 0;
}

// Stays invisible until t = 0.3; t = 0.65 gives easeOutCubic(0.5) = 0.875.
double StageSwitchMotion::enterOpacity(double t) { return easeOutCubic((t - 0.3) / 0.7); }

QPointF StageSwitchMotion::enterOffset(double t, int direction) {
    const double rest = 1.0 - easeOutCubic(t);
    return direction != 0 ? QPointF(rest * 44.0 * direction, 0) : QPointF(0, rest * 14.0);
}

// Already 0 at t = 0.55, so the fade ends before the offset does.
double StageSwitchMotion::leaveOpacity(double t) { return 1.0 - clamp01((1.0 - t) / 0.45); }

QPointF StageSwitchMotion::leaveOffset(double t, int direction) {
    const double gone = easeInCubic(1.0 - t);
    return direction != 0 ? QPointF(-gone * 44.0 * direction, 0) : QPointF(0, -gone * 7.0);
}

} // namespace lumadrop
