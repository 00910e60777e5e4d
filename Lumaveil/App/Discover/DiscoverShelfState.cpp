/*
 * Keeps a shelf's leading card index in step with a restored id, reported scrolling and navigation
 * commands. Before appear(), a new id list or restored id recomputes the starting index;
 * afterwards the index moves through updateVisibleItem() or applyNavigationCommand(). During the
 * initial restore, scroll reports still refresh the arrows but leave the index alone until
 * finishInitialScroll() is called. The setters return early on an unchanged value, so bindings are
 * not woken for nothing.
 */
#include "Lumaveil/App/Discover/DiscoverShelfState.h"

#include "Lumaveil/App/Discover/DiscoverPerfDiagnostics.h"
#include "LumaveilUI/Cards/PerformanceIsolation.h"

#include <algorithm>
#include <cmath>

namespace lumaveil {

DiscoverShelfState::DiscoverShelfState(QObject* parent)
    : QObject(parent)
    , m_perfModeContains([](const QString& word) { return LumaveilPerformanceIsolation::discoverPerfModeContains(word); })
{
}

bool DiscoverShelfState::perfMode(const char* word) const
{
    // An empty function counts as "word not set", so clearing the predicate turns the modes off
    // instead of throwing.
    return m_perfModeContains && m_perfModeContains(QString::fromLatin1(word));
}

void DiscoverShelfState::setSectionID(const QString& id)
{
    if (id == m_sectionID)
        return;
    m_sectionID = id;
    Q_EMIT configurationChanged();
}

void DiscoverShelfState::setItemIDs(const QStringList& ids)
{
    if (ids == m_itemIDs)
        return;
    m_itemIDs = ids;
    // The ids and the restored id can arrive in either order, so both setters retry the restore
    // until the shelf has appeared. After that a new list leaves the target index where it is.
    if (!m_hasAppeared)
        restoreFromID();
    Q_EMIT configurationChanged();
    Q_EMIT layoutChanged();
}

void DiscoverShelfState::setLargeStyle(bool large)
{
    if (large == m_isLargeStyle)
        return;
    m_isLargeStyle = large;
    Q_EMIT configurationChanged();
    Q_EMIT layoutChanged();
}

void DiscoverShelfState::setSpacing(double spacing)
{
    if (spacing == m_spacing)
        return;
    m_spacing = spacing;
    Q_EMIT configurationChanged();
    Q_EMIT layoutChanged();
}

void DiscoverShelfState::setHorizontalContentPadding(double padding)
{
    if (padding == m_horizontalContentPadding)
        return;
    m_horizontalContentPadding = padding;
    Q_EMIT configurationChanged();
    Q_EMIT layoutChanged();
}

void DiscoverShelfState::setRestoredItemID(const QString& id)
{
    if (id == m_restoredItemID)
        return;
    m_restoredItemID = id;
    if (!m_hasAppeared)
        restoreFromID();
    Q_EMIT configurationChanged();
}

// A restored id that no card carries is ignored.
void DiscoverShelfState::restoreFromID()
{
    const int index = m_restoredItemID.isEmpty() ? -1 : int(m_itemIDs.indexOf(m_restoredItemID));
    if (index < 0) {
        m_targetIndex = 0;
        m_initialScrollID.reset();
        m_isRestoringInitialScroll = false;
    } else {
        m_targetIndex = index;
        m_initialScrollID = m_restoredItemID;
        m_isRestoringInitialScroll = true;
    }
    Q_EMIT layoutChanged();
}

void DiscoverShelfState::setContainerWidth(double width)
{
    const double rounded = DiscoverShelfGeometry::roundedToHalfPoint(width);
    // Both values lie on half points, so a gap under 0.5 means they are equal.
    if (std::abs(rounded - m_containerWidth) < 0.5)
        return;
    m_containerWidth = rounded;
    DiscoverPerfDiagnostics::shared().recordShelfGeometryChange();
    Q_EMIT layoutChanged();
}

int DiscoverShelfState::visibleCardCount() const
{
    if (m_containerWidth <= 0)
        return 1;
    // n cards take n widths but n - 1 gaps; adding one spacing to the room lets each card count
    // with its gap. With width 1000, padding 30, spacing 12 and 240 wide cards: (1000 - 60 + 12) /
    // 252 = 3.78, so 3 cards.
    const double fit = std::floor((m_containerWidth - 2 * m_horizontalContentPadding + m_spacing) / (m_spacing + cardWidth()));
    return std::max(1, int(fit));
}

bool DiscoverShelfState::canNavigateLeft() const
{
    return m_scrollNavigationState ? m_scrollNavigationState->canNavigateLeft : m_targetIndex > 0;
}

bool DiscoverShelfState::canNavigateRight() const
{
    // Until a scroll has been reported the answer comes from the index: with 10 cards and 3
    // visible, index 6 can still move right, index 7 cannot.
    return m_scrollNavigationState ? m_scrollNavigationState->canNavigateRight : m_targetIndex + visibleCardCount() < m_itemIDs.size();
}

void DiscoverShelfState::reportScroll(double x, double visibleMaxX, double contentWidth)
{
    if (perfMode("noDiscoverShelfScrollPosition"))
        return;
    const auto state = DiscoverShelfScrollNavigationState::make(int(m_itemIDs.size()), x, cardWidth(), m_spacing, visibleMaxX, contentWidth);
    // Copied before updateNavigationState() overwrites it, since the index comparison below needs
    // the previous value.
    const auto old = m_scrollNavigationState;
    if (old == state)
        return;
    updateNavigationState(state);
    // Same leading card: the arrows may have changed, but there is no new card to report.
    if (old && old->visibleIndex == state.visibleIndex)
        return;
    if (state.visibleIndex < 0 || state.visibleIndex >= m_itemIDs.size())
        return;
    auto& diagnostics = DiscoverPerfDiagnostics::shared();
    if (perfMode("noDiscoverShelfScrollPositionWrites")) {
        diagnostics.increment(DiscoverPerfDiagnostics::Counter::shelfScrollPositionWritesSuppressed);
        return;
    }
    diagnostics.increment(DiscoverPerfDiagnostics::Counter::shelfScrollPositionChanges);
    updateVisibleItem(state.visibleIndex, m_itemIDs[state.visibleIndex]);
}

void DiscoverShelfState::updateNavigationState(const DiscoverShelfScrollNavigationState& state)
{
    if (m_scrollNavigationState == state)
        return;
    m_scrollNavigationState = state;
    Q_EMIT layoutChanged();
}

void DiscoverShelfState::updateVisibleItem(int index, const QString& itemID)
{
    // Positions passed during the initial scroll must not replace the restored index.
    if (m_isRestoringInitialScroll || index == m_targetIndex)
        return;
    m_targetIndex = index;
    Q_EMIT layoutChanged();
    Q_EMIT scrolledItemChange(itemID);
}

void DiscoverShelfState::applyNavigationCommand(const QString& sectionID, int delta, int sequence)
{
    applyNavigationCommand(DiscoverShelfNavigationCommand{sectionID, delta, sequence});
}

void DiscoverShelfState::applyNavigationCommand(const std::optional<DiscoverShelfNavigationCommand>& command)
{
    if (command == m_lastCommand)
        return;
    // Remembered even when it is meant for another section, so the same command delivered again is
    // dropped at the check above.
    m_lastCommand = command;
    if (!command || command->sectionID != m_sectionID)
        return;
    bool moved = false;
    if (!m_itemIDs.isEmpty()) {
        // At the row's end the cards past the one at the leading edge never reach it: the step starts
        // from that card, so that Back moves a card and not just the little the row overhangs.
        int from = m_targetIndex;
        // With 10 cards, target 9 and card 7 at the leading edge of a fully scrolled row, a delta
        // of -1 goes to 6, not 8.
        if (m_scrollNavigationState && !m_scrollNavigationState->canNavigateRight)
            from = std::min(from, m_scrollNavigationState->visibleIndex);
        // A step past either end lands on the first or last card; if that is already the target,
        // nothing is emitted and the command is recorded as not moved.
        const int target = std::clamp(from + command->delta, 0, int(m_itemIDs.size()) - 1);
        if (target != m_targetIndex) {
            m_targetIndex = target;
            moved = true;
            Q_EMIT layoutChanged();
            Q_EMIT scrolledItemChange(m_itemIDs[target]);
            if (!perfMode("noDiscoverShelfScrollPosition"))
                Q_EMIT scrollRequested(target, true);
        }
    }
    DiscoverPerfDiagnostics::shared().recordShelfNavigation(moved);
}

void DiscoverShelfState::appear()
{
    m_hasAppeared = true;
    // No scroll will be requested in this mode, so the restoring flag is dropped here instead of
    // waiting for finishInitialScroll().
    if (perfMode("noDiscoverShelfScrollPosition")) {
        m_isRestoringInitialScroll = false;
        Q_EMIT layoutChanged();
        return;
    }
    if (!m_initialScrollID)
        return;
    const int index = int(m_itemIDs.indexOf(*m_initialScrollID));
    // Cleared before the signal, so a second appear() does not ask for the scroll again.
    m_initialScrollID.reset();
    if (index >= 0)
        Q_EMIT scrollRequested(index, false);
}

void DiscoverShelfState::finishInitialScroll()
{
    if (!m_isRestoringInitialScroll)
        return;
    m_isRestoringInitialScroll = false;
    Q_EMIT layoutChanged();
}

} // namespace lumaveil
