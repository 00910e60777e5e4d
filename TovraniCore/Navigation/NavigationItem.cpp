/*
 * Stores the navigation bar's state and emits the matching signal on each assignment, while
 * goBack() runs the stored back action if there is one.
 */
#include "TovraniCore/Navigation/NavigationItem.h"

namespace tovrani {

// Every assignment notifies, also of an equal value.
void NavigationItem::setTitle(std::optional<QString> title)
{
    m_title = std::move(title);
    Q_EMIT titleChanged();
}

void NavigationItem::setIndex(std::optional<int> index)
{
    m_index = index;
    Q_EMIT indexChanged();
}

void NavigationItem::setBackAction(std::function<void()> action)
{
    m_backAction = std::move(action);
    Q_EMIT backActionChanged();
}

void NavigationItem::setHidden(bool hidden)
{
    m_isHidden = hidden;
    Q_EMIT isHiddenChanged();
}

void NavigationItem::setTransitionDirection(Edge edge)
{
    m_transitionDirection = edge;
    Q_EMIT transitionDirectionChanged();
}

void NavigationItem::goBack()
{
    if (m_backAction) {
        // Runs a copy, because the action may replace or clear m_backAction and would otherwise
        // destroy the callable while it is executing.
        const auto action = m_backAction;
        action();
    }
}

} // namespace tovrani
