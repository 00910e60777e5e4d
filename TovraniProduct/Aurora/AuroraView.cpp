/*
 * Moves coloured bands on springs and draws them as gradient triangles. Two timers share the work:
 * the step timer calls animate(), which gives the bands new springs, and the frame timer asks for
 * redraws while these run. Positions aren't stored per frame; bandCentre() computes them from the
 * clock whenever they are needed. updatePaintNode() records the centres it drew, and
 * hasVisibleShift() compares against them to skip redraws nobody would see.
 */
#include "TovraniProduct/Aurora/AuroraView.h"

#include <QRandomGenerator>
#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tovrani {

namespace {
// Redraws while a spring runs: at most this often, and only for a visible movement.
constexpr int frameIntervalMs = 33;
constexpr double visibleShiftPixels = 0.5;
} // namespace

double AuroraView::Spring::valueAt(Milliseconds elapsed) const
{
    // m x'' + c x' + k (x - to) = 0 from rest at `from`. Past its duration the spring holds where it got to.
    const double t = std::clamp(double(elapsed.count()) / 1000.0, 0.0, durationSeconds);
    const double d = from - to;
    const double omega = std::sqrt(stiffness / mass);
    // With the values animate() sets, this ratio is about 0.47 / √speed. At speed 1 the band
    // swings past its target: going from 0 to 1 it ends near 1.17, and the next step starts there.
    // At speeds below 0.225 the ratio exceeds 1 and the last branch applies.
    const double zeta = damping / (2 * std::sqrt(stiffness * mass));
    if (zeta < 1) {
        const double omegaD = omega * std::sqrt(1 - zeta * zeta);
        return to + std::exp(-zeta * omega * t) * (d * std::cos(omegaD * t) + zeta * omega * d / omegaD * std::sin(omegaD * t));
    }
    if (zeta == 1)
        return to + d * (1 + omega * t) * std::exp(-omega * t);
    const double root = std::sqrt(zeta * zeta - 1);
    const double r1 = -omega * (zeta - root);
    const double r2 = -omega * (zeta + root);
    // The weights satisfy a + b = d and r1·a + r2·b = 0, that is, start at `from` with no
    // velocity.
    const double a = -r2 * d / (r1 - r2);
    const double b = r1 * d / (r1 - r2);
    return to + a * std::exp(r1 * t) + b * std::exp(r2 * t);
}

AuroraView::AuroraView(QQuickItem* parent) : QQuickItem(parent), m_random([] { return QRandomGenerator::global()->generateDouble(); })
{
    // Without this flag the scene graph never calls updatePaintNode().
    setFlag(ItemHasContents, true);
    // A band reaches half a width to either side of its centre, so it sticks out of the item
    // unless centred exactly.
    setClip(true);
    auto* frames = new QTimer(this);
    frames->setObjectName(QStringLiteral("auroraFrames"));
    frames->setInterval(frameIntervalMs);
    connect(frames, &QTimer::timeout, this, [this, frames] {
        // Stopping doesn't skip the check below, so the last tick can still draw the place where
        // the springs ended.
        if (!isAnimating() || !isVisible())
            frames->stop();
        if (hasVisibleShift())
            update();
    });
    m_frameTimer = frames;
}

AuroraView::~AuroraView()
{
    // The scheduled step captures this item and must not fire after it is gone.
    m_stepTimer.cancel();
}

void AuroraView::setClock(Clock& clock)
{
    // Only the address is kept, so the clock must outlive the view.
    m_clock = &clock;
    updateStepTimer();
}

void AuroraView::setRandomSource(std::function<double()> random)
{
    m_random = std::move(random);
}

AuroraView::Band AuroraView::makeBand(const QColor& color)
{
    Band band;
    band.color = color;
    band.modelCentre = m_random();
    return band;
}

QList<QColor> AuroraView::spots() const
{
    QList<QColor> colors;
    for (const Band& band : m_bands)
        colors.append(band.color);
    return colors;
}

// Unless bands are rebuilt, only the number of colours matters for existing ones: with red and
// green in place, setting blue, white, black gives red, green, black. spots() then reports the
// bands' colours, not the list passed in.
void AuroraView::setSpots(const QList<QColor>& spots)
{
    if (spots == this->spots() && !m_bands.empty())
        return;
    if (m_rebuildsBands)
        m_bands.clear();
    // Bands that exist keep their colour and place; the surplus goes from the end.
    if (m_bands.size() > size_t(spots.size()))
        m_bands.resize(size_t(spots.size()));
    for (qsizetype index = qsizetype(m_bands.size()); index < spots.size(); ++index)
        m_bands.push_back(makeBand(spots.at(index)));
    Q_EMIT spotsChanged();
    update();
}

QVariantList AuroraView::spotList() const
{
    QVariantList list;
    for (const Band& band : m_bands)
        list.append(band.color);
    return list;
}

void AuroraView::setSpotList(const QVariantList& spots)
{
    QList<QColor> colors;
    // An entry that can't be read as a colour becomes an invalid one but still takes up a band.
    for (const QVariant& spot : spots)
        colors.append(spot.value<QColor>());
    setSpots(colors);
}

void AuroraView::setSpeed(double speed)
{
    if (speed == m_speed)
        return;
    m_speed = speed;
    Q_EMIT speedChanged();
    // Only the step interval changes now; springs already running keep the mass, damping and
    // duration they began with.
    updateStepTimer();
}

void AuroraView::setRebuildsBands(bool rebuilds)
{
    if (rebuilds == m_rebuildsBands)
        return;
    m_rebuildsBands = rebuilds;
    Q_EMIT rebuildsBandsChanged();
}

double AuroraView::bandCentre(size_t index) const
{
    const Band& band = m_bands.at(index);
    if (!band.spring)
        return band.modelCentre;
    return band.spring->valueAt(m_clock->now() - band.spring->startedAt);
}

bool AuroraView::isAnimating() const
{
    // One reading of the clock serves all bands. A spring counts as finished at the very
    // millisecond its duration is reached.
    const Milliseconds now = m_clock->now();
    return std::any_of(m_bands.begin(), m_bands.end(),
        [now](const Band& band) { return band.spring && now - band.spring->startedAt < Milliseconds(qint64(band.spring->durationSeconds * 1000)); });
}

bool AuroraView::hasVisibleShift() const
{
    // A different count means bands were added or removed since the last drawing, so the recorded
    // centres don't match up.
    if (m_drawnCentres.size() != m_bands.size())
        return true;
    for (size_t index = 0; index < m_bands.size(); ++index) {
        // Centres are fractions of the width: in a view 800 pixels wide, half a pixel is a shift
        // of 0.000625.
        if (std::abs(bandCentre(index) - m_drawnCentres[index]) * width() >= visibleShiftPixels)
            return true;
    }
    return false;
}

void AuroraView::updateStepTimer()
{
    const bool runs = m_speed > 0 && isVisible();
    // Speed 3 gives 333 ms. Above 2000 the quotient rounds to 0, so it is raised to 1 ms to keep
    // steps from following each other without a pause.
    const Milliseconds interval(runs ? std::max<qint64>(1, std::llround(1000.0 / m_speed)) : 0);
    // Leaves a matching timer alone, since a restart would push the next step back by a full
    // interval.
    if (runs && m_stepTimer.isActive() && interval == m_stepInterval)
        return;
    m_stepTimer.cancel();
    m_stepTimer = {};
    m_stepInterval = interval;
    if (runs)
        scheduleStep();
}

// Arms a single step, whose callback arms the next. The first movement therefore comes one
// interval after the start, not at once.
void AuroraView::scheduleStep()
{
    m_stepTimer = m_clock->schedule(m_stepInterval, [this] {
        animate();
        scheduleStep();
    });
}

void AuroraView::animate()
{
    // Written as a negation so that a speed that is not a number is refused too; the divisions
    // below need a positive one.
    if (!(m_speed > 0) || m_bands.empty())
        return;
    ++m_stepCount;
    const Milliseconds now = m_clock->now();
    for (size_t index = 0; index < m_bands.size(); ++index) {
        Spring spring;
        spring.mass = 10 / m_speed;
        spring.damping = 30 / m_speed;
        spring.durationSeconds = 1 / m_speed;
        // From what is on screen, so the band never jumps.
        spring.from = bandCentre(index);
        spring.to = m_random();
        spring.startedAt = now;
        // The old spring is replaced only here, because bandCentre() above still had to read it.
        m_bands[index].spring = spring;
    }
    // Starting a running QTimer would begin its interval afresh and delay the frame that is due.
    if (isVisible() && !m_frameTimer->isActive())
        m_frameTimer->start();
    update();
}

void AuroraView::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged) {
        updateStepTimer();
        // Springs follow the clock even while the item is hidden, so one still under way needs its
        // redraws back on return.
        if (isVisible() && isAnimating())
            m_frameTimer->start();
    }
}

void AuroraView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The vertices are in pixels, so a new size makes them stale even if no band moved.
    update();
}

QSGNode* AuroraView::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGGeometryNode*>(oldNode);
    // Two rectangles of two triangles each make 12 vertices per band; three bands need 36.
    const int vertexCount = int(m_bands.size()) * 12;
    if (!node) {
        node = new QSGGeometryNode;
        auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), vertexCount);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        node->setGeometry(geometry);
        // With this flag and the one for the material, the node deletes both along with itself.
        node->setFlag(QSGNode::OwnsGeometry);
        node->setMaterial(new QSGVertexColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
    }
    QSGGeometry* geometry = node->geometry();
    // Allocating discards the old vertices, which does no harm as the loop below writes every one
    // again.
    if (geometry->vertexCount() != vertexCount)
        geometry->allocate(vertexCount);
    const float w = float(width());
    const float h = float(height());
    auto* vertex = geometry->vertexDataAsColoredPoint2D();
    m_drawnCentres.resize(m_bands.size());
    for (size_t index = 0; index < m_bands.size(); ++index) {
        const double centre = bandCentre(index);
        m_drawnCentres[index] = centre;
        const QColor color = m_bands[index].color;
        // Vertex colours are premultiplied.
        const float alpha = float(color.alphaF());
        // Full red at alpha 0.5 gives 127.5, stored as 128.
        const auto r = uchar(std::lround(color.redF() * alpha * 255));
        const auto g = uchar(std::lround(color.greenF() * alpha * 255));
        const auto b = uchar(std::lround(color.blueF() * alpha * 255));
        const auto a = uchar(std::lround(alpha * 255));
        // For centre 0.25 and width 800 the edges lie at -200 and 600 with the full colour at 200.
        const float left = float((centre - 0.5) * w);
        const float middle = float(centre * w);
        const float right = float((centre + 0.5) * w);
        const auto clear = [&](float x, float y) { (vertex++)->set(x, y, 0, 0, 0, 0); };
        const auto solid = [&](float x, float y) { (vertex++)->set(x, y, r, g, b, a); };
        // Left half: clear at its left edge to the colour in the middle; the right half mirrors it.
        clear(left, 0), solid(middle, 0), clear(left, h);
        solid(middle, 0), solid(middle, h), clear(left, h);
        solid(middle, 0), clear(right, 0), solid(middle, h);
        clear(right, 0), clear(right, h), solid(middle, h);
    }
    // The renderer learns of the rewritten vertices only through this mark.
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

} // namespace tovrani
