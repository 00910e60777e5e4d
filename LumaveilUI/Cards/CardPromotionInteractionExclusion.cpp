#include "LumaveilUI/Cards/CardPromotionInteractionExclusion.h"

#include "LumaveilUI/Cards/CardPointerMonitor.h"

#include <QQuickWindow>

namespace lumaveil {

CardPromotionInteractionExclusion::CardPromotionInteractionExclusion(QQuickItem* parent) : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

CardPromotionInteractionExclusion::~CardPromotionInteractionExclusion()
{
    if (m_isRegistered)
        CardPromotionInteractionExclusionRegistry::shared().remove(this);
    m_isRegistered = false;
}

void CardPromotionInteractionExclusion::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        updateRegistration(value.window != nullptr);
    else if (change == ItemVisibleHasChanged && m_isRegistered)
        CardPromotionInteractionExclusionRegistry::shared().notifyChanged();
}

void CardPromotionInteractionExclusion::updateRegistration(bool inWindow)
{
    if (inWindow == m_isRegistered)
        return;
    if (inWindow)
        CardPromotionInteractionExclusionRegistry::shared().add(this);
    else
        CardPromotionInteractionExclusionRegistry::shared().remove(this);
    m_isRegistered = inWindow;
    Q_EMIT isRegisteredChanged();
}

CardPromotionInteractionExclusionRegistry& CardPromotionInteractionExclusionRegistry::shared()
{
    static CardPromotionInteractionExclusionRegistry registry;
    return registry;
}

void CardPromotionInteractionExclusionRegistry::add(QQuickItem* marker)
{
    m_markers.removeIf([](const QPointer<QQuickItem>& item) { return item.isNull(); });
    if (!m_markers.contains(marker))
        m_markers.append(marker);
    notifyChanged();
}

void CardPromotionInteractionExclusionRegistry::remove(QQuickItem* marker)
{
    m_markers.removeIf([marker](const QPointer<QQuickItem>& item) { return item.isNull() || item == marker; });
    notifyChanged();
}

void CardPromotionInteractionExclusionRegistry::addListener(const void* listener, std::function<void()> changed)
{
    removeListener(listener);
    m_listeners.append({listener, std::move(changed)});
}

void CardPromotionInteractionExclusionRegistry::removeListener(const void* listener)
{
    m_listeners.removeIf([listener](const auto& entry) { return entry.first == listener; });
}

void CardPromotionInteractionExclusionRegistry::notifyChanged()
{
    // Listeners may come and go while they are told.
    const auto listeners = m_listeners;
    for (const auto& [listener, changed] : listeners)
        if (std::any_of(m_listeners.cbegin(), m_listeners.cend(), [&](const auto& entry) { return entry.first == listener; }))
            changed();
}

qsizetype CardPromotionInteractionExclusionRegistry::count() const
{
    return std::count_if(m_markers.cbegin(), m_markers.cend(), [](const QPointer<QQuickItem>& item) { return !item.isNull(); });
}

namespace {

// Whether the point lies over an open popup of the window (a menu, a popover, a sheet or a modal popup's
// dim): the popups' items and dims are the children of the window's overlay layer while they show.
bool overOpenPopup(QPointF windowPoint, const QWindow* window)
{
    const auto* quickWindow = qobject_cast<const QQuickWindow*>(window);
    if (!quickWindow || !quickWindow->contentItem())
        return false;
    for (const QQuickItem* layer : quickWindow->contentItem()->childItems()) {
        if (!layer->inherits("QQuickOverlay") || !layer->isVisible())
            continue;
        for (const QQuickItem* shown : layer->childItems())
            if (shown->isVisible() && shown->opacity() > 0 && halfOpenContains(shown->mapRectToScene(QRectF(QPointF(), shown->size())), windowPoint))
                return true;
    }
    return false;
}

} // namespace

bool CardPromotionInteractionExclusionRegistry::contains(QPointF windowPoint, const QWindow* window) const
{
    if (!window)
        return false;
    if (overOpenPopup(windowPoint, window))
        return true;
    for (const QPointer<QQuickItem>& marker : m_markers) {
        if (!marker || marker->window() != window || !marker->isVisible() || marker->opacity() <= 0 || marker->width() <= 0 || marker->height() <= 0)
            continue;
        if (halfOpenContains(marker->mapRectToScene(QRectF(QPointF(), marker->size())), windowPoint))
            return true;
    }
    return false;
}

} // namespace lumaveil
