#pragma once

// The unified promotion host for QML: cards mark themselves with `CardPromotionSource.id` (and
// `.payload`); the nearest CardPromotionHostCore above them collects them once per frame, maps each
// card's bounds into its own coordinates (a card wholly outside it, or with a non-finite frame, is left
// out), drives one CardPromotionCoordinator<QString, QVariant>, tracks the pointer over its whole area,
// and publishes the copies to draw (`renderedModel`: exiting copies first, the active one last). Cards
// whose copies are drawn are told to hide (`CardPromotionSource.isHidden`); while their container
// scrolls, only the cards the host still draws keep reporting. CardPromotionUnifiedHost.qml lays the
// copies and the context menu over the content.

#include "LumaveilUI/Cards/CardPointerMonitor.h"
#include "LumaveilUI/Cards/CardPromotionCoordinator.h"
#include "LumaveilUI/Cards/CardPromotionHostSupport.h"
#include "LumaveilUI/Cards/CardPromotionSources.h"
#include "LumaveilUI/Cards/CardPromotionTracker.h"
#include "LumaveilUI/Cards/CardScrollActivity.h"

#include <QAbstractListModel>
#include <QJSValue>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace lumaveil {

class CardPromotionUnifiedHostCore;

class CardPromotionSource : public CardPromotionSourceBase {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(lumaveil::CardPromotionSource)
    QML_UNCREATABLE("CardPromotionSource is an attached type")
    Q_PROPERTY(QVariant payload READ payload WRITE setPayload NOTIFY payloadChanged)
    Q_PROPERTY(bool isHidden READ isHidden NOTIFY isHiddenChanged)

public:
    explicit CardPromotionSource(QObject* attachee);
    ~CardPromotionSource() override;
    static CardPromotionSource* qmlAttachedProperties(QObject* object);

    QVariant payload() const { return m_payload; }
    void setPayload(const QVariant& payload);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    // The host is being destroyed: forget it, so that the card's own teardown does not reach it.
    void forgetHost();

Q_SIGNALS:
    void payloadChanged();
    void isHiddenChanged();

private:
    void attach();

    QPointer<CardPromotionUnifiedHostCore> m_host;
    QVariant m_payload;
    bool m_hidden = false;
};

// The copies to draw. Rows are slots that keep their delegate: a copy that goes frees its slot (not
// present), and a new copy takes the slot freed longest ago, so a copy costs no new items. `renderIndex`
// is the copy's place in the drawing order (exiting copies first, the active one last).
class CardPromotionRenderedModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
    Q_PROPERTY(int presentCount READ presentCount NOTIFY presentCountChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        PayloadRole,
        FrameRole,
        HoverLocationRole,
        HasHoverLocationRole,
        TransformIsActiveRole,
        PresentRole,
        RenderIndexRole
    };
    struct Row {
        QString id;
        QVariant payload;
        QRectF frame;
        std::optional<QPointF> hoverLocation;
        bool transformIsActive = false;
    };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_slots.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // The copies in drawing order.
    void setRows(const std::vector<Row>& rows);
    int presentCount() const;
    // The present copies in drawing order.
    std::vector<Row> rows() const;

Q_SIGNALS:
    void countChanged();
    void presentCountChanged();

private:
    struct Slot {
        Row row;
        bool present = false;
        int renderIndex = 0;
        quint64 freedAt = 0;
    };
    std::vector<Slot> m_slots;
    quint64 m_generation = 0;
};

class CardPromotionUnifiedHostCore : public QQuickItem, public CardPointerListener, public CardContainerScrollingListener {
    Q_OBJECT
    QML_NAMED_ELEMENT(CardPromotionHostCore)
    Q_PROPERTY(bool isEnabled READ isPromotionEnabled WRITE setPromotionEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(QString diagnosticsName READ diagnosticsName WRITE setDiagnosticsName NOTIFY diagnosticsNameChanged)
    Q_PROPERTY(bool allowsHitTesting READ allowsHitTesting WRITE setAllowsHitTesting NOTIFY allowsHitTestingChanged)
    Q_PROPERTY(QVariantList interactionExclusionFrames READ interactionExclusionFramesValue WRITE setInteractionExclusionFrames NOTIFY
            interactionExclusionFramesChanged)
    // function(payload) returning a list of { title, action }; an empty or missing list shows no menu.
    Q_PROPERTY(QJSValue contextMenu READ contextMenu WRITE setContextMenu NOTIFY contextMenuChanged)
    Q_PROPERTY(bool isHostRemoved READ isHostRemoved CONSTANT)
    Q_PROPERTY(lumaveil::CardPromotionRenderedModel* renderedModel READ renderedModel CONSTANT)
    Q_PROPERTY(QString activeID READ activeIDText NOTIFY activeIDChanged)
    Q_PROPERTY(bool isTrackingViewPresent READ isTrackingViewPresent NOTIFY trackingChanged)
    Q_PROPERTY(bool isTrackingEnabled READ isTrackingEnabled NOTIFY trackingChanged)
    Q_PROPERTY(bool effectiveIsScrolling READ effectiveIsScrolling NOTIFY trackingChanged)
    Q_PROPERTY(QStringList hiddenSourceIDs READ hiddenSourceIDs NOTIFY hiddenSourceIDsChanged)
    Q_PROPERTY(int sourceCount READ sourceCount NOTIFY passCompleted)

public:
    using Coordinator = CardPromotionCoordinator<QString, QVariant>;

    explicit CardPromotionUnifiedHostCore(QQuickItem* parent = nullptr);
    ~CardPromotionUnifiedHostCore() override;

    bool isPromotionEnabled() const { return m_isEnabled; }
    void setPromotionEnabled(bool enabled);
    QString diagnosticsName() const { return m_diagnosticsName; }
    void setDiagnosticsName(const QString& name);
    bool allowsHitTesting() const { return m_allowsHitTesting; }
    void setAllowsHitTesting(bool allows);
    QVariantList interactionExclusionFramesValue() const;
    void setInteractionExclusionFrames(const QVariantList& frames);
    QJSValue contextMenu() const { return m_contextMenu; }
    void setContextMenu(const QJSValue& function);
    // "noCardPromotionHost": the host does nothing.
    bool isHostRemoved() const { return m_removed; }

    CardPromotionRenderedModel* renderedModel() { return &m_rendered; }
    Coordinator& coordinator() { return *m_coordinator; }
    QString activeIDText() const { return m_coordinator->snapshot().activeID.value_or(QString()); }
    bool isTrackingViewPresent() const { return m_isEnabled || m_coordinator->snapshot().activeID.has_value(); }
    bool isTrackingEnabled() const { return m_isEnabled && !effectiveIsScrolling(); }
    bool effectiveIsScrolling() const { return m_scrolling.isScrolling() || m_descendantScrolling.isScrolling(); }
    QStringList hiddenSourceIDs() const { return QStringList(m_hidden.cbegin(), m_hidden.cend()); }
    int sourceCount() const { return int(m_resolved.size()); }
    QString diagnosticsLabel() const;
    std::optional<QString> diagnosticsContext() const;

    // Collects the sources and updates everything now (normally once per frame).
    Q_INVOKABLE void collect();

    // Asks for a collect pass with the next frame (many sources asking make one pass).
    void setNeedsCollect() { scheduleCollect(); }
    void registerSource(CardPromotionSource* source);
    void unregisterSource(CardPromotionSource* source);
    bool pointerEvent(const Event& event) override;
    void pointerTakerChanged(QWindow* window, QQuickItem* taker) override;
    void descendantContainerScrollingChanged(const CardScrollActivity* container, bool isScrolling) override;

Q_SIGNALS:
    void isEnabledChanged();
    void diagnosticsNameChanged();
    void allowsHitTestingChanged();
    void interactionExclusionFramesChanged();
    void contextMenuChanged();
    void activeIDChanged();
    void trackingChanged();
    void hiddenSourceIDsChanged();
    void passCompleted();
    void tapped(const QVariant& payload);
    void pointerLocationChanged(const QVariant& location);
    // The host's menu entries for a card, to pop up at a point of the host.
    void menuRequested(const QJSValue& entries, QPointF point);

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void componentComplete() override;

private:
    void scheduleCollect();
    void leaveTree();
    void applyHidden(const QSet<QString>& hidden, const QSet<QString>& scrollPreference);
    void updateRendered();
    void updateTracking();
    void hostResolutionDiagnostics(const std::optional<QString>& context, bool membershipChanged);
    bool showMenu(const QString& id, QPointF point);

    bool m_removed = false;
    bool m_isEnabled = true;
    QString m_diagnosticsName;
    bool m_allowsHitTesting = false;
    QList<QRectF> m_exclusionFrames;
    QJSValue m_contextMenu;

    std::unique_ptr<Coordinator> m_coordinator;
    std::unique_ptr<CardPromotionTracker> m_tracker;
    CardPromotionRenderedModel m_rendered;
    QList<QPointer<CardPromotionSource>> m_sources;
    Coordinator::Sources m_resolved;
    std::optional<QSet<QString>> m_sourceIDSignature; // none until the first pass ("appear")
    QSet<QString> m_hidden;
    QSet<QString> m_scrollPreference;
    bool m_lastEffectiveScrolling = false;
    bool m_lastEnabled = true;
    bool m_listening = false;
    bool m_collectScheduled = false;
    CardContainerScrollingObserver m_scrolling;
    CardPromotionDescendantScrolling m_descendantScrolling;
    CardPromotionPointerCoverWatch m_coverWatch;
    QMetaObject::Connection m_frameConnection;
};

} // namespace lumaveil
