/*
 * Builds a video for each new item, places it in the host's scene and swaps it with the current
 * one. An item passes through loadContent, makeContentView and transition; then the stored play
 * and pause state is applied to the new video and a delayed frame capture begins. A replaced video
 * moves from m_content to m_outgoing and is disposed by a clock timer once its fade time is over.
 * Timers and coroutines can outlast both the view and its content, so their callbacks check a
 * QPointer or hold a shared or weak pointer to the content. After dispose, the setters do nothing.
 */
#include "LumaveilWallpaper/PlayerView.h"

#include "LumaveilWallpaper/AgentText.h"
#include "Platform/Media/VideoRenderItem.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/SimpleError.h"

#include <QQuickWindow>

#include <cmath>

namespace lumaveil {

namespace {

// A frame is taken this long after a new item, so the video has left its first frame behind.
constexpr tovrani::Milliseconds snapshotDelay{1000};

} // namespace

PlayerView::PlayerView(
    QString id, bool capturesSnapshots, QWindow* host, BackendFactory makeBackend, platform::UserDefaults& suite, tovrani::Clock& clock)
    : m_id(std::move(id))
    , m_capturesSnapshots(capturesSnapshots)
    , m_host(host)
    , m_makeBackend(std::move(makeBackend))
    , m_enableAerialCreation(QStringLiteral("enableAerialCreation"), true, suite)
    , m_clock(clock)
{
    tovrani::registerLogEmoji(QStringLiteral("🎥"));
}

PlayerView::~PlayerView()
{
    // Does nothing if the owner already called dispose, which lets the two be combined freely.
    dispose();
}

void PlayerView::logInfo(const QString& message) const
{
    tovrani::logInfo(QStringLiteral("[PlayerView ") + m_id + QStringLiteral("]: ") + message);
}

void PlayerView::logWarn(const QString& message) const
{
    tovrani::logWarn(QStringLiteral("[PlayerView ") + m_id + QStringLiteral("]: ") + message);
}

void PlayerView::setPlaybackState(PlaybackState state)
{
    if (m_isDisposed)
        return;
    logInfo(QStringLiteral("setPlayback ") + rawValue(state));
    // Playing skips the equality check below and also lifts a pause: after setPaused(true), a call
    // with playing leaves m_isPaused false and sends play() again, even if the state was playing
    // before.
    if (state == PlaybackState::playing) {
        logInfo(QStringLiteral("Forcing playback state to playing (unpausing)"));
        m_playbackState = PlaybackState::playing;
        m_isPaused = false;
        actualPlaybackState = PlaybackState::playing;
        actualIsPaused = false;
        logInfo(QStringLiteral("Applying playback state: playing, Paused=false, ContentView=") + (m_content ? "present" : "nil"));
        // The state is already stored at this point, so a video loaded later still starts: setItem
        // applies it after loading.
        if (!m_content) {
            logInfo(QStringLiteral("⚠️ ContentView is nil - cannot start playback"));
            return;
        }
        logInfo(QStringLiteral("Forcing contentView.play() for playing state"));
        m_content->video->play();
        logInfo(QStringLiteral("Called contentView.play() for playing state"));
        return;
    }
    if (state == m_playbackState) {
        logInfo(QStringLiteral("Skipping playback update: already ") + rawValue(m_playbackState));
        return;
    }
    m_playbackState = state;
    actualPlaybackState = state;
    applyPlaybackStateToContent();
}

void PlayerView::setPaused(bool paused)
{
    if (m_isDisposed)
        return;
    // The pause flag is separate from the playback state, so it can be set before there is a video
    // and holds across item changes until playing is requested or the view is disposed.
    if (paused == m_isPaused) {
        logInfo(QStringLiteral("Skipping pause update: already ") + AgentText::boolText(paused));
        return;
    }
    logInfo(QStringLiteral("setPaused ") + AgentText::boolText(paused));
    m_isPaused = paused;
    actualIsPaused = paused;
    applyPlaybackStateToContent();
}

void PlayerView::applyPlaybackStateToContent()
{
    logInfo(QStringLiteral("Applying playback state: ") + rawValue(m_playbackState) + QStringLiteral(", Paused=") + AgentText::boolText(m_isPaused)
            + QStringLiteral(", ContentView=") + (m_content ? "present" : "nil"));
    VideoView* video = m_content ? m_content->video : nullptr;
    // Stopped wins over the pause flag: a stopped view with m_isPaused true gets stop(), not
    // pause(). The flag decides only for the other states.
    if (m_playbackState == PlaybackState::stopped) {
        logInfo(QStringLiteral("Stopping playback"));
        if (video)
            video->stop();
    } else if (m_isPaused) {
        logInfo(QStringLiteral("Pausing playback"));
        if (video)
            video->pause();
    } else {
        logInfo(QStringLiteral("Resuming playback - calling contentView.play()"));
        if (video)
            video->play();
        logInfo(QStringLiteral("Called contentView.play()"));
    }
}

void PlayerView::setPlaybackSpeed(double speed)
{
    if (m_isDisposed)
        return;
    // A speed outside 0.5 to 1.5 falls back to normal and is not clamped: 1.5 stays 1.5, but 2.0
    // and NaN both become 1.0. The result is kept without a video too, because makeContentView
    // passes it to the next one.
    m_playbackSpeed = std::isfinite(speed) && speed >= 0.5 && speed <= 1.5 ? speed : 1.0;
    if (m_content)
        m_content->video->setPlaybackSpeed(m_playbackSpeed);
}

void PlayerView::setPrimaryPlayer(bool isPrimary)
{
    // The role is stored on the video alone, so this call has an effect only once an item is
    // loaded; transition then hands the role on to each successor.
    if (m_isDisposed || !m_content)
        return;
    VideoView* video = m_content->video;
    video->isPrimaryPlayer = isPrimary;
    // The video gets a copy of the callback. Assigning a new onLoopCompleted to the view reaches
    // the video only through another call here or the next transition.
    video->onLoopCompleted = onLoopCompleted;
    video->updateLoopCountObservation();
}

void PlayerView::setItem(const std::optional<PlaylistItem>& item)
{
    if (m_isDisposed)
        return;
    // An equal item keeps the running video, its position and its snapshot. After clear the stored
    // item is empty, so the same item loads again.
    if (item == m_item) {
        logInfo(QStringLiteral("Skipping update: Item already loaded (") + (m_item ? m_item->title : QStringLiteral("None")) + QStringLiteral(")"));
        return;
    }
    logInfo(QStringLiteral("setItem ") + (item ? item->title : QStringLiteral("unknown")));
    m_item = item;
    loadContent();
    // Must follow loadContent: a newly built video knows nothing of the stored state until it is
    // applied here.
    applyPlaybackStateToContent();
    // One capture is started per item change; one still waiting for an earlier item notices that
    // m_content has changed and ends without publishing.
    tovrani::spawn(captureSnapshot(), QStringLiteral("Snapshot capture"));
}

void PlayerView::loadContent()
{
    if (!m_item) {
        clear();
        return;
    }
    transition(makeContentView(*m_item));
}

std::shared_ptr<PlayerView::Content> PlayerView::makeContentView(const PlaylistItem& item)
{
    logInfo(QStringLiteral("Creating view for: ") + item.title + QStringLiteral(" [") + item.url.toString() + QStringLiteral("]"));
    logInfo(QStringLiteral("Creating new VideoView"));
    auto content = std::make_shared<Content>();
    // mpv makes its own child window inside the wallpaper window, one per video.
    content->video = new VideoView(item.url, m_playbackSpeed, m_makeBackend(m_host ? m_host->winId() : WId(0)), this);
    const QString title = item.title;
    connect(content->video, &VideoView::playerInstalled, this, [this, title] { logInfo(QStringLiteral("Player ready for ") + title); });
    content->video->onPlaybackError = [this](const QString& message) { logWarn(QStringLiteral("Playback error: ") + message); };
    // Null when the host is gone or is no Qt Quick window. The content then has no item, and fade
    // has nothing to animate.
    auto* scene = qobject_cast<QQuickWindow*>(m_host.data());
    if (QQuickItem* item = content->video->videoItem(); item && scene) {
        QQuickItem* root = scene->contentItem();
        item->setParentItem(root);
        item->setSize(root->size());
        // The item follows the window's size for as long as both exist.
        QPointer<QQuickItem> guarded(item);
        // The item is the context of both connections, so they end when it is destroyed; the root
        // is only read from its own signals and is therefore alive.
        auto follow = [guarded, root] {
            if (guarded)
                guarded->setSize(root->size());
        };
        connect(root, &QQuickItem::widthChanged, item, follow);
        connect(root, &QQuickItem::heightChanged, item, follow);
        // Starts invisible, because fade takes the present opacity as its start value and would
        // otherwise run from 1 to 1.
        item->setOpacity(0);
        content->item = item;
    }
    return content;
}

std::optional<qreal> PlayerView::contentOpacity() const
{
    if (!m_content || !m_content->item)
        return std::nullopt;
    return m_content->item->opacity();
}

void PlayerView::fade(const std::shared_ptr<Content>& content, qreal opacity, std::function<void()> finished)
{
    // Only one animation may drive an item's opacity. One stopped midway does not emit finished,
    // so its callback is dropped.
    if (content->fade)
        content->fade->stop();
    // Without an item there is nothing to blend, so the callback runs at once, before this call
    // returns.
    if (!content->item) {
        if (finished)
            finished();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(transitionDurationMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    // Starting from the present opacity avoids a jump: a video replaced when its fade-in has
    // reached 0.3 fades from 0.3 to 0, not from 1.
    animation->setStartValue(content->item->opacity());
    animation->setEndValue(opacity);
    QPointer<QQuickItem> item = content->item;
    connect(animation, &QVariantAnimation::valueChanged, animation, [item](const QVariant& value) {
        if (item)
            item->setOpacity(value.toReal());
    });
    if (finished)
        connect(animation, &QVariantAnimation::finished, animation, std::move(finished));
    content->fade = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PlayerView::transition(std::shared_ptr<Content> next)
{
    // Must be read before the old video loses the role below; the first video of a view starts
    // without it.
    next->video->isPrimaryPlayer = m_content ? m_content->video->isPrimaryPlayer : false;
    next->video->onLoopCompleted = onLoopCompleted;
    logInfo(QStringLiteral("Transitioning to new media view"));
    std::shared_ptr<Content> old = m_content;
    if (old) {
        // A video replaced while it still waited for its first frame lets its own fades run now.
        startFades(old);
        // Only the current video counts loops: a loop of the outgoing one must not advance the new item.
        old->video->isPrimaryPlayer = false;
        old->video->onLoopCompleted = nullptr;
        // Makes the old video act on the two values just changed, so it has to come after them.
        old->video->updateLoopCountObservation();
        m_outgoing.push_back(old);
        // The old video fades out above the new one (a video drawing into the native window itself
        // cannot blend: it stays for the length of the fade), then goes.
        if (old->item && next->item)
            next->item->stackBefore(old->item);
    }
    // From here on contentView and the setters reach the new video, even while the old one is
    // still the one to be seen.
    m_content = next;
    next->isWaiting = true;
    next->replacing = old;
    // Both fades start together. A new video drawn in software needs a moment to open its file, which
    // also holds up the window's drawing: until its first frame (drawn whatever its opacity) the old one
    // stays drawn in full, so the fade is seen rather than spent meanwhile.
    auto* picture = qobject_cast<platform::VideoRenderItem*>(next->item.data());
    // The wait is only for a software-drawn item that replaces another video. A first video, or
    // one without such an item, has nothing to gain from it and fades at once.
    if (!old || !picture || !picture->isSoftware()) {
        startFades(next);
        return;
    }
    // The callback holds the content weakly: it is stored in the content's own timer, and a strong
    // pointer there could keep a disposed content alive.
    QPointer<PlayerView> self(this);
    const std::weak_ptr<Content> waiting = next;
    const auto start = [self, waiting] {
        if (const std::shared_ptr<Content> content = waiting.lock(); self && content)
            self->startFades(content);
    };
    // Frame and timer race; whichever comes first runs the fades. The 3000 ms limit keeps a video
    // that never shows a frame from holding the old one on screen for good.
    next->firstFrame = connect(picture, &platform::VideoRenderItem::framePresented, this, start);
    next->wait = m_clock.schedule(firstFrameWait, start);
}

void PlayerView::startFades(const std::shared_ptr<Content>& content)
{
    // Lets the fades start once only, whether the first frame, the timer or a replacement by a
    // further video asks first. Disposed content has the flag cleared, so a late callback ends
    // here.
    if (!std::exchange(content->isWaiting, false))
        return;
    disconnect(std::exchange(content->firstFrame, {}));
    content->wait.cancel();
    // Taking the pointer out also breaks the chain of ownership, in which each waiting content
    // would otherwise keep its predecessor alive.
    if (std::shared_ptr<Content> old = std::exchange(content->replacing, nullptr)) {
        fade(old, 0);
        QPointer<PlayerView> self(this);
        // Disposal hangs on the clock and not on the animation's end: a video without an item
        // finishes its fade immediately, yet should stay for the 400 ms. The callback owns the old
        // content, so it can still dispose it when the view is gone.
        m_clock.schedule(tovrani::Milliseconds(transitionDurationMs), [self, old] {
            disposeContent(old);
            if (self)
                std::erase(self->m_outgoing, old);
        });
    }
    fade(content, 1);
}

void PlayerView::disposeContent(const std::shared_ptr<Content>& content)
{
    // Clearing the flag first turns any start of the fades that is still pending into a no-op.
    content->isWaiting = false;
    content->replacing.reset();
    disconnect(std::exchange(content->firstFrame, {}));
    content->wait.cancel();
    if (content->fade)
        content->fade->stop();
    // Leaves the scene before its video is shut down, so the window stops drawing it.
    if (content->item)
        content->item->setParentItem(nullptr);
    if (content->video) {
        content->video->dispose();
        content->video->deleteLater();
        // Marks the content as disposed. A second call, such as a fade timer firing after clear,
        // skips this block, and captureSnapshot sees that there is no video to grab from.
        content->video = nullptr;
    }
}

tovrani::Task<> PlayerView::captureSnapshot()
{
    if (m_isDisposed || !m_capturesSnapshots)
        co_return;
    if (m_enableAerialCreation.value())
        co_return;
    if (!m_content) {
        logWarn(
            QStringLiteral("Failed to capture snapshot: ") + tovrani::SimpleError::error(QStringLiteral("No content view")).localizedDescription());
        co_return;
    }
    // The view may be destroyed during either wait, so self is tested before any member is used.
    // Holding the content keeps its address from being reused, which makes the comparison with
    // m_content reliable.
    QPointer<PlayerView> self(this);
    std::shared_ptr<Content> content = m_content;
    try {
        // Awaited tasks are named: g++ 12 mishandles temporaries of a co_await expression.
        auto delay = tovrani::sleep(m_clock, snapshotDelay);
        co_await std::move(delay);
        // The item may have changed within the second: a capture begun for one video must not grab
        // from or publish for its successor.
        if (!self || self->m_isDisposed || self->m_content != content || !content->video)
            co_return;
        auto grab = content->video->getSnapshot();
        QImage image = co_await std::move(grab);
        // Tested again because the grab suspends as well, and the view or its content can change
        // before the image arrives.
        if (!self || self->m_isDisposed || self->m_content != content)
            co_return;
        snapshotImage = image;
        logInfo(QStringLiteral("Captured snapshot for ") + (m_item ? m_item->title : QStringLiteral("unknown")));
    } catch (const std::exception& error) {
        if (self)
            logWarn(QStringLiteral("Failed to capture snapshot: ") + AgentText::describe(error));
    }
}

void PlayerView::clear()
{
    logInfo(QStringLiteral("Clearing LumaveilPlayerView"));
    if (m_content)
        disposeContent(m_content);
    // Outgoing videos go at once, without finishing their fades. Their timers still fire later,
    // but find the video null and nothing left to erase.
    for (const auto& outgoing : m_outgoing)
        disposeContent(outgoing);
    m_outgoing.clear();
    m_content.reset();
    m_item.reset();
    snapshotImage = std::nullopt;
}

void PlayerView::dispose()
{
    if (m_isDisposed)
        return;
    // Set before the cleanup, so a setter called back during it returns early. It is never reset:
    // a disposed view cannot be used again, whereas a cleared one can.
    m_isDisposed = true;
    onLoopCompleted = nullptr;
    clear();
    m_playbackState = PlaybackState::stopped;
    m_isPaused = false;
    actualPlaybackState = PlaybackState::stopped;
    actualIsPaused = false;
}

} // namespace lumaveil
