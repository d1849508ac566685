#pragma once

#include "ui/WinAccent.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace lumadrop {

// Colours, accent family, typefaces and the motion rule, as the screens read them. The app binds the
// writable inputs to the preference holders; tests set them directly.
class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    // The palette.
    Q_PROPERTY(QColor pageInk READ pageInk CONSTANT)
    Q_PROPERTY(QColor titleBar READ titleBar CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor plate READ plate CONSTANT)
    Q_PROPERTY(QColor field READ field CONSTANT)
    Q_PROPERTY(QColor listWell READ listWell CONSTANT)
    Q_PROPERTY(QColor line READ line CONSTANT)
    Q_PROPERTY(QColor brightText READ brightText CONSTANT)
    Q_PROPERTY(QColor softText READ softText CONSTANT)
    Q_PROPERTY(QColor quietGrey READ quietGrey CONSTANT)
    Q_PROPERTY(QColor successGreen READ successGreen CONSTANT)
    Q_PROPERTY(QColor failureRed READ failureRed CONSTANT)
    Q_PROPERTY(QColor warningAmber READ warningAmber CONSTANT)
    Q_PROPERTY(QColor nearLimitAmber READ nearLimitAmber CONSTANT)
    Q_PROPERTY(QColor closeRed READ closeRed CONSTANT)
    Q_PROPERTY(QColor themeError READ themeError CONSTANT)
    Q_PROPERTY(QColor noticePlate READ noticePlate CONSTANT)
    Q_PROPERTY(QColor trayPlate READ trayPlate CONSTANT)
    Q_PROPERTY(QColor barrier READ barrier CONSTANT)
    Q_PROPERTY(QColor qrInk READ qrInk CONSTANT)
    Q_PROPERTY(QColor backgroundTop READ backgroundTop CONSTANT)
    Q_PROPERTY(QColor backgroundBottom READ backgroundBottom CONSTANT)

    Q_PROPERTY(QString displayFont READ displayFont CONSTANT)
    Q_PROPERTY(QString textFont READ textFont CONSTANT)
    Q_PROPERTY(int themeChangeMs READ themeChangeMs CONSTANT)
    Q_PROPERTY(QString monoFont READ monoFont CONSTANT)
    Q_PROPERTY(QString figuresFont READ figuresFont CONSTANT)

    Q_PROPERTY(QString accentName READ accentName WRITE setAccentName NOTIFY accentChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY accentChanged)
    Q_PROPERTY(QColor accentLight READ accentLight NOTIFY accentChanged)
    Q_PROPERTY(QColor accentSoft READ accentSoft NOTIFY accentChanged)
    Q_PROPERTY(QColor accentMid READ accentMid NOTIFY accentChanged)
    Q_PROPERTY(QColor accentDeep READ accentDeep NOTIFY accentChanged)
    Q_PROPERTY(QColor accentHover READ accentHover NOTIFY accentChanged)
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY accentChanged)

    // "dark", "light" or "system".
    Q_PROPERTY(QString themeMode READ themeMode WRITE setThemeMode NOTIFY themeChanged)
    Q_PROPERTY(bool systemDark READ systemDark WRITE setSystemDark NOTIFY themeChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY themeChanged)
    Q_PROPERTY(QColor pageBackground READ pageBackground NOTIFY themeChanged)
    Q_PROPERTY(QColor bodyText READ bodyText NOTIFY themeChanged)
    Q_PROPERTY(QColor displayText READ displayText NOTIFY themeChanged)

    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY motionChanged)
    Q_PROPERTY(bool liveBackground READ liveBackground WRITE setLiveBackground NOTIFY motionChanged)
    Q_PROPERTY(double motionStrength READ motionStrength WRITE setMotionStrength NOTIFY motionChanged)
    // "Compact", "Spacious" or anything else for comfortable.
    Q_PROPERTY(QString density READ density WRITE setDensity NOTIFY densityChanged)
    // Pixels added to the height (and a round button's width) of every control the user presses.
    Q_PROPERTY(int densityAdjust READ densityAdjust NOTIFY densityChanged)

public:
    static constexpr int kThemeChangeMs = 200;
    static int themeChangeMs() { return kThemeChangeMs; }

    // No default constructor: QML would prefer it to create() and make a second theme.
    explicit Theme(QObject* parent);
    // QML gets the desktop root's object (see Screens).
    static Theme* create(QQmlEngine* engine, QJSEngine*);

    static QColor pageInk() { return QColor::fromRgba(0xFF0A0F1E); }
    static QColor titleBar() { return QColor::fromRgba(0xFF090E1C); }
    static QColor surface() { return QColor::fromRgba(0xFF141D2E); }
    static QColor plate() { return QColor::fromRgba(0xFF101827); }
    static QColor field() { return QColor::fromRgba(0xFF0A1220); }
    static QColor listWell() { return QColor::fromRgba(0xFF0B1321); }
    static QColor line() { return QColor::fromRgba(0xFF1E2D45); }
    static QColor brightText() { return QColor::fromRgba(0xFFF0F6FF); }
    static QColor softText() { return QColor::fromRgba(0xFFB8CFEA); }
    static QColor quietGrey() { return QColor::fromRgba(0xFF64758F); }
    static QColor successGreen() { return QColor::fromRgba(0xFF10B981); }
    static QColor failureRed() { return QColor::fromRgba(0xFFFF716C); }
    static QColor warningAmber() { return QColor::fromRgba(0xFFF59E0B); }
    static QColor nearLimitAmber() { return QColor::fromRgba(0xFFF5B95F); }
    static QColor closeRed() { return QColor::fromRgba(0xFFD94F58); }
    static QColor themeError() { return QColor::fromRgba(0xFFEF4444); }
    static QColor noticePlate() { return QColor::fromRgba(0xF2162034); }
    static QColor trayPlate() { return QColor::fromRgba(0xEE111A2B); }
    static QColor barrier() { return QColor::fromRgba(0xB0050912); }
    static QColor qrInk() { return QColor::fromRgba(0xFF0B1220); }
    static QColor backgroundTop() { return QColor::fromRgba(0xFF09101E); }
    static QColor backgroundBottom() { return QColor::fromRgba(0xFF070C17); }

    static QString displayFont() { return QStringLiteral("Space Grotesk"); }
    static QString textFont() { return QStringLiteral("Inter"); }
    static QString monoFont() { return QStringLiteral("DM Mono"); }
    // The text face with equal-width figures, for numbers that change while they are read.
    static QString figuresFont() { return QStringLiteral("Inter Figures"); }

    const QString& accentName() const { return _accentName; }
    void setAccentName(const QString& name);
    QColor accent() const { return QColor::fromRgba(_family.base); }
    QColor accentLight() const { return QColor::fromRgba(_family.light); }
    QColor accentSoft() const { return QColor::fromRgba(_family.soft); }
    QColor accentMid() const { return QColor::fromRgba(_family.mid); }
    QColor accentDeep() const { return QColor::fromRgba(_family.deep); }
    QColor accentHover() const { return QColor::fromRgba(_family.hover); }
    QColor onAccent() const { return QColor::fromRgba(_family.onBase); }
    const WinAccent& family() const { return _family; }

    const QString& themeMode() const { return _themeMode; }
    void setThemeMode(const QString& mode);
    bool systemDark() const { return _systemDark; }
    void setSystemDark(bool dark);
    bool dark() const;
    QColor pageBackground() const;
    QColor bodyText() const;
    QColor displayText() const;

    bool reduceMotion() const { return _reduceMotion; }
    void setReduceMotion(bool reduce);
    bool liveBackground() const { return _liveBackground; }
    void setLiveBackground(bool live);
    double motionStrength() const { return _motionStrength; }
    void setMotionStrength(double factor);
    const QString& density() const { return _density; }
    void setDensity(const QString& density);
    int densityAdjust() const { return densityAdjustOf(_density); }
    // Controls are drawn at the comfortable density; the toolkit steps are 4 px each (compact -2,
    // comfortable -1, spacious +2), so compact takes 4 px away and spacious adds 12.
    static int densityAdjustOf(const QString& density);

    // The motion rule applied to a base time in milliseconds.
    Q_INVOKABLE int motion(int baseMs) const;
    // Corner radii [top-left, top-right, bottom-left, bottom-right] of the signature shape.
    Q_INVOKABLE QVariantList signatureRadius(double r, bool mirrored = false) const;
    // A device's colour by its colour index (out-of-range indexes take the nearest colour).
    Q_INVOKABLE QColor deviceColor(qint64 index) const;
    // A colour named by its role: "quiet", "accent", "accentLight", "success", "failure", "warning",
    // "bright" (anything else is the soft text colour).
    Q_INVOKABLE QColor roleColor(const QString& role) const;

Q_SIGNALS:
    void accentChanged();
    void themeChanged();
    void motionChanged();
    void densityChanged();

private:
    QString _accentName = QStringLiteral("Blue");
    WinAccent _family;
    QString _themeMode = QStringLiteral("dark");
    bool _systemDark = true;
    bool _reduceMotion = false;
    bool _liveBackground = true;
    double _motionStrength = 1.0;
    QString _density;
};

} // namespace lumadrop
