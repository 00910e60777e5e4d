#pragma once
// A slowly moving decorative background: one soft upright band per colour ("spot"), drawn in order with
// the last on top. Each band is a horizontal gradient (clear, colour, clear) as wide as the view, centred
// at r × width. Every 1/speed seconds each band heads for a new random r on a damped spring (mass
// 10/speed, stiffness 100, damping 30/speed, 1/speed s, from where it is on screen), so it never jumps.
// The step timer runs only while the view is visible and speed > 0, and ends with the item.
#include "TovraniFoundation/Concurrency/Clock.h"

#include <QColor>
#include <QList>
#include <QQuickItem>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

class QTimer;

#include <functional>
#include <optional>
#include <vector>

namespace tovrani {

class AuroraView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList spots READ spotList WRITE setSpotList NOTIFY spotsChanged)
    // Animation steps per second; 0 or less: the bands stay where they are.
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY speedChanged)
    // The application's variant: a new list of colours rebuilds every band (new colours, new places).
    Q_PROPERTY(bool rebuildsBands READ rebuildsBands WRITE setRebuildsBands NOTIFY rebuildsBandsChanged)

public:
    // The spring one step runs, in unit coordinates of the band's centre.
    struct Spring {
        double mass = 1;
        double stiffness = 100;
        double damping = 10;
        double durationSeconds = 1;
        double from = 0;
        double to = 0;
        Milliseconds startedAt{0};

        // The place `elapsed` after the start (at rest from the start; at the end it holds the target).
        double valueAt(Milliseconds elapsed) const;
    };

    struct Band {
        QColor color;
        // The first random place; the spring holds the later ones.
        double modelCentre = 0;
        std::optional<Spring> spring;
    };

    explicit AuroraView(QQuickItem* parent = nullptr);
    ~AuroraView() override;

    // Tests drive time and draw the places (uniform in 0…1) themselves.
    void setClock(Clock& clock);
    void setRandomSource(std::function<double()> random);

    QList<QColor> spots() const;
    void setSpots(const QList<QColor>& spots);
    QVariantList spotList() const;
    void setSpotList(const QVariantList& spots);
    double speed() const { return m_speed; }
    void setSpeed(double speed);
    bool rebuildsBands() const { return m_rebuildsBands; }
    void setRebuildsBands(bool rebuilds);

    const std::vector<Band>& bands() const { return m_bands; }
    // The centre of band `index` on screen now (unit coordinates).
    double bandCentre(size_t index) const;
    bool isStepTimerActive() const { return m_stepTimer.isActive(); }
    // The interval of the running step timer.
    Milliseconds stepInterval() const { return m_stepInterval; }
    int stepCount() const { return m_stepCount; }

    // One step: every band heads for a new place. Nothing while speed is not above 0.
    void animate();

Q_SIGNALS:
    void spotsChanged();
    void speedChanged();
    void rebuildsBandsChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    Band makeBand(const QColor& color);
    // Starts, restarts or stops the step timer for the current speed and visibility.
    void updateStepTimer();
    void scheduleStep();
    bool isAnimating() const;
    // Whether a band moved by half a pixel or more since it was last drawn.
    bool hasVisibleShift() const;

    Clock* m_clock = &Clock::system();
    std::function<double()> m_random;
    std::vector<Band> m_bands;
    double m_speed = 0;
    bool m_rebuildsBands = false;
    TimerHandle m_stepTimer;
    Milliseconds m_stepInterval{0};
    int m_stepCount = 0;
    QTimer* m_frameTimer = nullptr;
    // The centres last drawn (written while the main thread waits for the scene graph's sync).
    std::vector<double> m_drawnCentres;
};

} // namespace tovrani
