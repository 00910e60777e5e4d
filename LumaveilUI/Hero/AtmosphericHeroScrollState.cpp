/*
 * Turns raw view sizes, scroll positions and page reports into values a page can bind to, and
 * keeps small jitter from being published. The hero height feeds the rest: it sets the end of the
 * offset range and the point past which engagement is refused or dropped. Item count and page
 * position are stored independently, so a position may lie outside the items until
 * syncFractionalPage clamps it.
 */
#include "LumaveilUI/Hero/AtmosphericHeroScrollState.h"

#include <algorithm>
#include <cmath>

namespace lumaveil {

AtmosphericHeroScrollState::AtmosphericHeroScrollState(AtmosphericHeroScrollConfiguration configuration, QObject* parent)
    : QObject(parent)
    , m_config(configuration)
    , m_heroHeight(configuration.minimumHeroHeight)
{
}

void AtmosphericHeroScrollState::setConfiguration(const AtmosphericHeroScrollConfiguration& configuration)
{
    if (configuration == m_config)
        return;
    m_config = configuration;
    Q_EMIT configurationChanged();
}

void AtmosphericHeroScrollState::setConfigurationName(const QString& name)
{
    if (name == m_configName)
        return;
    m_configName = name;
    // Any name other than "detail" selects the discover values. setConfiguration signals only when
    // the values differ, so the emit after it is what reports a new name with equal values.
    setConfiguration(name == QLatin1String("detail") ? AtmosphericHeroScrollConfiguration::detail() : AtmosphericHeroScrollConfiguration::discover());
    Q_EMIT configurationChanged();
}

void AtmosphericHeroScrollState::setFrozen(bool frozen)
{
    if (frozen == m_frozen)
        return;
    m_frozen = frozen;
    Q_EMIT configurationChanged();
}

void AtmosphericHeroScrollState::setItemCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    Q_EMIT fractionalPageChanged();
}

void AtmosphericHeroScrollState::updateHeroHeight(double width, double height, double topInset, double leadingInset, double trailingInset)
{
    const double w = width + std::max(leadingInset, 0.0) + std::max(trailingInset, 0.0);
    double h = m_config.minimumHeroHeight;
    if (w > 0) {
        h = std::min(std::max(w / m_config.heroAspectRatio, m_config.minimumHeroHeight), m_config.maximumHeroHeight);
        // Applied after the maximum, so a tall viewport may push the hero beyond
        // maximumHeroHeight.
        if (m_config.fillsViewportHeight)
            h = std::max(h, height + std::max(topInset, 0.0));
    }
    if (std::abs(h - m_heroHeight) > 0.5) {
        m_heroHeight = h;
        Q_EMIT heroHeightChanged();
    }
}

void AtmosphericHeroScrollState::handleScrollOffsetChange(double y)
{
    if (m_frozen)
        return;
    // Tested against the raw y, before thresholding, so the hold is released as soon as the page
    // passes the hero.
    if (m_engaged && y >= m_heroHeight)
        updateHeroScrollEngagement(false);
    const double L = m_heroHeight + m_config.scrollFadeExtension;
    const double c = std::min(std::max(y, 0.0), L);
    const double s = m_scrollOffset;
    // Both ends are published however small the step. With a threshold of 4 and L at 500, a move
    // from 498 to 500 would otherwise be dropped and the fade would never finish.
    if (std::abs(s - c) >= m_config.scrollOffsetUpdateThreshold || (c == 0 && s != 0) || (c == L && s != c)) {
        m_scrollOffset = c;
        Q_EMIT scrollOffsetChanged();
    }
}

void AtmosphericHeroScrollState::updateHeroPageProgress(double page)
{
    // A position within the threshold of a whole page is that page: the hero's last report before it
    // comes to rest may fall just short, which would keep the previous item showing (and reported).
    const double whole = std::round(page);
    if (std::abs(page - whole) < m_config.pageProgressUpdateThreshold)
        page = whole;
    if (std::abs(m_fractionalPage - page) < m_config.pageProgressUpdateThreshold)
        return;
    m_fractionalPage = page;
    Q_EMIT fractionalPageChanged();
}

void AtmosphericHeroScrollState::syncFractionalPage(int initialIndex)
{
    if (initialIndex >= 0 && initialIndex < m_count)
        m_fractionalPage = initialIndex;
    else
        m_fractionalPage = std::min(std::max(m_fractionalPage, 0.0), double(std::max(m_count - 1, 0)));
    Q_EMIT fractionalPageChanged();
}

void AtmosphericHeroScrollState::updateHeroScrollEngagement(bool engaged)
{
    // A request to engage is refused while the published offset is at or past the hero's height; a
    // request to disengage goes through.
    const bool value = engaged && m_scrollOffset < m_heroHeight;
    if (value == m_engaged)
        return;
    m_engaged = value;
    Q_EMIT engagementChanged();
}

QList<int> AtmosphericHeroScrollState::visibleItems() const
{
    if (m_count <= 0)
        return {};
    // Clamped here as well, because setItemCount leaves the position alone. With 4 items, 2.4
    // gives 2 and 3, while 3 gives just 3.
    const double p = std::min(std::max(m_fractionalPage, 0.0), double(m_count - 1));
    const int i = int(std::floor(p));
    QList<int> items{i};
    if (i + 1 < m_count)
        items.append(i + 1);
    return items;
}

} // namespace lumaveil
