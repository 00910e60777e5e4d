#pragma once
// Where the hero's page media sit for a fractional page position: the current page's media and the
// next one's slide by only a part of the width (parallax) while the next one fades in over it.
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

struct DiscoverHeroPagingGeometry {
    // Travel of a page's media over one page: 0.24 of the width within 180...360; 240 without a width.
    static double travel(double width);
    // Strip on each side of a page's media: twice the larger of the travel and 180.
    static double bleed(double width);
    // The position clamped into 0...count−1.
    static double clampedPage(double fractionalPage, int count);
    static int currentPageIndex(double fractionalPage, int count);
    // 1 − the fraction towards the next page, or 1 when there is no next page.
    static double currentLayerOpacity(double fractionalPage, int count);

    double travelDistance = 0;
    double bleedWidth = 0;
    int currentIndex = -1; // −1: nothing drawn
    int nextIndex = -1;    // −1: no next layer
    double currentOffset = 0;
    double nextOffset = 0;
    double currentOpacity = 1;
    double nextOpacity = 0;

    static DiscoverHeroPagingGeometry make(double width, double fractionalPage, int count);
};

// The same for QML: bind width, fractionalPage and count; read the layers' indices, offsets and
// opacities.
class DiscoverHeroPagingLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY inputsChanged)
    Q_PROPERTY(double fractionalPage READ fractionalPage WRITE setFractionalPage NOTIFY inputsChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY inputsChanged)
    Q_PROPERTY(double travel READ travel NOTIFY layoutChanged)
    Q_PROPERTY(double bleed READ bleed NOTIFY layoutChanged)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY layoutChanged)
    Q_PROPERTY(int nextIndex READ nextIndex NOTIFY layoutChanged)
    Q_PROPERTY(double currentOffset READ currentOffset NOTIFY layoutChanged)
    Q_PROPERTY(double nextOffset READ nextOffset NOTIFY layoutChanged)
    Q_PROPERTY(double currentOpacity READ currentOpacity NOTIFY layoutChanged)
    Q_PROPERTY(double nextOpacity READ nextOpacity NOTIFY layoutChanged)

public:
    using QObject::QObject;

    double width() const { return m_width; }
    void setWidth(double width);
    double fractionalPage() const { return m_fractionalPage; }
    void setFractionalPage(double page);
    int count() const { return m_count; }
    void setCount(int count);

    const DiscoverHeroPagingGeometry& geometry() const { return m_geometry; }
    double travel() const { return m_geometry.travelDistance; }
    double bleed() const { return m_geometry.bleedWidth; }
    int currentIndex() const { return m_geometry.currentIndex; }
    int nextIndex() const { return m_geometry.nextIndex; }
    double currentOffset() const { return m_geometry.currentOffset; }
    double nextOffset() const { return m_geometry.nextOffset; }
    double currentOpacity() const { return m_geometry.currentOpacity; }
    double nextOpacity() const { return m_geometry.nextOpacity; }

Q_SIGNALS:
    void inputsChanged();
    void layoutChanged();

private:
    void update();

    double m_width = 0;
    double m_fractionalPage = 0;
    int m_count = 0;
    DiscoverHeroPagingGeometry m_geometry = DiscoverHeroPagingGeometry::make(0, 0, 0);
};

} // namespace lumaveil
