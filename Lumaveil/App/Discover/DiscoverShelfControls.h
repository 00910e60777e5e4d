#pragma once
// The Discover shelves' arrow controls: each shelf reports its frame in window coordinates and whether
// it can move; the page's controls state decides which shelf the pointer is over and which arrows to
// draw, and which rectangles the card promotion must leave alone. Main thread only.
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <optional>
#include <vector>

namespace lumaveil {

struct DiscoverShelfNavigationCommand {
    QString sectionID;
    int delta = 0;
    int sequence = 0;
    bool operator==(const DiscoverShelfNavigationCommand&) const = default;
};

struct DiscoverShelfScrollNavigationState {
    int visibleIndex = 0;
    bool canNavigateLeft = false;
    bool canNavigateRight = false;
    bool operator==(const DiscoverShelfScrollNavigationState&) const = default;

    // From the shelf's scroll geometry: x is the content offset plus the leading inset.
    static DiscoverShelfScrollNavigationState make(
        int itemCount, double x, double itemWidth, double itemSpacing, double visibleMaxX, double contentWidth);
};

struct DiscoverShelfPromotionID {
    QString sectionID;
    QString itemID;
    bool operator==(const DiscoverShelfPromotionID&) const = default;
    // The promotion host's text form: "<sectionID>\n<itemID>".
    QString text() const { return sectionID + QLatin1Char('\n') + itemID; }
};

struct DiscoverShelfPromotionPayload {
    QString itemID;
    QString sectionID;
    bool operator==(const DiscoverShelfPromotionPayload&) const = default;
    static std::optional<DiscoverShelfPromotionPayload> fromVariant(const QVariant& value);
};

struct DiscoverShelfControlsSource {
    QString sectionID;
    QRectF frame; // window coordinates
    bool showsLeft = false;
    bool showsRight = false;
    bool operator==(const DiscoverShelfControlsSource&) const = default;

    bool isApproximatelyEqual(const DiscoverShelfControlsSource& other) const;
    bool showsAnyArrow() const { return showsLeft || showsRight; }
};

struct DiscoverShelfControlsFrameReport {
    QRectF frame;
    bool showsLeft = false;
    bool showsRight = false;
    bool operator==(const DiscoverShelfControlsFrameReport&) const = default;

    // Nothing while an enclosing card container scrolls, when the shelf cannot move, or for a frame
    // that is not finite or has no area; else the frame rounded to half points.
    static std::optional<DiscoverShelfControlsFrameReport> make(
        bool ancestorScrollIsActive, bool canNavigateLeft, bool canNavigateRight, QRectF frame);
};

namespace DiscoverShelfGeometry {
// round(2v) / 2, halves away from zero.
double roundedToHalfPoint(double value);
QPointF roundedToHalfPoint(QPointF point);
QRectF roundedToHalfPoint(QRectF rect);
bool isApproximatelyEqual(const QRectF& a, const QRectF& b);
bool isApproximatelyEqual(const std::vector<QRectF>& a, const std::vector<QRectF>& b);
bool isApproximatelyEqual(const std::vector<DiscoverShelfControlsSource>& a, const std::vector<DiscoverShelfControlsSource>& b);
bool isApproximatelyEqual(const std::map<QString, DiscoverShelfControlsSource>& a, const std::map<QString, DiscoverShelfControlsSource>& b);
// The arrow rectangles of a source whose frame is in host coordinates: 64 wide, at most 72 high, centred.
std::vector<QRectF> shelfControlExclusionFrames(const DiscoverShelfControlsSource& source);
} // namespace DiscoverShelfGeometry

class DiscoverShelfControlsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The sources whose arrows are drawn, in host coordinates: [{ sectionID, x, y, width, height,
    // showsLeft, showsRight }].
    Q_PROPERTY(QVariantList visibleSources READ visibleSourcesValue NOTIFY changed)
    Q_PROPERTY(QVariantList exclusionFrames READ exclusionFramesValue NOTIFY changed)
    Q_PROPERTY(QString hoveredSectionID READ hoveredSectionIDText NOTIFY hoveredSectionIDChanged)
    // The last change removed the drawn arrows (they fade out over 0.12 s).
    Q_PROPERTY(bool lastChangeWasRemoval READ lastChangeWasRemoval NOTIFY changed)
    // The arrows that last change took away by a removal, drawn only while they fade out; empty after
    // any other change (a change of hover or of a shelf's frame swaps the arrows at once).
    Q_PROPERTY(QVariantList leavingSources READ leavingSourcesValue NOTIFY changed)
    // The item whose coordinates the arrows are drawn in: its origin in the window is read again whenever
    // it or any of its ancestors moves or is reparented (a layout around the page, a bar above it).
    Q_PROPERTY(QQuickItem* host READ host WRITE setHost NOTIFY hostChanged)

public:
    using QObject::QObject;

    void setSource(const std::optional<DiscoverShelfControlsSource>& source, const QString& sectionID);
    void setHostGlobalOrigin(QPointF origin);
    void setPointerLocation(std::optional<QPointF> location);
    QQuickItem* host() const { return m_host; }
    void setHost(QQuickItem* host);

    // For QML: a shelf reports (window coordinates) or withdraws; the host reports its origin and the
    // pointer (undefined when it left).
    Q_INVOKABLE void reportShelf(const QString& sectionID, double x, double y, double width, double height, bool showsLeft, bool showsRight);
    Q_INVOKABLE void withdrawShelf(const QString& sectionID);
    Q_INVOKABLE void reportHostOrigin(double x, double y) { setHostGlobalOrigin({x, y}); }
    Q_INVOKABLE void reportPointer(const QVariant& location);

    static std::vector<DiscoverShelfControlsSource> visibleSources(
        const std::map<QString, DiscoverShelfControlsSource>& sources, const std::optional<QString>& hoveredSectionID, QPointF hostOrigin);
    static std::optional<QString> hoveredSectionID(
        const std::map<QString, DiscoverShelfControlsSource>& sources, const std::optional<QPointF>& pointerLocation, QPointF hostOrigin);

    const std::map<QString, DiscoverShelfControlsSource>& sources() const { return m_sources; }
    const std::optional<QString>& hoveredSectionID() const { return m_hoveredSectionID; }
    QString hoveredSectionIDText() const { return m_hoveredSectionID.value_or(QString()); }
    QPointF hostGlobalOrigin() const { return m_hostGlobalOrigin; }
    const std::optional<QPointF>& pointerLocation() const { return m_pointerLocation; }
    std::vector<DiscoverShelfControlsSource> currentVisibleSources() const;
    QVariantList visibleSourcesValue() const;
    QVariantList exclusionFramesValue() const;
    QVariantList leavingSourcesValue() const;
    const std::vector<DiscoverShelfControlsSource>& leavingSources() const { return m_leavingSources; }
    bool lastChangeWasRemoval() const { return m_lastChangeWasRemoval; }
    int changeCount() const { return m_changeCount; }

Q_SIGNALS:
    // Sent only when the drawn arrows change.
    void changed();
    void hoveredSectionIDChanged();
    void hostChanged();

private:
    void apply(std::map<QString, DiscoverShelfControlsSource> sources, std::optional<QString> hovered, bool changed, bool removal,
        std::vector<DiscoverShelfControlsSource> leaving);
    static QVariantList sourcesValue(const std::vector<DiscoverShelfControlsSource>& sources);
    void setHovered(std::optional<QString> hovered);
    void watchHostChain();
    void readHostOrigin();

    std::map<QString, DiscoverShelfControlsSource> m_sources;
    std::optional<QString> m_hoveredSectionID;
    QPointF m_hostGlobalOrigin;
    std::optional<QPointF> m_pointerLocation;
    bool m_lastChangeWasRemoval = false;
    std::vector<DiscoverShelfControlsSource> m_leavingSources;
    int m_changeCount = 0;
    QPointer<QQuickItem> m_host;
    std::vector<QMetaObject::Connection> m_hostChain;
};

// The host's copy of the exclusion rectangles: a new list is kept only when it differs by half a point.
class DiscoverShelfExclusionFrames : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList frames READ framesValue NOTIFY framesChanged)

public:
    using QObject::QObject;
    Q_INVOKABLE void update(const QVariantList& frames);
    void update(const std::vector<QRectF>& frames);
    QVariantList framesValue() const;
    const std::vector<QRectF>& frames() const { return m_frames; }

Q_SIGNALS:
    void framesChanged();

private:
    std::vector<QRectF> m_frames;
};

} // namespace lumaveil
