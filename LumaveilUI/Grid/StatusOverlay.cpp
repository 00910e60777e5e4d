/*
 * Holds at most one status message and announces its replacement, progress and removal through
 * contentChanged(). Timed and manual dismissal both end in dismiss().
 */
#include "LumaveilUI/Grid/StatusOverlay.h"

#include <algorithm>
#include <cmath>

namespace lumaveil {

StatusOverlay::StatusOverlay(tovrani::Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

void StatusOverlay::show(const QString& symbol, std::optional<float> progress, const QString& message, StatusStyle style, bool autoDismiss)
{
    // Otherwise the previous message's timer could remove this one early.
    m_dismissal.cancel();
    if (progress)
        progress = std::isnan(*progress) ? 0.0f : std::clamp(*progress, 0.0f, 1.0f);
    m_content = Content{symbol, progress, message, style};
    Q_EMIT contentChanged();
    if (autoDismiss)
        m_dismissal = m_clock.schedule(autoDismissDelay, [this] { dismiss(); });
}

void StatusOverlay::updateProgress(float progress)
{
    if (!m_content)
        return;
    m_content->progress = std::clamp(progress, 0.0f, 1.0f);
    Q_EMIT contentChanged();
}

int statusPercent(float progress)
{
    const float percent = progress * 100.0f;
    // Converting a non-finite float to int is undefined. Truncation keeps 0.999 at 99, so 100
    // appears only for a full fraction.
    if (!std::isfinite(percent))
        return 0;
    return int(std::trunc(percent));
}

void StatusOverlay::dismiss()
{
    m_dismissal.cancel();
    if (!m_content)
        return;
    m_content.reset();
    Q_EMIT contentChanged();
}

} // namespace lumaveil
