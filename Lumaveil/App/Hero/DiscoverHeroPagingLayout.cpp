/*
 * Turns a fractional scroll position into offsets and opacities for two neighbouring page layers
 * and hands them to QML. The position is clamped into the list; its whole part picks the current
 * page, its fraction drives slide and fade. Each setter drops an unchanged value, then calls
 * update(), which rebuilds the whole geometry and signals if it differs.
 */
#include "Lumaveil/App/Hero/DiscoverHeroPagingLayout.h"

#include <algorithm>
#include <cmath>

namespace lumaveil {

double DiscoverHeroPagingGeometry::travel(double width)
{
    // The negated test sends NaN here too.
    if (!(width > 0))
        return 240;
    // 500 gives 120, raised to 180; 1000 gives 240; 2000 gives 480, cut to 360.
    return std::clamp(width * 0.24, 180.0, 360.0);
}

double DiscoverHeroPagingGeometry::bleed(double width)
{
    return 2 * std::max(travel(width), 180.0);
}

double DiscoverHeroPagingGeometry::clampedPage(double fractionalPage, int count)
{
    if (count <= 0 || !std::isfinite(fractionalPage))
        return 0;
    return std::clamp(fractionalPage, 0.0, double(count - 1));
}

int DiscoverHeroPagingGeometry::currentPageIndex(double fractionalPage, int count)
{
    if (count <= 0)
        return 0;
    return std::clamp(int(std::floor(clampedPage(fractionalPage, count))), 0, count - 1);
}

double DiscoverHeroPagingGeometry::currentLayerOpacity(double fractionalPage, int count)
{
    const int next = currentPageIndex(fractionalPage, count) + 1;
    if (next >= count)
        return 1;
    const double p = clampedPage(fractionalPage, count);
    return 1 - (p - std::floor(p));
}

DiscoverHeroPagingGeometry DiscoverHeroPagingGeometry::make(double width, double fractionalPage, int count)
{
    DiscoverHeroPagingGeometry g;
    g.travelDistance = travel(width);
    g.bleedWidth = bleed(width);
    // An empty list keeps both indices at -1, yet travel and bleed are already filled in.
    if (count <= 0)
        return g;
    const double p = clampedPage(fractionalPage, count);
    const double f = p - std::floor(p);
    g.currentIndex = currentPageIndex(fractionalPage, count);
    // Width 1000, page 1.25 of 3: travel 240, bleed 480, f 0.25. The current layer sits at -540
    // and the next at -300, one travel apart, with opacities 0.75 and 0.25.
    g.currentOffset = -g.bleedWidth - g.travelDistance * f;
    g.currentOpacity = currentLayerOpacity(fractionalPage, count);
    if (g.currentIndex + 1 < count) {
        g.nextIndex = g.currentIndex + 1;
        g.nextOffset = g.travelDistance * (1 - f) - g.bleedWidth;
        g.nextOpacity = f;
    }
    return g;
}

void DiscoverHeroPagingLayout::setWidth(double width)
{
    if (width == m_width)
        return;
    m_width = width;
    Q_EMIT inputsChanged();
    update();
}

void DiscoverHeroPagingLayout::setFractionalPage(double page)
{
    if (page == m_fractionalPage)
        return;
    m_fractionalPage = page;
    Q_EMIT inputsChanged();
    update();
}

void DiscoverHeroPagingLayout::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    Q_EMIT inputsChanged();
    update();
}

void DiscoverHeroPagingLayout::update()
{
    const auto next = DiscoverHeroPagingGeometry::make(m_width, m_fractionalPage, m_count);
    const auto& g = m_geometry;
    // Scrolling beyond the last page clamps to the same geometry and stays silent. A field added
    // to the struct must be compared here too.
    if (next.travelDistance == g.travelDistance && next.bleedWidth == g.bleedWidth && next.currentIndex == g.currentIndex
        && next.nextIndex == g.nextIndex && next.currentOffset == g.currentOffset && next.nextOffset == g.nextOffset
        && next.currentOpacity == g.currentOpacity && next.nextOpacity == g.nextOpacity)
        return;
    m_geometry = next;
    Q_EMIT layoutChanged();
}

} // namespace lumaveil
