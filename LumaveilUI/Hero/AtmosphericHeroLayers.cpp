/*
 * Turns the page's scroll state into what the hero background draws. The free functions in the
 * atmosphere namespace hold the arithmetic and depend only on their arguments;
 * AtmosphericHeroLayers feeds them the state, configuration and its own size. Derived values are
 * not cached, so each property read computes again, and bindings depend on changed and
 * offsetChanged being emitted. The masks are fractions of the layer height, which fadeOpacity and
 * bandOpacity later evaluate row by row.
 */
#include "LumaveilUI/Hero/AtmosphericHeroLayers.h"

#include "LumaveilUI/Hero/AtmosphericHeroScrollState.h"
#include "TovraniCore/Color/CubicBezierCurve.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace lumaveil {
namespace atmosphere {

QColor auroraBaseColor(bool dark)
{
    return dark ? QColor(10, 10, 10) : QColor(248, 247, 245);
}

ArtworkSelection selectArtwork(int count, double p)
{
    if (count <= 0)
        return {};
    // Pages dragged past either end stay on the first or last item. With 5 items, 2.25 gives
    // current 2, next 3 and progress 0.25, while 4.6 gives current 4 and no next.
    const double q = std::min(std::max(p, 0.0), double(count - 1));
    const int i = int(std::floor(q));
    ArtworkSelection s;
    s.current = i;
    s.progress = q - i;
    if (s.progress > 0.001 && i + 1 < count)
        s.next = i + 1;
    return s;
}

double tintOpacity(double scrollOffset, double heroHeight, const AtmosphericHeroScrollConfiguration& c)
{
    const double span = heroHeight + c.scrollFadeExtension;
    // A hero of 700 with an extension of 220 spans 920, so an offset of 460 gives 0.5 and, by
    // default, a tint of 0.3 + 0.4 × 0.5 = 0.5. An empty span adds no boost.
    const double s = span > 0 ? std::clamp(scrollOffset / span, 0.0, 1.0) : 0.0;
    return std::clamp(c.transitionMaterialTintOpacity + c.transitionMaterialScrollTintBoost * s, 0.0, 1.0);
}

QSizeF fillSize(QSizeF image, QSizeF container, double minimumHeight)
{
    const double a = image.height() > 0 ? image.width() / image.height() : 1.0;
    const double h0 = std::max(container.height(), minimumHeight);
    // Height is settled first, then width, and the height is raised again if the width won. For
    // aspect 1.6 and a minimum height of 730, a container 1000 × 500 gives 1168 × 730, and one
    // 2000 wide gives 2000 × 1250.
    const double w = std::max(container.width(), h0 * a);
    return {w, std::max(h0, w / a)};
}

double fraction(double y, double height)
{
    return height > 1 ? std::clamp(y / height, 0.0, 1.0) : std::clamp(y, 0.0, 1.0);
}

FadeMask transitionMask(double H, double t, double v, double o, const AtmosphericHeroScrollConfiguration& c)
{
    // The hero's visible bottom edge in layer coordinates, moved by the offset. With inset 50,
    // visible hero 500 and offset 20 it is 570; in a layer 900 high the default gradient then runs
    // from 421 to 660, or about 0.468 to 0.733.
    const double b = o + t + v;
    // The whole gradient has passed above the layer's top, so all of the layer is in the shown
    // part.
    if (b + c.transitionMaterialContinuationHeight <= 0)
        return {FadeMask::Opaque, 0, 0};
    // The layer ends before the gradient begins.
    if (H <= b - c.transitionMaterialFadeHeight)
        return {FadeMask::Hidden, 0, 0};
    const double lower = fraction(b - c.transitionMaterialFadeHeight, H);
    // Keeps the end from falling before the start, even with a negative continuation height.
    const double upper = std::max(fraction(b + c.transitionMaterialContinuationHeight, H), lower);
    return {FadeMask::Gradient, lower, upper};
}

BandMask boundaryBand(double H, double t, double v, const AtmosphericHeroScrollConfiguration& c)
{
    const double above = std::max(c.boundaryMaterialFadeAboveHeight, 0.0);
    const double below = std::max(c.boundaryMaterialFadeBelowHeight, 0.0);
    BandMask m;
    if (above == 0 && below == 0)
        return m;
    m.present = true;
    const double b = t + v, start = b - above, end = b + below;
    // Written as a negation so that a NaN bound also counts as not visible.
    if (!(end > 0 && H > start))
        return m;
    m.visible = true;
    // Each bound is clamped by itself, so a ramp that would leave the layer is squeezed to end at
    // its border. With the edge at 550 in a layer 900 high, the defaults give 420 and 970, hence
    // about 0.467, 0.611 and 1.
    m.start = fraction(start, H);
    m.center = fraction(b, H);
    m.end = fraction(end, H);
    return m;
}

const std::array<QPointF, 48>& easedFadePairs()
{
    static const std::array<QPointF, 48> pairs = [] {
        std::array<QPointF, 48> p;
        // 48 points make 47 segments, so dividing by 47 puts the last point exactly at 1.
        for (int k = 0; k < 48; ++k)
            p[size_t(k)] = {k / 47.0, tovrani::UnitCurve::easeInOut(k / 47.0)};
        return p;
    }();
    return pairs;
}

double fadeOpacity(const FadeMask& m, double y)
{
    if (m.kind == FadeMask::Opaque)
        return 1;
    if (m.kind == FadeMask::Hidden || y < m.from)
        return 0;
    // Together with the test against `from`, this returns early when both bounds are equal, so the
    // division below has a nonzero divisor.
    if (y >= m.to)
        return 1;
    const auto& pairs = easedFadePairs();
    const double s = (y - m.from) / (m.to - m.from) * 47;
    // The limit of 46 keeps k + 1 inside the table. Halfway through the fade s is 23.5, which
    // averages entries 23 and 24.
    const int k = std::clamp(int(std::floor(s)), 0, 46);
    return pairs[size_t(k)].y() + (pairs[size_t(k) + 1].y() - pairs[size_t(k)].y()) * (s - k);
}

double bandOpacity(const BandMask& b, double y)
{
    if (!b.present || !b.visible || y <= b.start || y >= b.end)
        return 0;
    // With start 0.4, center 0.6 and end 1, y = 0.5 gives 0.5 on the way up and y = 0.9 gives 0.25
    // on the way down.
    if (y <= b.center)
        return b.center > b.start ? (y - b.start) / (b.center - b.start) : 1;
    return b.end > b.center ? (b.end - y) / (b.end - b.center) : 1;
}

AtmosphereRow atmosphereRow(
    double artwork, double material, double band, const QVector4D& materialColor, const QVector4D& bandColor, const QVector3D& base, bool opaque)
{
    // The material over the pictures, the band over that: X + k × pictures, X = band + material × (1 − band.a).
    const QVector4D m = materialColor * float(material), b = bandColor * float(band);
    const QVector4D x = b + m * (1 - b.w());
    // The share of what lies beneath that passes both layers: alphas of 0.3 and 0.16 leave 0.7 ×
    // 0.84 = 0.588.
    const double k = (1 - m.w()) * (1 - b.w());
    AtmosphereRow row;
    row.clearance = k;
    row.pictureWeight = k * artwork;
    // The base is weighted by k alone because the pictures' alpha is not known here; the formula
    // at AtmosphereRow takes their share off again.
    row.color = x.toVector3D() + (opaque ? base * float(k) : QVector3D());
    return row;
}

Vignette vignette(double width, double leadingInset)
{
    Vignette v;
    const double L = std::max(leadingInset, 0.0), W = std::max(width, 1.0), band = 0.42 * W;
    v.width = L + W;
    v.shift = L;
    v.leadingBand = std::max(L + band, 1.0);
    // The limits keep this stop strictly inside the band. Width 1000 and inset 250 give a leading
    // band of 670 and a solid part up to about 0.373; without an inset it is 0.001.
    v.leadingSolid = std::min(std::max(L / v.leadingBand, 0.001), 0.95);
    v.trailingBand = std::max(band, 1.0);
    return v;
}

} // namespace atmosphere

namespace {
QVariantMap maskMap(const atmosphere::FadeMask& m)
{
    // The kind travels as its enum number, so reordering FadeMask::Kind changes what QML receives.
    return {{"kind", int(m.kind)}, {"from", m.from}, {"to", m.to}};
}
} // namespace

void AtmosphericHeroLayers::setState(AtmosphericHeroScrollState* state)
{
    if (state == m_state)
        return;
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    // This link to itself survives the disconnect above, so the unique flag is needed to stop a
    // second setState from doubling each offsetChanged. It is made before the emit below, so that
    // users of the offset properties hear of the new state too.
    connect(this, &AtmosphericHeroLayers::changed, this, &AtmosphericHeroLayers::offsetChanged, Qt::UniqueConnection);
    if (state) {
        connect(state, &AtmosphericHeroScrollState::heroHeightChanged, this, &AtmosphericHeroLayers::changed);
        // Scrolling bypasses changed, which spares the bindings that do not depend on the offset.
        connect(state, &AtmosphericHeroScrollState::scrollOffsetChanged, this, &AtmosphericHeroLayers::offsetChanged);
        connect(state, &AtmosphericHeroScrollState::fractionalPageChanged, this, &AtmosphericHeroLayers::changed);
        connect(state, &AtmosphericHeroScrollState::configurationChanged, this, &AtmosphericHeroLayers::changed);
    }
    Q_EMIT changed();
}

void AtmosphericHeroLayers::setValue(double& field, double value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT changed();
}

void AtmosphericHeroLayers::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT changed();
}

const AtmosphericHeroScrollConfiguration& AtmosphericHeroLayers::configuration() const
{
    // Static because a reference is returned. It also serves once the state has been destroyed, as
    // the QPointer is then null.
    static const AtmosphericHeroScrollConfiguration fallback;
    return m_state ? m_state->configuration() : fallback;
}

QColor AtmosphericHeroLayers::backgroundColor() const
{
    const QColor c = configuration().backgroundColor;
    return c.isValid() ? c : atmosphere::auroraBaseColor(m_dark);
}

atmosphere::ArtworkSelection AtmosphericHeroLayers::selection() const
{
    return m_state ? atmosphere::selectArtwork(m_state->itemCount(), m_state->fractionalPage()) : atmosphere::ArtworkSelection{};
}

double AtmosphericHeroLayers::tintOpacity() const
{
    return m_state ? atmosphere::tintOpacity(m_state->scrollOffset(), m_state->heroHeight(), configuration()) : 0;
}

double AtmosphericHeroLayers::minimumHeight() const
{
    return (m_state ? m_state->heroHeight() : configuration().minimumHeroHeight) + configuration().atmosphericMinimumExtraHeight;
}

double AtmosphericHeroLayers::heroMediaY() const
{
    // Follows the raw offset, so a negative one moves the media down, whereas visibleHero clamps
    // it.
    return configuration().heroMediaVerticalOffset - (m_state ? m_state->scrollOffset() : 0);
}

double AtmosphericHeroLayers::visibleHero() const
{
    if (!m_state)
        return 0;
    const double h = m_state->heroHeight();
    // For a hero of 700, an offset of 200 leaves 500, 900 leaves 0 and −50 leaves the full 700.
    return h - std::min(std::max(m_state->scrollOffset(), 0.0), h);
}

atmosphere::FadeMask AtmosphericHeroLayers::artworkFade() const
{
    return atmosphere::transitionMask(
        atmosphereHeight(), std::max(m_topInset, 0.0), visibleHero(), configuration().atmosphericImageMaskVerticalOffset, configuration());
}

atmosphere::FadeMask AtmosphericHeroLayers::materialFade() const
{
    // Differs from artworkFade only in the offset; by default −70 against 20 puts the material's
    // edge 90 above the artwork's.
    return atmosphere::transitionMask(
        atmosphereHeight(), std::max(m_topInset, 0.0), visibleHero(), configuration().transitionMaterialVerticalOffset, configuration());
}

atmosphere::BandMask AtmosphericHeroLayers::bandMask() const
{
    return atmosphere::boundaryBand(atmosphereHeight(), std::max(m_topInset, 0.0), visibleHero(), configuration());
}

QVariantMap AtmosphericHeroLayers::artworkMask() const
{
    return maskMap(artworkFade());
}
QVariantMap AtmosphericHeroLayers::materialMask() const
{
    return maskMap(materialFade());
}

QVariantMap AtmosphericHeroLayers::band() const
{
    const atmosphere::BandMask m = bandMask();
    return {{"present", m.present}, {"visible", m.visible}, {"start", m.start}, {"center", m.center}, {"end", m.end}};
}

QSizeF AtmosphericHeroLayers::fillSize(double aspectRatio) const
{
    // Only the ratio matters to the calculation, so the picture is passed with height 1; a ratio
    // of zero or less is treated as square.
    return atmosphere::fillSize({aspectRatio > 0 ? aspectRatio : 1.0, 1.0}, {m_width, atmosphereHeight()}, minimumHeight());
}

} // namespace lumaveil
