#include "LumaveilUI/Grid/StatusOverlay.h"

#include <algorithm>

namespace lumaveil {

StatusOverlay::StatusOverlay(tovrani::Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

void StatusOverlay::show(const QString& symbol, std::optional<float> progress, const QString& message, StatusStyle style, bool autoDismiss)
{
    m_dismissal.cancel();
    if (progress)
        progress = std::clamp(*progress, 0.0f, 1.0f);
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

void StatusOverlay::dismiss()
{
    m_dismissal.cancel();
    if (!m_content)
        return;
    m_content.reset();
    Q_EMIT contentChanged();
}

} // namespace lumaveil
