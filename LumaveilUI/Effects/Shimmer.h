#pragma once
// The loading-placeholder sweep: a soft band of a gradient carried diagonally across a view, again and
// again. The gradient runs from startPoint to endPoint (unit points of the view, y down); phase 0 is the
// initial geometry (the whole gradient beyond the top-leading corner), phase 1 the swept one (beyond the
// opposite corner). The view animates the phase.
#include <QColor>
#include <QGradientStops>
#include <QObject>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

struct ShimmerPoints {
    QPointF start;
    QPointF end;
    bool operator==(const ShimmerPoints&) const = default;
};

class ShimmerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double bandWidth READ bandWidth WRITE setBandWidth NOTIFY geometryChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY geometryChanged)
    Q_PROPERTY(double phase READ phase WRITE setPhase NOTIFY geometryChanged)
    Q_PROPERTY(double min READ min NOTIFY geometryChanged)
    Q_PROPERTY(double max READ max NOTIFY geometryChanged)
    Q_PROPERTY(QPointF startPoint READ startPoint NOTIFY geometryChanged)
    Q_PROPERTY(QPointF endPoint READ endPoint NOTIFY geometryChanged)

public:
    enum Mode { Overlay, Mask, Background };
    Q_ENUM(Mode)

    explicit ShimmerState(QObject* parent = nullptr) : QObject(parent) {}

    // Shared by every shimmer: black at 0.3, black, black at 0.3, evenly spaced.
    static const QGradientStops& defaultGradient();
    static constexpr int defaultDurationMs = 1500;
    static constexpr int defaultDelayMs = 250;

    // The band starts at 0 − bandWidth and ends at 1 + bandWidth.
    static ShimmerPoints points(double bandWidth, bool rightToLeft, bool initial);
    static ShimmerPoints pointsAt(double bandWidth, bool rightToLeft, double phase);

    double bandWidth() const { return m_bandWidth; }
    void setBandWidth(double width);
    bool rightToLeft() const { return m_rightToLeft; }
    void setRightToLeft(bool rtl);
    double phase() const { return m_phase; }
    void setPhase(double phase);
    double min() const { return 0 - m_bandWidth; }
    double max() const { return 1 + m_bandWidth; }
    QPointF startPoint() const { return pointsAt(m_bandWidth, m_rightToLeft, m_phase).start; }
    QPointF endPoint() const { return pointsAt(m_bandWidth, m_rightToLeft, m_phase).end; }

Q_SIGNALS:
    void geometryChanged();

private:
    double m_bandWidth = 0.3;
    bool m_rightToLeft = false;
    double m_phase = 0;
};

} // namespace lumaveil
