#pragma once

// One application-wide watch of the pointer over every window: the last location seen in each window
// (what a view reads as "the current mouse location" outside the event stream) and the mouse events of
// all windows, handed to the card views that track the pointer, each with the item that takes the pointer
// there (PointerCover.h), so a card under a bar, an overlay or an open popup takes nothing. A listener may
// consume an event. When what takes the pointer at its last location changes without it moving (a layer
// shown or gone, the page scrolled under it), the listeners hear of it once the window has animated
// (looked at no more than every `recheckIntervalMs`, since a playing video animates the window each frame).

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWindow>

#include <optional>

class QQuickItem;

namespace lumaveil {

class CardPointerListener {
public:
    enum class Kind { move, leftPress, leftRelease, rightPress, exitWindow };
    struct Event {
        Kind kind = Kind::move;
        QWindow* window = nullptr;
        QPointF scenePosition;       // in the window's coordinates
        QQuickItem* taker = nullptr; // what takes the pointer there (none for exitWindow or where nothing does)
    };
    virtual ~CardPointerListener() = default;
    // True consumes the event (the window does not see it).
    virtual bool pointerEvent(const Event& event) = 0;
    // What takes the pointer at its last location in the window is now `taker`.
    virtual void pointerTakerChanged(QWindow* window, QQuickItem* taker)
    {
        Q_UNUSED(window);
        Q_UNUSED(taker);
    }
};

class CardPointerMonitor : public QObject {
    Q_OBJECT

public:
    static CardPointerMonitor& shared();

    void addListener(QObject* owner, CardPointerListener* listener);
    void removeListener(CardPointerListener* listener);
    // The pointer's last location in the window, none when it left (or never entered) it.
    std::optional<QPointF> lastPosition(const QWindow* window) const;
    // Lets tests place the pointer without sending an event.
    void setLastPosition(const QWindow* window, std::optional<QPointF> position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CardPointerMonitor();
    bool dispatch(const CardPointerListener::Event& event);
    void watchFrames(QWindow* window);
    void recheckTaker(QWindow* window);

    struct Entry {
        QPointer<QObject> owner;
        CardPointerListener* listener = nullptr;
    };
    QList<Entry> m_listeners;
    QSet<CardPointerListener*> m_active;
    QHash<const QWindow*, QPointF> m_positions;
    QHash<const QWindow*, QPointer<QQuickItem>> m_takers;
    QSet<const QWindow*> m_watchedWindows;
    static constexpr qint64 recheckIntervalMs = 100;
    QElapsedTimer m_clock;
    QHash<const QWindow*, qint64> m_lastRecheckMs;
    QSet<const QWindow*> m_recheckScheduled;
};

// Whether a scene point is inside the item (maximum edges outside) and inside every clipping ancestor.
bool cardItemVisiblyContains(const QQuickItem* item, QPointF scenePoint);
// Half-open containment: the minimum edges inside, the maximum edges outside.
inline bool halfOpenContains(const QRectF& rect, QPointF point)
{
    const QRectF r = rect.normalized();
    return !r.isEmpty() && point.x() >= r.left() && point.x() < r.right() && point.y() >= r.top() && point.y() < r.bottom();
}

} // namespace lumaveil
