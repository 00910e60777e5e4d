#pragma once

// What both kinds of promotion source share. A source is an attached object on a card item that reports
// the card's id and bounds to the hosts above it: `CardPromotionSource` (with a payload) to the unified
// host, `CardPromotionFrameSource` (with its promoted flag) to the frame-based host and the frame overlay.
// Under "noCardPromotionSources" a source does nothing at all. Hosts collect their sources once per frame
// (`collectCardPromotionSources`): each card's bounds mapped into the host, one entry per id (of two
// cards with one id the later in tree order wins), and the merge counted as preference reductions.
//
// `CardPromotionSourceVisual.enabled: true` on a card (or an item inside it) hides it while its frame
// source is promoted, never animated (it then owns the item's opacity); `CardPromotionSourceVisual.isPromoted`
// is that flag (false outside any frame source).

#include "LumaveilUI/Cards/CardPromotionDiagnostics.h"
#include "LumaveilUI/Cards/CardScrollActivity.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace lumaveil {

class CardPromotionSourceBase : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString id READ id WRITE setId NOTIFY idChanged)

public:
    ~CardPromotionSourceBase() override;

    QString id() const { return m_id; }
    void setId(const QString& id);
    QQuickItem* item() const { return m_item; }
    // `cardContainerIsScrolling` of the card.
    bool isScrolling() const { return m_scrolling.isScrolling(); }
    // False under "noCardPromotionSources" or on an object that is no item.
    bool isActive() const { return m_active; }
    static bool sourcesAreSwitchedOff();

Q_SIGNALS:
    void idChanged();

protected:
    explicit CardPromotionSourceBase(QObject* attachee);
    // The derived source's reactions: its place (parent, window or id) changed; its container started or
    // stopped scrolling. Given by the derived constructor.
    void watch(std::function<void()> placeChanged, std::function<void()> scrollingChanged);

private:
    QPointer<QQuickItem> m_item;
    QString m_id;
    bool m_active = false;
    std::function<void()> m_placeChanged;
    std::function<void()> m_scrollingChanged;
    CardContainerScrollingObserver m_scrolling;
};

// One collected source: its card's frame in the host's coordinates.
template <typename Source>
struct CardPromotionCollectedSource {
    Source* source = nullptr;
    QRectF frame;
};

// Whether `a` comes after `b` in the item tree (depth first, children in order; an ancestor comes first).
bool cardPromotionIsLaterInTreeOrder(const QQuickItem* a, const QQuickItem* b);

// Counts a collect pass as preference reductions of `kind` ("frame" or "payload"): one step of one entry
// per source taken, with the total after each step. Nothing while diagnostics are off.
class CardPromotionReductionRecorder {
public:
    explicit CardPromotionReductionRecorder(const QString& kind, CardPromotionDiagnostics& diagnostics = CardPromotionDiagnostics::shared());
    void add();

private:
    CardPromotionDiagnostics& m_diagnostics;
    QString m_kind;
    bool m_scrolling = false;
    int64_t m_total = 0;
};

// The sources that report now, by id, in `host`'s coordinates. `accepts(source, frame)` decides whether a
// source reports in this pass; items without an id, hidden or in another window never do.
template <typename Source, typename Accepts>
QHash<QString, CardPromotionCollectedSource<Source>> collectCardPromotionSources(
    QList<QPointer<Source>>& sources, QQuickItem* host, const QString& kind, Accepts&& accepts)
{
    sources.removeIf([](const QPointer<Source>& source) { return source.isNull(); });
    CardPromotionReductionRecorder reductions(kind);
    QHash<QString, CardPromotionCollectedSource<Source>> collected;
    collected.reserve(sources.size());
    for (const QPointer<Source>& source : std::as_const(sources)) {
        QQuickItem* item = source->item();
        if (!item || source->id().isEmpty() || !item->isVisible() || item->window() != host->window())
            continue;
        const QRectF frame = item->mapRectToItem(host, QRectF(0, 0, item->width(), item->height()));
        if (!accepts(*source, frame))
            continue;
        reductions.add();
        auto found = collected.find(source->id());
        if (found == collected.end())
            collected.insert(source->id(), {source.data(), frame});
        else if (cardPromotionIsLaterInTreeOrder(item, found->source->item()))
            *found = {source.data(), frame};
    }
    return collected;
}

class CardPromotionFrameSource;

// An item that reads the frame sources inside it (the frame host, the frame overlay). It collects them
// once per frame while it is in a window (`collect()`), and at once when asked.
class CardPromotionFrameReader : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int sourceCount READ sourceCount NOTIFY passCompleted)

public:
    explicit CardPromotionFrameReader(QQuickItem* parent = nullptr);
    ~CardPromotionFrameReader() override;

    void registerSource(CardPromotionFrameSource* source);
    void unregisterSource(CardPromotionFrameSource* source);
    int sourceCount() const { return int(m_frames.size()); }
    // The frame sources reporting in the last pass.
    const QHash<QString, CardPromotionCollectedSource<CardPromotionFrameSource>>& frames() const { return m_frames; }

    // Collects the sources and updates everything now (normally once per frame).
    Q_INVOKABLE void collect();

Q_SIGNALS:
    void passCompleted();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    // Whether this reader reads at all ("noCardPromotionHost" switches the host off).
    virtual bool readsSources() const { return true; }
    // After each collect, with frames() fresh.
    virtual void framesCollected() {}
    virtual void windowChanged(QQuickWindow* window) { Q_UNUSED(window) }

private:
    QList<QPointer<CardPromotionFrameSource>> m_sources;
    QHash<QString, CardPromotionCollectedSource<CardPromotionFrameSource>> m_frames;
    QMetaObject::Connection m_frameConnection;
};

// `CardPromotionFrameSource.id` / `.isPromoted` on a card: reports its bounds to every frame reader above
// it; while its container scrolls it reports only while promoted. Its content reads the flag through
// `CardPromotionSourceVisual`.
class CardPromotionFrameSource : public CardPromotionSourceBase {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(lumaveil::CardPromotionFrameSource)
    QML_UNCREATABLE("CardPromotionFrameSource is an attached type")
    Q_PROPERTY(bool isPromoted READ isPromoted WRITE setPromoted NOTIFY isPromotedChanged)

public:
    explicit CardPromotionFrameSource(QObject* attachee);
    ~CardPromotionFrameSource() override;
    static CardPromotionFrameSource* qmlAttachedProperties(QObject* object);
    // The source attached to `item`, when there is one.
    static CardPromotionFrameSource* of(const QObject* item);

    bool isPromoted() const { return m_promoted; }
    void setPromoted(bool promoted);
    // Whether it reports in a pass: its container is still, or it is promoted.
    bool reports() const { return !isScrolling() || m_promoted; }
    // The reader is being destroyed: forget it, so that the card's own teardown does not reach it.
    void forgetReader(CardPromotionFrameReader* reader) { m_readers.removeAll(reader); }

Q_SIGNALS:
    void isPromotedChanged();

private:
    void attach();
    void askReadersToCollect();

    bool m_promoted = false;
    QList<QPointer<CardPromotionFrameReader>> m_readers;
};

// Raised (once per turn) when frame sources come or go, so visuals look for theirs again.
class CardPromotionFrameSourceTopology : public QObject {
    Q_OBJECT
public:
    static CardPromotionFrameSourceTopology& shared();
    void scheduleChanged();
Q_SIGNALS:
    void changed();

private:
    bool m_scheduled = false;
};

class CardPromotionSourceVisual : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(lumaveil::CardPromotionSourceVisual)
    QML_UNCREATABLE("CardPromotionSourceVisual is an attached type")
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool isPromoted READ isPromoted NOTIFY isPromotedChanged)

public:
    explicit CardPromotionSourceVisual(QObject* attachee);
    static CardPromotionSourceVisual* qmlAttachedProperties(QObject* object);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool isPromoted() const { return m_source && m_source->isPromoted(); }

Q_SIGNALS:
    void enabledChanged();
    void isPromotedChanged();

private:
    void resolve();
    void apply();

    QPointer<QQuickItem> m_item;
    QPointer<CardPromotionFrameSource> m_source;
    bool m_enabled = false;
    bool m_hid = false;
    bool m_lastPromoted = false;
    QList<QMetaObject::Connection> m_connections;
};

// The frame overlay (CardPromotionOverlay.qml): draws its `content` over the contents at the frame of the
// frame source whose id is `activeID` (of two with that id, the later in tree order); nothing when
// `activeID` is empty or no source has it.
class CardPromotionOverlayCore : public CardPromotionFrameReader {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString activeID READ activeID WRITE setActiveID NOTIFY activeIDChanged)
    Q_PROPERTY(bool allowsHitTesting READ allowsHitTesting WRITE setAllowsHitTesting NOTIFY allowsHitTestingChanged)
    Q_PROPERTY(bool hasActiveFrame READ hasActiveFrame NOTIFY activeFrameChanged)
    Q_PROPERTY(QRectF activeFrame READ activeFrame NOTIFY activeFrameChanged)

public:
    explicit CardPromotionOverlayCore(QQuickItem* parent = nullptr) : CardPromotionFrameReader(parent) {}

    QString activeID() const { return m_activeID; }
    void setActiveID(const QString& id);
    bool allowsHitTesting() const { return m_allowsHitTesting; }
    void setAllowsHitTesting(bool allows);
    bool hasActiveFrame() const { return m_activeFrame.has_value(); }
    QRectF activeFrame() const { return m_activeFrame.value_or(QRectF()); }

Q_SIGNALS:
    void activeIDChanged();
    void allowsHitTestingChanged();
    void activeFrameChanged();

protected:
    void framesCollected() override;

private:
    QString m_activeID;
    bool m_allowsHitTesting = false;
    std::optional<QRectF> m_activeFrame;
};

} // namespace lumaveil
