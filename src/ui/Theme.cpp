/*
 * Supplies the screens with colours, accent family, density and motion times, worked out from a
 * few stored inputs. Each setter returns early on an unchanged value, otherwise stores it and
 * emits the signal of its group, so a single signal refreshes everything derived from that input.
 * The light or dark choice is made in dark(), which the page and text colours consult on each
 * read.
 */
#include "ui/Theme.h"

#include "identity/DeviceNameUtils.h"
#include "ui/Motion.h"
#include "ui/Screens.h"
#include "ui/SignatureRadius.h"

#include <QQmlEngine>

namespace lumadrop {

// _family is built from _accentName, so the name has to stay declared before it in the class:
// members are initialised in declaration order.
Theme::Theme(QObject* parent) : QObject(parent), _family(WinAccent::of(WinAccent::colorForName(_accentName))) {}

Theme* Theme::create(QQmlEngine* engine, QJSEngine*) {
    Screens* screens = Screens::of(engine);
    if (!screens)
        return nullptr;
    // Keeps the QML engine from deleting the object, which Screens also returns to other callers.
    QQmlEngine::setObjectOwnership(screens->theme(), QQmlEngine::CppOwnership);
    return screens->theme();
}

void Theme::setAccentName(const QString& name) {
    if (name == _accentName)
        return;
    _accentName = name;
    // The whole family is replaced before the signal, so the accent shades read afterwards belong
    // together.
    _family = WinAccent::of(WinAccent::colorForName(name));
    Q_EMIT accentChanged();
}

void Theme::setThemeMode(const QString& mode) {
    if (mode == _themeMode)
        return;
    _themeMode = mode;
    Q_EMIT themeChanged();
}

void Theme::setSystemDark(bool dark) {
    if (dark == _systemDark)
        return;
    _systemDark = dark;
    // Sent in every mode, although dark() uses this value only in "system".
    Q_EMIT themeChanged();
}

bool Theme::dark() const {
    if (_themeMode == QLatin1String("light"))
        return false;
    if (_themeMode == QLatin1String("system"))
        return _systemDark;
    // Any mode other than "light" and "system" counts as dark, including an unknown one.
    return true;
}

// The dark values come from the constant palette in the header; the light ones exist only in these
// three getters.
QColor Theme::pageBackground() const { return dark() ? pageInk() : QColor(0xF5, 0xF7, 0xFA); }
QColor Theme::bodyText() const { return dark() ? softText() : QColor(0x47, 0x55, 0x69); }
QColor Theme::displayText() const { return dark() ? brightText() : QColor(0x0F, 0x17, 0x2A); }

void Theme::setReduceMotion(bool reduce) {
    if (reduce == _reduceMotion)
        return;
    _reduceMotion = reduce;
    Q_EMIT motionChanged();
}

void Theme::setLiveBackground(bool live) {
    if (live == _liveBackground)
        return;
    _liveBackground = live;
    Q_EMIT motionChanged();
}

void Theme::setMotionStrength(double factor) {
    if (qFuzzyCompare(factor, _motionStrength))
        return;
    _motionStrength = factor;
    Q_EMIT motionChanged();
}

void Theme::setDensity(const QString& density) {
    if (density == _density)
        return;
    _density = density;
    Q_EMIT densityChanged();
}

int Theme::densityAdjustOf(const QString& density) {
    constexpr int kStepPx = 4;
    constexpr int kComfortableSteps = -1;
    int steps = kComfortableSteps;
    if (density == QLatin1String("Compact"))
        steps = -2;
    else if (density == QLatin1String("Spacious"))
        steps = 2;
    // Measured from the comfortable step, so an unknown name gives 0, while "Spacious" gives (2 -
    // (-1)) * 4 = 12.
    return (steps - kComfortableSteps) * kStepPx;
}

// Only reduceMotion enters here; motionStrength and liveBackground have no effect on the time.
int Theme::motion(int baseMs) const { return Motion::duration(baseMs, _reduceMotion); }

QVariantList Theme::signatureRadius(double r, bool mirrored) const {
    const SignatureRadius radii = SignatureRadius::of(r, mirrored);
    return {radii.topLeft, radii.topRight, radii.bottomLeft, radii.bottomRight};
}

QColor Theme::deviceColor(qint64 index) const { return QColor::fromRgba(DeviceNameUtils::colorFromIndex(index)); }

// Names are matched with their exact case. The two accent roles follow the chosen accent, the
// others are constant; a QML binding that calls this is not run again by accentChanged unless it
// also reads a property with that signal.
QColor Theme::roleColor(const QString& role) const {
    if (role == QLatin1String("quiet"))
        return quietGrey();
    if (role == QLatin1String("accent"))
        return accent();
    if (role == QLatin1String("accentLight"))
        return accentLight();
    if (role == QLatin1String("success"))
        return successGreen();
    if (role == QLatin1String("failure"))
        return failureRed();
    if (role == QLatin1String("warning"))
        return warningAmber();
    if (role == QLatin1String("bright"))
        return brightText();
    return softText();
}

} // namespace lumadrop
