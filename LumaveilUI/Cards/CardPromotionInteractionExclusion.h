#pragma once

// Marks an area where card promotion ignores the pointer (a bar floating over a grid):
// `CardPromotionInteractionExclusion { anchors.fill: parent }` inside the bar. While it is in a window it
// is listed in a process-wide registry; the promotion hosts ask it whether a window point lies over a
// visible marker of the same window. The marker takes no mouse input. A marker that comes or goes tells
// the hosts, which look at the pointer again (a modal layer shown over a hovered card ends its hover).

#include <QList>

#include <functional>
#include <utility>

#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QWindow;

namespace lumaveil {

class CardPromotionInteractionExclusion : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isRegistered READ isRegistered NOTIFY isRegisteredChanged)

public:
    explicit CardPromotionInteractionExclusion(QQuickItem* parent = nullptr);
    ~CardPromotionInteractionExclusion() override;
    bool isRegistered() const { return m_isRegistered; }

Q_SIGNALS:
    void isRegisteredChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void updateRegistration(bool inWindow);
    bool m_isRegistered = false;
};

class CardPromotionInteractionExclusionRegistry {
public:
    static CardPromotionInteractionExclusionRegistry& shared();
    // True when the window point lies over a registered marker of that window that is visible, not
    // transparent and not empty (maximum edges outside), or over one of the window's open popups.
    bool contains(QPointF windowPoint, const QWindow* window) const;
    void add(QQuickItem* marker);
    void remove(QQuickItem* marker);
    qsizetype count() const;

    // `changed` runs whenever a marker is added, removed, shown or hidden, until the listener is removed.
    void addListener(const void* listener, std::function<void()> changed);
    void removeListener(const void* listener);
    void notifyChanged();

private:
    QList<QPointer<QQuickItem>> m_markers;
    QList<std::pair<const void*, std::function<void()>>> m_listeners;
};

} // namespace lumaveil
