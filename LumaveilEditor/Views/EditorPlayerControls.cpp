/*
 * Turns button presses and knob drags into seek and toggle calls on an EditorVideoItem it does not
 * own, and turns that item's signals back into the texts, symbols and progress that bindings read.
 * While m_isScrubbing is set, m_scrubPosition stands in for the item's own position. A drag runs
 * beginScrub(), then scrub() as often as the knob moves, then endScrub(); cancelScrub() leaves the
 * same state without playing on. The signals carry no values, so the state is written before they
 * go out and listeners read it back.
 */
#include "LumaveilEditor/Views/EditorPlayerControls.h"

#include "LumaveilEditor/LumaveilEditor.h"
#include "LumaveilEditor/Views/EditorVideoItem.h"
#include "LumaveilEditor/Views/EditorViewRules.h"

#include <algorithm>
#include <cmath>

namespace lumaveil {

EditorPlayerControls::EditorPlayerControls(QObject* parent) : QObject(parent) {}

void EditorPlayerControls::setVideo(EditorVideoItem* video)
{
    if (video == m_video)
        return;
    if (m_video)
        disconnect(m_video, nullptr, this, nullptr);
    m_video = video;
    m_isScrubbing = false;
    m_resumesAfterScrub = false;
    if (m_video) {
        connect(m_video, &EditorVideoItem::playbackChanged, this, &EditorPlayerControls::stateChanged);
        connect(m_video, &EditorVideoItem::trimmingChanged, this, [this] {
            // The trimming controls take over the picture: a scrub in progress ends where it is.
            if (m_video && m_video->isTrimming())
                cancelScrub();
            Q_EMIT stateChanged();
        });
        connect(m_video, &EditorVideoItem::playerChanged, this, [this] {
            cancelScrub();
            Q_EMIT stateChanged();
            Q_EMIT positionChanged();
        });
        connect(m_video, &EditorVideoItem::positionChanged, this, [this] {
            // The item's seek() emits this signal too. Passing it on during a drag would announce
            // each step twice, as scrub() emits its own.
            if (!m_isScrubbing)
                Q_EMIT positionChanged();
        });
        connect(m_video, &QObject::destroyed, this, [this] {
            m_isScrubbing = false;
            Q_EMIT stateChanged();
            Q_EMIT positionChanged();
        });
    }
    Q_EMIT videoChanged();
    Q_EMIT stateChanged();
    Q_EMIT positionChanged();
}

double EditorPlayerControls::duration() const
{
    return m_video ? m_video->duration() : 0.0;
}

bool EditorPlayerControls::isAvailable() const
{
    return m_video && m_video->hasPlayer() && duration() > 0 && !m_video->isTrimming();
}

bool EditorPlayerControls::isPlaying() const
{
    // What the user asked for: the picture itself also rests while the application is in the background.
    if (!m_video || !m_video->editor())
        return false;
    const auto& player = m_video->editor()->editorPlayer.playerView.player;
    return player && player->isPlaying;
}

double EditorPlayerControls::shownPosition() const
{
    if (!m_video)
        return 0;
    const double position = m_isScrubbing ? m_scrubPosition : m_video->position();
    // std::clamp needs an upper bound that is not below the lower one, hence the inner max. With a
    // duration of 10, a position of 12 shows as 10 and one that is not finite as 0.
    return std::clamp(std::isfinite(position) ? position : 0.0, 0.0, std::max(0.0, duration()));
}

double EditorPlayerControls::progress() const
{
    const double total = duration();
    return total > 0 ? shownPosition() / total : 0.0;
}

QString EditorPlayerControls::timeText(double seconds)
{
    return EditorViewRules::durationText(std::isfinite(seconds) && seconds > 0 ? seconds : 0.0);
}

QString EditorPlayerControls::elapsedText() const
{
    return timeText(shownPosition());
}

QString EditorPlayerControls::remainingText() const
{
    // Counted from the whole seconds shown as elapsed, so both always add up to the duration.
    const double total = std::floor(std::max(0.0, duration()));
    // For a duration of 10.7 s at 3.9 s: 10 - 3 leaves 7, so "0:03" stands beside "-0:07".
    return QLatin1Char('-') + timeText(total - std::floor(shownPosition()));
}

QString EditorPlayerControls::playSymbol() const
{
    // beginScrub() pauses the player, so isPlaying() alone would flip the button to play during a
    // drag that is going to resume.
    return isPlaying() || m_resumesAfterScrub ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
}

QString EditorPlayerControls::playHelp() const
{
    return isPlaying() || m_resumesAfterScrub ? tr("Pause") : tr("Play");
}

void EditorPlayerControls::togglePlayback()
{
    if (!isAvailable() || m_isScrubbing)
        return;
    m_video->togglePlayback();
    Q_EMIT stateChanged();
}

void EditorPlayerControls::beginScrub()
{
    if (!isAvailable() || m_isScrubbing)
        return;
    // Read before the toggle below, which clears it. The scrub state is also complete by then,
    // because the toggle emits signals whose listeners read it.
    m_resumesAfterScrub = isPlaying();
    m_scrubPosition = m_video->position();
    m_isScrubbing = true;
    if (m_resumesAfterScrub)
        m_video->togglePlayback();
    Q_EMIT stateChanged();
}

void EditorPlayerControls::scrub(double fraction)
{
    if (!m_isScrubbing || !m_video || !std::isfinite(fraction))
        return;
    const double target = std::clamp(fraction, 0.0, 1.0) * duration();
    if (target == m_scrubPosition)
        return;
    m_scrubPosition = target;
    m_video->seek(target);
    Q_EMIT positionChanged();
}

void EditorPlayerControls::endScrub()
{
    if (!m_isScrubbing)
        return;
    // Copied because both flags are cleared before the toggle, whose signals must already show the
    // scrub as over. The toggle flips whatever it finds, so a player that was started during the
    // drag is left alone.
    const bool resumes = m_resumesAfterScrub;
    m_isScrubbing = false;
    m_resumesAfterScrub = false;
    if (resumes && m_video && !isPlaying() && !m_video->isTrimming())
        m_video->togglePlayback();
    Q_EMIT stateChanged();
    Q_EMIT positionChanged();
}

void EditorPlayerControls::cancelScrub()
{
    if (!m_isScrubbing)
        return;
    m_isScrubbing = false;
    m_resumesAfterScrub = false;
    Q_EMIT stateChanged();
    Q_EMIT positionChanged();
}

} // namespace lumaveil
