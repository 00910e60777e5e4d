#pragma once

// Scroll activity of card containers. On a Flickable, `CardScroll.hoverPause: true` (the hover-pausing
// container) or `CardScroll.activityReporter: true` (counts and reports, pauses nothing) makes it a card
// container: it scrolls while the Flickable moves or a wheel event came in the last 120 ms. A scrolling
// container counts itself in CardPromotionScrollState, tells the promotion hosts above it, and — when it
// pauses hover — sets `cardContainerIsScrolling` for everything inside it (the innermost pausing
// container decides). Any item reads that value as `CardScroll.containerIsScrolling`.

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace lumaveil {

class CardScrollActivity;

// Raised when any container's mode changes, so observers look up their way again.
class CardScrollTopology : public QObject {
    Q_OBJECT
public:
    static CardScrollTopology& shared();
Q_SIGNALS:
    void changed();
};

// What the promotion hosts learn of the containers inside them (the container-is-scrolling preference).
class CardContainerScrollingListener {
public:
    virtual ~CardContainerScrollingListener() = default;
    virtual void descendantContainerScrollingChanged(const CardScrollActivity* container, bool isScrolling) = 0;
};

// Follows `cardContainerIsScrolling` for one item: the nearest pausing container above it.
class CardContainerScrollingObserver {
public:
    CardContainerScrollingObserver() = default;
    ~CardContainerScrollingObserver();
    CardContainerScrollingObserver(const CardContainerScrollingObserver&) = delete;
    CardContainerScrollingObserver& operator=(const CardContainerScrollingObserver&) = delete;

    // Watches the way from `item`'s parent up; `onChange` runs when the value may have changed.
    void observe(QQuickItem* item, std::function<void()> onChange);
    bool isScrolling() const;
    CardScrollActivity* container() const { return m_container; }

private:
    void resolve();
    void disconnectAll();

    QPointer<QQuickItem> m_item;
    QPointer<CardScrollActivity> m_container;
    std::function<void()> m_onChange;
    QList<QMetaObject::Connection> m_connections;
};

class CardScrollActivity : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(CardScroll)
    QML_ATTACHED(lumaveil::CardScrollActivity)
    QML_UNCREATABLE("CardScroll is an attached type")
    Q_PROPERTY(bool hoverPause READ hoverPause WRITE setHoverPause NOTIFY modeChanged)
    Q_PROPERTY(bool activityReporter READ activityReporter WRITE setActivityReporter NOTIFY modeChanged)
    Q_PROPERTY(bool isScrolling READ isScrolling NOTIFY isScrollingChanged)
    Q_PROPERTY(bool containerIsScrolling READ containerIsScrolling NOTIFY containerIsScrollingChanged)

public:
    static constexpr int wheelIdleMs = 120;

    explicit CardScrollActivity(QObject* attachee);
    ~CardScrollActivity() override;
    static CardScrollActivity* qmlAttachedProperties(QObject* object);
    // The attached object of an item, when it has one.
    static CardScrollActivity* of(const QObject* object);

    bool hoverPause() const { return m_hoverPause; }
    void setHoverPause(bool pauses);
    bool activityReporter() const { return m_reporter; }
    void setActivityReporter(bool reports);
    bool isContainer() const { return m_hoverPause || m_reporter; }
    bool pausesDescendants() const { return m_hoverPause; }
    QString diagnosticsName() const;

    bool isScrolling() const { return m_isScrolling; }
    bool containerIsScrolling();
    QQuickItem* item() const { return m_item; }

    // The scroll phase: non-idle while moving or within 120 ms of a wheel event.
    void setScrolling(bool scrolling);

Q_SIGNALS:
    void modeChanged();
    void isScrollingChanged();
    void containerIsScrollingChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void updatePhase();

private:
    void modeDidChange();
    void notifyHosts(bool scrolling);

    QPointer<QQuickItem> m_item;
    bool m_hoverPause = false;
    bool m_reporter = false;
    bool m_isScrolling = false;
    bool m_filtering = false;
    QTimer m_wheelIdle;
    QMetaObject::Connection m_movingConnection;
    QMetaObject::Connection m_windowConnection;
    std::unique_ptr<CardContainerScrollingObserver> m_observer;
};

// Makes another item a card container from outside it (a Flickable inside a component one does not
// write): `CardScrollHoverPause { target: grid.flickable }`.
class CardScrollHoverPause : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool pausesDescendants READ pausesDescendants WRITE setPausesDescendants NOTIFY targetChanged)

public:
    using QObject::QObject;
    QQuickItem* target() const { return m_target; }
    void setTarget(QQuickItem* target);
    bool pausesDescendants() const { return m_pauses; }
    void setPausesDescendants(bool pauses);

Q_SIGNALS:
    void targetChanged();

private:
    void apply();
    QPointer<QQuickItem> m_target;
    bool m_pauses = true;
};

} // namespace lumaveil
