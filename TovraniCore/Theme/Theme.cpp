/*
 * Derives the application's colours, fonts, curves and springs from three stored facts: dark or
 * light, the accent and high contrast. update() is the one place that writes them, working from
 * the system palette, the DesktopAppearance and a forced setting, and it emits themeChanged() only
 * when one differs. The colour getters compute their result from these facts on each call, so
 * nothing derived needs refreshing. shared() and QML's create() hand out one process-wide object
 * held in a weak slot, which a test can fill beforehand through setShared().
 */
#include "TovraniCore/Theme/Theme.h"

#include "TovraniCore/Animation/Spring.h"
#include "TovraniCore/Color/ColorHelpers.h"
#include "TovraniCore/Color/GradientInterpolator.h"
#include "TovraniCore/Theme/ControlPalette.h"
#include "TovraniCore/Theme/DesktopAppearance.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace tovrani {

namespace {

// The pointer is weak: once the theme is destroyed with its parent application the slot reads
// null, and the next shared() builds a new one rather than returning a dangling pointer.
QPointer<Theme>& sharedSlot()
{
    static QPointer<Theme> theme;
    return theme;
}

QColor rgba(int red, int green, int blue, double alpha = 1.0)
{
    QColor color(red, green, blue);
    color.setAlphaF(float(alpha));
    return color;
}

QVariantList bezier(double x1, double y1, double x2, double y2)
{
    // Easing.BezierSpline takes the control points and the end point of each segment.
    return {x1, y1, x2, y2, 1.0, 1.0};
}

// WCAG relative luminance: each sRGB channel is made linear, then weighted, so black gives 0 and
// white 1. Alpha is ignored, so a translucent colour has to be blended onto its ground before it
// is measured.
double relativeLuminance(const QColor& color)
{
    const auto linear = [](double channel) { return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

// Symmetric in its arguments, since the lighter colour always goes on top: black and white give
// 1.05 / 0.05 = 21, two equal colours give 1.
double contrastRatio(const QColor& a, const QColor& b)
{
    const double first = relativeLuminance(a);
    const double second = relativeLuminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// `ink` moved toward white on a dark ground, toward black on a light one, by the least step that makes it
// stand at `ratio` to `ground`.
QColor readableOn(const QColor& ink, const QColor& ground, double ratio)
{
    // Near luminance 0.18 white and black contrast about equally with the ground (1.05 / 0.23 and
    // 0.23 / 0.05, both about 4.6), so the split picks the direction with more room.
    const QColor target = relativeLuminance(ground) < 0.18 ? QColor(255, 255, 255) : QColor(0, 0, 0);
    // Goes in steps of 2 %. Step 0 is the ink itself, so a colour that is readable already keeps
    // its hue; step 50 is the pure target.
    for (int step = 0; step <= 50; ++step) {
        const double t = step / 50.0;
        const QColor mixed = QColor::fromRgbF(float(ink.redF() + (target.redF() - ink.redF()) * t),
            float(ink.greenF() + (target.greenF() - ink.greenF()) * t), float(ink.blueF() + (target.blueF() - ink.blueF()) * t));
        if (contrastRatio(mixed, ground) >= ratio)
            return mixed;
    }
    // Reached only when even pure white or black misses the ratio; it is then the best this
    // direction offers.
    return target;
}

} // namespace

// The filter on the application brings palette changes to eventFilter(). setAppearance() ends in
// update(), so the colours are filled in before the constructor returns.
Theme::Theme(DesktopAppearance* appearance, QObject* parent) : QObject(parent)
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    setAppearance(appearance);
}

DesktopAppearance* Theme::appearance() const
{
    return m_appearance;
}

// Takes no ownership. The old object is disconnected first, so it can no longer trigger update(),
// and passing the same one again does not connect it twice. Null leaves the palette alone to
// decide.
void Theme::setAppearance(DesktopAppearance* appearance)
{
    if (m_appearance)
        disconnect(m_appearance, nullptr, this, nullptr);
    m_appearance = appearance;
    if (m_appearance)
        connect(m_appearance, &DesktopAppearance::changed, this, &Theme::update);
    update();
}

Theme::~Theme() = default;

Theme* Theme::shared()
{
    QPointer<Theme>& slot = sharedSlot();
    if (!slot) {
        auto* appearance = new DesktopAppearance(QCoreApplication::instance());
        slot = new Theme(appearance, QCoreApplication::instance());
        // The application's controls draw in its scheme too.
        new ControlPalette(slot, slot);
    }
    return slot;
}

// Neither deletes the theme it replaces nor makes a ControlPalette for the new one, as shared()
// does for its own. Null empties the slot, so the next shared() builds a theme again.
void Theme::setShared(Theme* theme)
{
    sharedSlot() = theme;
}

Theme* Theme::create(QQmlEngine*, QJSEngine*)
{
    Theme* theme = shared();
    // An engine owns what a singleton's create() returns unless told otherwise, and would delete
    // the shared theme along with itself while C++ code and other engines still use it.
    QQmlEngine::setObjectOwnership(theme, QQmlEngine::CppOwnership);
    return theme;
}

bool Theme::eventFilter(QObject* watched, QEvent* event)
{
    // A filter on the application sees the events of every object in its thread, so the receiver
    // is checked as well as the type. The event is passed on, not swallowed.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        update();
    return QObject::eventFilter(watched, event);
}

// Later sources override earlier ones: the palette, then the portal where it states a preference,
// then the forced setting, which touches only dark or light and leaves accent and contrast to the
// desktop.
void Theme::update()
{
    // The desktop's palette, not one a ControlPalette made from this Theme.
    const QPalette palette = ControlPalette::systemPalette();
    // Judged by the window colour's lightness on a 0 to 255 scale: a grey of 50 counts as dark,
    // one of 236 as light.
    bool isDark = palette.color(QPalette::Window).lightness() < 128;
    QColor accent = palette.color(QPalette::Highlight);
    bool isHighContrast = false;
    if (m_appearance) {
        switch (m_appearance->colorScheme()) {
        case DesktopAppearance::ColorScheme::dark: isDark = true; break;
        case DesktopAppearance::ColorScheme::light: isDark = false; break;
        case DesktopAppearance::ColorScheme::noPreference: break;
        }
        if (const auto portalAccent = m_appearance->accentColor())
            accent = *portalAccent;
        isHighContrast = m_appearance->isHighContrast();
    }
    if (m_forcedDark)
        isDark = *m_forcedDark;
    // Has to follow the forced setting, because the fallback blue depends on the final scheme.
    if (!accent.isValid())
        accent = isDark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    // Keeps a repeated notice from re-evaluating every QML binding. m_accent starts invalid and
    // accent is valid by now, so the first call always gets past this.
    if (isDark == m_isDark && accent == m_accent && isHighContrast == m_isHighContrast)
        return;
    m_isDark = isDark;
    m_accent = accent;
    m_isHighContrast = isHighContrast;
    // Emitted after all three fields are stored, so a slot reading any colour sees one consistent
    // state.
    Q_EMIT themeChanged();
}

void Theme::setForcedDark(std::optional<bool> isDark)
{
    m_forcedDark = isDark;
    update();
}

QColor Theme::onBackground(double alpha) const
{
    return m_isDark ? rgba(255, 255, 255, alpha) : rgba(0, 0, 0, alpha);
}

QColor Theme::labelColor() const
{
    return onBackground(m_isHighContrast ? 1.0 : 0.85);
}
QColor Theme::secondaryLabelColor() const
{
    return onBackground(m_isHighContrast ? 0.75 : (m_isDark ? 0.55 : 0.5));
}
QColor Theme::tertiaryLabelColor() const
{
    return onBackground(m_isHighContrast ? 0.5 : 0.26);
}
QColor Theme::quaternaryLabelColor() const
{
    return onBackground(m_isHighContrast ? 0.3 : 0.1);
}
QColor Theme::disabledControlTextColor() const
{
    return onBackground(0.25);
}

QColor Theme::statusAccentColor() const
{
    // Vibrant dark does not exist here: the label always blends toward black.
    return blended(labelColor(), 0.5, Qt::black).value_or(labelColor());
}

QColor Theme::accentColorLighter() const
{
    return adjust(m_accent, 0, 0, m_isDark ? 0.6 : 0.1);
}
QColor Theme::accentColorDarker() const
{
    return adjust(m_accent, 0, 0.2, -0.025);
}
QColor Theme::redColor() const
{
    return m_isDark ? QColor(255, 69, 58) : QColor(255, 59, 48);
}
QColor Theme::redColorLighter() const
{
    return adjust(redColor(), 0, 0, m_isDark ? 0.6 : 0.1);
}

// Replaces the disabled text's alpha of 0.25 with 0.08 rather than multiplying the two.
QColor Theme::semiDisabledColor() const
{
    QColor color = disabledControlTextColor();
    color.setAlphaF(0.08f);
    return color;
}

QColor Theme::semiSecondary() const
{
    return blended(labelColor(), 0.5, secondaryLabelColor()).value_or(secondaryLabelColor());
}
QColor Theme::semiTertiary() const
{
    return blended(secondaryLabelColor(), 0.5, tertiaryLabelColor()).value_or(tertiaryLabelColor());
}
QColor Theme::windowBackgroundColor() const
{
    return m_isDark ? QColor(50, 50, 50) : QColor(236, 236, 236);
}
QColor Theme::underPageBackgroundColor() const
{
    return m_isDark ? QColor(40, 40, 40) : QColor(227, 227, 227);
}
QColor Theme::controlBackgroundColor() const
{
    return m_isDark ? QColor(30, 30, 30) : QColor(255, 255, 255);
}
QColor Theme::controlColor() const
{
    return m_isDark ? rgba(255, 255, 255, 0.25) : QColor(255, 255, 255);
}
QColor Theme::separatorColor() const
{
    return onBackground(m_isHighContrast ? 0.5 : 0.1);
}
QColor Theme::textColor() const
{
    return m_isDark ? QColor(255, 255, 255) : QColor(0, 0, 0);
}
QColor Theme::selectedContentBackgroundColor() const
{
    // darker(130) divides the HSV value by 1.3, so an accent at full value 255 drops to 196 in
    // dark.
    return m_isDark ? m_accent.darker(130) : m_accent;
}
QColor Theme::sidebarSelectedLabelColor() const
{
    // The highlight over the sidebar is at most this light in dark and this dark in light, whatever the
    // sidebar lies over; 4.6:1 keeps the label clear of 4.5:1 after anti-aliasing.
    const QColor highlight = m_isDark ? QColor(80, 80, 80) : QColor(196, 196, 196);
    // The ratio is within reach on both greys: white stands at about 8:1 to 80 and black at about
    // 12:1 to 196. The fallback blue (0, 122, 255) has only about 2.3:1 on the light one, so it is
    // darkened.
    return readableOn(m_accent, highlight, 4.6);
}
QColor Theme::shadowColor() const
{
    return rgba(0, 0, 0, m_isDark ? 0.5 : 0.25);
}

QString Theme::colorName(NamedColor name)
{
    switch (name) {
    case NamedColor::lumaveilBlue: return QStringLiteral("Lumaveil Blue");
    case NamedColor::lumaveilPink: return QStringLiteral("Lumaveil Pink");
    case NamedColor::lumaveilSalmon: return QStringLiteral("Lumaveil Salmon");
    case NamedColor::lumaveilTeal: return QStringLiteral("Lumaveil Teal");
    case NamedColor::lumaveilYellow: return QStringLiteral("Lumaveil Yellow");
    }
    // Only a value cast from outside the enum gets here and yields a null string; namedColor()
    // likewise returns an invalid colour.
    return {};
}

QColor Theme::namedColor(NamedColor name, bool dark)
{
    switch (name) {
    case NamedColor::lumaveilBlue: return dark ? QColor(0x5A, 0x8D, 0xFF) : QColor(0x2F, 0x6B, 0xF2);
    case NamedColor::lumaveilPink: return dark ? QColor(0xFF, 0x6F, 0xB5) : QColor(0xE8, 0x4A, 0x9A);
    case NamedColor::lumaveilSalmon: return dark ? QColor(0xFF, 0x93, 0x7E) : QColor(0xF2, 0x76, 0x5E);
    case NamedColor::lumaveilTeal: return dark ? QColor(0x3F, 0xD8, 0xC8) : QColor(0x14, 0xB3, 0xA3);
    case NamedColor::lumaveilYellow: return dark ? QColor(0xFF, 0xD6, 0x5C) : QColor(0xF2, 0xB8, 0x27);
    }
    return {};
}

QString Theme::vibrantBlendMode() const
{
    // reduceTransparency() is constantly false here, so in practice high contrast alone selects
    // "normal".
    if (reduceTransparency() || m_isHighContrast)
        return QStringLiteral("normal");
    return m_isDark ? QStringLiteral("lighten") : QStringLiteral("darken");
}

QFont Theme::font(int pointSize, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

QFont Theme::monospacedFont() const
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(12);
    return font;
}

QVariantList Theme::easeInOutCurve()
{
    return bezier(0.42, 0.0, 0.58, 1.0);
}
QVariantList Theme::easeInCurve()
{
    return bezier(0.42, 0.0, 1.0, 1.0);
}
QVariantList Theme::easeOutCurve()
{
    return bezier(0.0, 0.0, 0.58, 1.0);
}

// Two dampings go out: "damping" carries springDamping, while parameters.damping appears as
// "dampingPerSecond". Swapping them would still compile.
QVariantMap Theme::spring(double responseSeconds, double dampingFraction)
{
    const SpringParameters parameters = springParameters(responseSeconds, dampingFraction);
    return {
        {QStringLiteral("spring"), parameters.spring},
        {QStringLiteral("damping"), parameters.springDamping},
        {QStringLiteral("epsilon"), parameters.epsilon},
        {QStringLiteral("stiffness"), parameters.stiffness},
        {QStringLiteral("dampingPerSecond"), parameters.damping},
    };
}

// Materials without a case of their own get the defaults, 246 or 40 at alpha 0.8. Selection and
// the HUD window return early, so `active` does not affect them, and `emphasized` matters to
// selection alone.
QColor Theme::materialColor(int material, bool emphasized, bool active) const
{
    // Tints over what lies behind, lighter or darker with the scheme; heavier materials are more opaque.
    double alpha = 0.8;
    int lightTone = 246;
    int darkTone = 40;
    switch (material) {
    case 3:  // titlebar
    case 10: // header view
        lightTone = 236;
        darkTone = 46;
        alpha = 0.9;
        break;
    case 4: // selection
        return emphasized ? m_accent : onBackground(0.1);
    case 5:  // menu
    case 6:  // popover
    case 17: // tool tip
        lightTone = 250;
        darkTone = 36;
        alpha = 0.92;
        break;
    case 7: // sidebar
        lightTone = 232;
        darkTone = 34;
        alpha = 0.78;
        break;
    case 11: // sheet
    case 12: // window background
        lightTone = 236;
        darkTone = 50;
        alpha = 0.95;
        break;
    case 13: // HUD window
        return rgba(30, 30, 30, 0.8);
    case 15: // full-screen UI
        lightTone = 240;
        darkTone = 24;
        alpha = 0.85;
        break;
    case 18: // content background
        lightTone = 255;
        darkTone = 30;
        alpha = 0.95;
        break;
    case 21: // under-window background
    case 22: // under-page background
        lightTone = 227;
        darkTone = 40;
        alpha = 0.9;
        break;
    case 25: // the two unnamed materials: thin bars over content
        lightTone = 248;
        darkTone = 44;
        alpha = 0.72;
        break;
    case 26:
        lightTone = 242;
        darkTone = 30;
        alpha = 0.82;
        break;
    default: break;
    }
    // An inactive material is more opaque: the sidebar goes from 0.78 to 0.86. The cap matters for
    // those at 0.95, which would otherwise reach 1.03, outside the range of an alpha.
    if (!active)
        alpha = std::min(1.0, alpha + 0.08);
    const int tone = m_isDark ? darkTone : lightTone;
    return rgba(tone, tone, tone, alpha);
}

QColor Theme::adjusted(const QColor& color, double hueBy, double saturationBy, double brightnessBy)
{
    return adjust(color, hueBy, saturationBy, brightnessBy);
}

QColor Theme::blend(const QColor& color, double fraction, const QColor& other)
{
    // When blended() gives no result, the second colour stands in whole, whatever the fraction.
    return blended(color, fraction, other).value_or(other);
}

QVariantList Theme::gradientStops(const QColor& from, const QColor& to, int stopCount, const QString& curve)
{
    // Names are matched exactly, case included; an unknown or empty one keeps ease-in-out.
    Curve easing = UnitCurve::easeInOut;
    if (curve == QLatin1String("easeIn"))
        easing = UnitCurve::easeIn;
    else if (curve == QLatin1String("easeOut"))
        easing = UnitCurve::easeOut;
    else if (curve == QLatin1String("linear"))
        easing = UnitCurve::linear;
    QVariantList stops;
    for (const auto& [position, color] : interpolated(from, to, easing, stopCount))
        stops.append(QVariantMap{{QStringLiteral("position"), position}, {QStringLiteral("color"), color}});
    return stops;
}

} // namespace tovrani
