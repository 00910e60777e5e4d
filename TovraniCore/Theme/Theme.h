#pragma once

// The look of every page: light or dark and the accent from the desktop, the kit's colours, fonts,
// metrics, animation presets and springs, in one place.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tovrani {

class DesktopAppearance;

// Name of the notice a theme change stands for on the original platform; the Theme's themeChanged()
// signal is that notice here.
inline constexpr const char* themeChangedNotificationName = "AppleInterfaceThemeChangedNotification";

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool isDark READ isDark NOTIFY themeChanged)
    Q_PROPERTY(bool isHighContrast READ isHighContrast NOTIFY themeChanged)
    Q_PROPERTY(bool reduceTransparency READ reduceTransparency CONSTANT)

    Q_PROPERTY(QColor controlAccentColor READ controlAccentColor NOTIFY themeChanged)
    Q_PROPERTY(QColor accentColor READ controlAccentColor NOTIFY themeChanged)
    Q_PROPERTY(QColor labelColor READ labelColor NOTIFY themeChanged)
    Q_PROPERTY(QColor secondaryLabelColor READ secondaryLabelColor NOTIFY themeChanged)
    Q_PROPERTY(QColor tertiaryLabelColor READ tertiaryLabelColor NOTIFY themeChanged)
    Q_PROPERTY(QColor quaternaryLabelColor READ quaternaryLabelColor NOTIFY themeChanged)
    Q_PROPERTY(QColor disabledControlTextColor READ disabledControlTextColor NOTIFY themeChanged)
    Q_PROPERTY(QColor statusAccentColor READ statusAccentColor NOTIFY themeChanged)
    Q_PROPERTY(QColor accentColorLighter READ accentColorLighter NOTIFY themeChanged)
    Q_PROPERTY(QColor accentColorDarker READ accentColorDarker NOTIFY themeChanged)
    Q_PROPERTY(QColor redColor READ redColor NOTIFY themeChanged)
    Q_PROPERTY(QColor redColorLighter READ redColorLighter NOTIFY themeChanged)
    Q_PROPERTY(QColor semiDisabledColor READ semiDisabledColor NOTIFY themeChanged)
    Q_PROPERTY(QColor semiSecondary READ semiSecondary NOTIFY themeChanged)
    Q_PROPERTY(QColor semiTertiary READ semiTertiary NOTIFY themeChanged)
    Q_PROPERTY(QColor windowBackgroundColor READ windowBackgroundColor NOTIFY themeChanged)
    Q_PROPERTY(QColor underPageBackgroundColor READ underPageBackgroundColor NOTIFY themeChanged)
    Q_PROPERTY(QColor controlBackgroundColor READ controlBackgroundColor NOTIFY themeChanged)
    Q_PROPERTY(QColor controlColor READ controlColor NOTIFY themeChanged)
    Q_PROPERTY(QColor separatorColor READ separatorColor NOTIFY themeChanged)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY themeChanged)
    Q_PROPERTY(QColor selectedContentBackgroundColor READ selectedContentBackgroundColor NOTIFY themeChanged)
    // The title and symbol of the sidebar's selected row: the accent, as readable on the row's highlight
    // (quaternaryLabelColor over the sidebar) as body text must be.
    Q_PROPERTY(QColor sidebarSelectedLabelColor READ sidebarSelectedLabelColor NOTIFY themeChanged)
    Q_PROPERTY(QColor shadowColor READ shadowColor NOTIFY themeChanged)
    // The product's five named colours ("Lumaveil Blue" … "Lumaveil Yellow"), light and dark.
    Q_PROPERTY(QColor lumaveilBlue READ lumaveilBlue NOTIFY themeChanged)
    Q_PROPERTY(QColor lumaveilPink READ lumaveilPink NOTIFY themeChanged)
    Q_PROPERTY(QColor lumaveilSalmon READ lumaveilSalmon NOTIFY themeChanged)
    Q_PROPERTY(QColor lumaveilTeal READ lumaveilTeal NOTIFY themeChanged)
    Q_PROPERTY(QColor lumaveilYellow READ lumaveilYellow NOTIFY themeChanged)
    // Blend mode of vibrant content: "normal", "lighten" or "darken".
    Q_PROPERTY(QString vibrantBlendMode READ vibrantBlendMode NOTIFY themeChanged)

    Q_PROPERTY(QFont largeTitleFont READ largeTitleFont CONSTANT)
    Q_PROPERTY(QFont titleFont READ titleFont CONSTANT)
    Q_PROPERTY(QFont title2Font READ title2Font CONSTANT)
    Q_PROPERTY(QFont title3Font READ title3Font CONSTANT)
    Q_PROPERTY(QFont headlineFont READ headlineFont CONSTANT)
    Q_PROPERTY(QFont bodyFont READ bodyFont CONSTANT)
    Q_PROPERTY(QFont calloutFont READ calloutFont CONSTANT)
    Q_PROPERTY(QFont subheadlineFont READ subheadlineFont CONSTANT)
    Q_PROPERTY(QFont footnoteFont READ footnoteFont CONSTANT)
    Q_PROPERTY(QFont captionFont READ captionFont CONSTANT)
    Q_PROPERTY(QFont monospacedFont READ monospacedFont CONSTANT)

    // Metrics, in points.
    Q_PROPERTY(qreal spacingXSmall MEMBER m_spacingXSmall CONSTANT)
    Q_PROPERTY(qreal spacingSmall MEMBER m_spacingSmall CONSTANT)
    Q_PROPERTY(qreal spacing MEMBER m_spacing CONSTANT)
    Q_PROPERTY(qreal spacingLarge MEMBER m_spacingLarge CONSTANT)
    Q_PROPERTY(qreal spacingXLarge MEMBER m_spacingXLarge CONSTANT)
    Q_PROPERTY(qreal cornerRadiusSmall MEMBER m_cornerRadiusSmall CONSTANT)
    Q_PROPERTY(qreal cornerRadius MEMBER m_cornerRadius CONSTANT)
    Q_PROPERTY(qreal cornerRadiusLarge MEMBER m_cornerRadiusLarge CONSTANT)
    Q_PROPERTY(qreal controlHeight MEMBER m_controlHeight CONSTANT)
    Q_PROPERTY(qreal toolbarHeight MEMBER m_toolbarHeight CONSTANT)
    Q_PROPERTY(qreal iconSize MEMBER m_iconSize CONSTANT)
    Q_PROPERTY(qreal borderWidth MEMBER m_borderWidth CONSTANT)

    // Animation presets: durations in milliseconds, all on the ease-in-out curve (easing.type
    // Easing.BezierSpline with easing.bezierCurve: Theme.easeInOutCurve).
    Q_PROPERTY(int defaultStandard MEMBER m_defaultStandard CONSTANT)
    Q_PROPERTY(int defaultModerate MEMBER m_defaultModerate CONSTANT)
    Q_PROPERTY(int defaultQuick MEMBER m_defaultQuick CONSTANT)
    Q_PROPERTY(int defaultQuickest MEMBER m_defaultQuickest CONSTANT)
    Q_PROPERTY(int defaultUltraQuick MEMBER m_defaultUltraQuick CONSTANT)
    Q_PROPERTY(int mediumDuration MEMBER m_mediumDuration CONSTANT)
    Q_PROPERTY(QVariantList easeInOutCurve READ easeInOutCurve CONSTANT)
    Q_PROPERTY(QVariantList easeInCurve READ easeInCurve CONSTANT)
    Q_PROPERTY(QVariantList easeOutCurve READ easeOutCurve CONSTANT)
    // Springs as SpringAnimation parameters: { spring, damping, epsilon, stiffness, dampingPerSecond }.
    Q_PROPERTY(QVariantMap quickSpring READ quickSpring CONSTANT)
    Q_PROPERTY(QVariantMap quickestSpring READ quickestSpring CONSTANT)

public:
    // A theme following the given appearance (none: the palette alone). Not default-constructible on
    // purpose: Qt 6.4 builds a default-constructible singleton itself instead of calling create().
    explicit Theme(DesktopAppearance* appearance, QObject* parent = nullptr);
    ~Theme() override;

    // The process's theme, made on first use over the session bus's portal.
    static Theme* shared();
    // Installs the theme that shared() and QML return, before the first engine asks (tests).
    static void setShared(Theme* theme);
    static Theme* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // The desktop's appearance the theme follows (none: the palette alone); a test hands in one over a
    // portal of its own.
    DesktopAppearance* appearance() const;
    void setAppearance(DesktopAppearance* appearance);

    // Fixes light or dark whatever the desktop says (the gallery's and tests' switch); none follows it.
    void setForcedDark(std::optional<bool> isDark);

    bool isDark() const { return m_isDark; }
    bool isHighContrast() const { return m_isHighContrast; }
    bool reduceTransparency() const { return false; }

    QColor controlAccentColor() const { return m_accent; }
    QColor labelColor() const;
    QColor secondaryLabelColor() const;
    QColor tertiaryLabelColor() const;
    QColor quaternaryLabelColor() const;
    QColor disabledControlTextColor() const;
    QColor statusAccentColor() const;
    QColor accentColorLighter() const;
    QColor accentColorDarker() const;
    QColor redColor() const;
    QColor redColorLighter() const;
    QColor semiDisabledColor() const;
    QColor semiSecondary() const;
    QColor semiTertiary() const;
    QColor windowBackgroundColor() const;
    QColor underPageBackgroundColor() const;
    QColor controlBackgroundColor() const;
    QColor controlColor() const;
    QColor separatorColor() const;
    QColor textColor() const;
    QColor selectedContentBackgroundColor() const;
    QColor sidebarSelectedLabelColor() const;
    QColor shadowColor() const;

    enum class NamedColor { lumaveilBlue, lumaveilPink, lumaveilSalmon, lumaveilTeal, lumaveilYellow };
    // "Lumaveil Blue" … "Lumaveil Yellow".
    static QString colorName(NamedColor name);
    static QColor namedColor(NamedColor name, bool dark);
    QColor lumaveilBlue() const { return namedColor(NamedColor::lumaveilBlue, m_isDark); }
    QColor lumaveilPink() const { return namedColor(NamedColor::lumaveilPink, m_isDark); }
    QColor lumaveilSalmon() const { return namedColor(NamedColor::lumaveilSalmon, m_isDark); }
    QColor lumaveilTeal() const { return namedColor(NamedColor::lumaveilTeal, m_isDark); }
    QColor lumaveilYellow() const { return namedColor(NamedColor::lumaveilYellow, m_isDark); }
    QString vibrantBlendMode() const;

    QFont largeTitleFont() const { return font(26); }
    QFont titleFont() const { return font(22); }
    QFont title2Font() const { return font(17); }
    QFont title3Font() const { return font(15); }
    QFont headlineFont() const { return font(13, QFont::Bold); }
    QFont bodyFont() const { return font(13); }
    QFont calloutFont() const { return font(12); }
    QFont subheadlineFont() const { return font(11); }
    QFont footnoteFont() const { return font(10); }
    QFont captionFont() const { return font(10); }
    QFont monospacedFont() const;

    static QVariantList easeInOutCurve();
    static QVariantList easeInCurve();
    static QVariantList easeOutCurve();
    QVariantMap quickSpring() const { return spring(0.3, 0.7); }
    QVariantMap quickestSpring() const { return spring(0.2, 0.9); }

    // SpringAnimation parameters of a spring with the given response (seconds) and damping fraction.
    Q_INVOKABLE static QVariantMap spring(double responseSeconds, double dampingFraction);

    // The translucent tint standing for a visual-effect material (the platform's raw material values,
    // 25 and 26 included); no live blur exists, so behind-window and within-window draw alike.
    Q_INVOKABLE QColor materialColor(int material, bool emphasized = false, bool active = true) const;

    // A colour with hue, saturation and brightness moved (in Display P3), and a 50 % blend.
    Q_INVOKABLE static QColor adjusted(const QColor& color, double hueBy, double saturationBy, double brightnessBy);
    Q_INVOKABLE static QColor blend(const QColor& color, double fraction, const QColor& other);
    // `stopCount` gradient stops ({position, color}) from one colour to another along the ease-in-out
    // curve ("easeInOut", "easeIn", "easeOut" or "linear").
    Q_INVOKABLE static QVariantList gradientStops(
        const QColor& from, const QColor& to, int stopCount, const QString& curve = QStringLiteral("easeInOut"));

Q_SIGNALS:
    void themeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();
    static QFont font(int pointSize, QFont::Weight weight = QFont::Normal);
    QColor onBackground(double alpha) const;

    QPointer<DesktopAppearance> m_appearance;
    std::optional<bool> m_forcedDark;
    bool m_isDark = false;
    bool m_isHighContrast = false;
    QColor m_accent;

    qreal m_spacingXSmall = 4;
    qreal m_spacingSmall = 8;
    qreal m_spacing = 12;
    qreal m_spacingLarge = 16;
    qreal m_spacingXLarge = 24;
    qreal m_cornerRadiusSmall = 4;
    qreal m_cornerRadius = 8;
    qreal m_cornerRadiusLarge = 12;
    qreal m_controlHeight = 22;
    qreal m_toolbarHeight = 52;
    qreal m_iconSize = 16;
    qreal m_borderWidth = 0.5;
    int m_defaultStandard = 300;
    int m_defaultModerate = 250;
    int m_defaultQuick = 200;
    int m_defaultQuickest = 150;
    int m_defaultUltraQuick = 100;
    int m_mediumDuration = 400;
};

} // namespace tovrani
