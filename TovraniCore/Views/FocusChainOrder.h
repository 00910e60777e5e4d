#pragma once

// The window's Tab order with one group of stops moved: the stops inside `leadingItems` come right
// before the first stop inside `region` instead of where the item tree puts them (a page's toolbar
// items, which live in the window's title bar, are reached just before the page). Tab and Shift+Tab
// follow that order wherever they start in, next to or at the edges of the two groups; elsewhere, in a
// popup or inside an active modal focus scope, and while `leadingItems` holds no stop, the keys are left
// to Qt Quick, except from a focused item that is neither a stop nor inside one (a page given the
// focus), which Qt Quick would leave for the window's first or last stop. Tab passes over the stops of
// an item on its way out (`setPassedOver`).

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tovrani {

class FocusChainOrder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* region READ region WRITE setRegion NOTIFY regionChanged)
    Q_PROPERTY(QQuickItem* leadingItems READ leadingItems WRITE setLeadingItems NOTIFY leadingItemsChanged)

public:
    explicit FocusChainOrder(QObject* parent = nullptr) : QObject(parent) {}
    ~FocusChainOrder() override;

    QQuickItem* region() const { return m_region; }
    void setRegion(QQuickItem* region);
    QQuickItem* leadingItems() const { return m_leadingItems; }
    void setLeadingItems(QQuickItem* items);

    // Marks `item` as on its way out (a page sliding away) or back: while it is, Tab and Shift+Tab pass
    // over the stops inside it.
    static void setPassedOver(QQuickItem* item, bool passedOver);
    static bool isPassedOver(const QQuickItem* item);

    // The Tab stops below `root` in the item tree's order, those inside `leadingItems` moved before the
    // first one inside `region` (where either group has none, they stay where they are), none inside an
    // item passed over.
    static std::vector<QQuickItem*> orderedStops(QQuickItem* root, const QQuickItem* region, const QQuickItem* leadingItems);
    // The stop Tab (`forward`) or Shift+Tab reaches from `from` in that order, passing over items on
    // their way out; null where the order leaves the move to Qt Quick (the order is the item tree's, or
    // neither `from` nor its neighbours are in the groups). A focused item that is no stop itself (a page
    // given the focus) counts where the item tree puts it, as the start of the page where it is the page's;
    // outside every stop the order moves on from it even where nothing is moved.
    QQuickItem* next(QQuickItem* from, bool forward) const;

Q_SIGNALS:
    void regionChanged();
    void leadingItemsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followWindow();

    QPointer<QQuickItem> m_region;
    QPointer<QQuickItem> m_leadingItems;
    QPointer<QQuickWindow> m_window;
    // While the key is pressed on past an item on its way out.
    bool m_pressingOn = false;
};

} // namespace tovrani
