/*
 * Plays preview clips inside Qt Quick items, with engines from one replaceable factory for local
 * clips. A local clip lives in an owned VideoView, while a catalog record is fetched by a
 * coroutine that hands over its player only if the item still exists and its token is not
 * cancelled. Visibility changes pause and resume what is loaded, but in the quick look player a
 * pause by the user outranks them. Teardown takes the video item out of the scene before its
 * player is disposed of. The speed preview is rebuilt whole when its inspector or the prepared
 * preview changes.
 */
#include "Lumaveil/App/Library/LibraryPreviewPlayers.h"

#include "Lumaveil/App/Library/LibraryInspectorModel.h"
#include "Lumaveil/Playback/PlaybackSpeedPreferences.h"
#include "Lumaveil/Playback/PreparedWallpaperPreview.h"
#include "Lumaveil/Playback/PreviewWindowVisibility.h"
#include "Lumaveil/Playback/VideoView.h"
#include "Lumaveil/Playback/WallpaperSpeedPreview.h"
#include "Platform/Media/MpvPlayerBackend.h"
#include "TovraniFoundation/Error.h"

#include <cstdio>

namespace lumaveil {

namespace {

LibraryPlayerBackends::Factory& installedFactory()
{
    // Created empty on first use and shared by the whole process; an empty function means the
    // default engine.
    static LibraryPlayerBackends::Factory factory;
    return factory;
}

QString describe(const std::exception& error)
{
    const auto* known = dynamic_cast<const tovrani::Error*>(&error);
    return known ? known->localizedDescription() : QString::fromUtf8(error.what());
}

} // namespace

std::unique_ptr<platform::PlayerBackend> LibraryPlayerBackends::make()
{
    // The first pair of parentheses fetches the factory, the second calls it to build an engine.
    if (installedFactory())
        return installedFactory()();
    platform::MpvPlayerBackend::Configuration configuration;
    configuration.host = platform::MpvPlayerBackend::Host::RenderItem;
    configuration.isSilent = true;
    configuration.limitsVideoSize = true;
    return std::make_unique<platform::MpvPlayerBackend>(configuration);
}

void LibraryPlayerBackends::setFactory(Factory factory)
{
    // Affects only engines made from now on; passing an empty factory brings the default back.
    installedFactory() = std::move(factory);
}

// The result may be empty, so a caller must test it before calling, as make() does.
const LibraryPlayerBackends::Factory& LibraryPlayerBackends::factory()
{
    return installedFactory();
}

// ---- LocalPreviewPlayer

LocalPreviewPlayer::LocalPreviewPlayer(QQuickItem* parent) : PreviewSurfaceItem(parent) {}

LocalPreviewPlayer::~LocalPreviewPlayer()
{
    teardown();
}

QQuickItem* LocalPreviewPlayer::videoItem() const
{
    return m_video ? m_video->videoItem() : nullptr;
}

void LocalPreviewPlayer::setUrl(const QUrl& url)
{
    if (m_currentURL && *m_currentURL == url)
        return;
    // An empty URL is not stored: teardown leaves m_currentURL unset, and url() then reports an
    // empty URL.
    if (url.isEmpty()) {
        teardown();
    } else {
        load(url);
    }
    Q_EMIT urlChanged();
}

// Called directly, this restarts the clip even for the same URL and sends no urlChanged; setUrl
// adds both the comparison and the signal.
void LocalPreviewPlayer::load(const QUrl& url)
{
    teardown();
    m_video = std::make_unique<VideoView>(url, 1.0, LibraryPlayerBackends::make());
    m_video->isPrimaryPlayer = false;
    // Fitting happens below and again on each playerInstalled, so a video item that appears after
    // this call is fitted too.
    connect(m_video.get(), &VideoView::playerInstalled, this, &LocalPreviewPlayer::fitVideoItem);
    m_currentURL = url;
    fitVideoItem();
    // Plays at once when shown; a hidden player waits for its window.
    if (visibility().isVisible())
        m_video->play();
}

void LocalPreviewPlayer::teardown()
{
    if (m_video) {
        if (QQuickItem* item = m_video->videoItem())
            item->setParentItem(nullptr);
        m_video->dispose();
        m_video.reset();
    }
    m_currentURL.reset();
}

void LocalPreviewPlayer::visibilityDidChange(bool isVisible)
{
    if (!m_video)
        return;
    if (isVisible)
        m_video->play();
    else
        m_video->pause();
}

// ---- QuickLookPlayer

QuickLookPlayer::QuickLookPlayer(QQuickItem* parent) : PreviewSurfaceItem(parent) {}

QuickLookPlayer::~QuickLookPlayer()
{
    teardown();
}

void QuickLookPlayer::setUrl(const QUrl& url)
{
    // Once loading has begun the source is fixed, and later values are ignored without a signal.
    if (m_loaded || url == m_url)
        return;
    m_url = url;
    Q_EMIT sourceChanged();
}

void QuickLookPlayer::setRecordName(const QString& name)
{
    if (m_loaded || name == m_recordName)
        return;
    m_recordName = name;
    Q_EMIT sourceChanged();
}

void QuickLookPlayer::componentComplete()
{
    QQuickItem::componentComplete();
    // By now QML has assigned the initial properties, so their order does not matter. If both
    // sources are set, load() takes the local URL.
    load();
}

QQuickItem* QuickLookPlayer::videoItem() const
{
    if (m_video)
        return m_video->videoItem();
    return m_cloudPlayer ? m_cloudPlayer->videoItem() : nullptr;
}

bool QuickLookPlayer::isPlaying() const
{
    if (m_video)
        return m_video->wantsPlayback();
    return m_cloudPlayer && m_cloudPlayer->isPlaying();
}

void QuickLookPlayer::load()
{
    // With neither source set, m_loaded stays false, so the setters still work and a later load()
    // can start.
    if (m_loaded)
        return;
    if (!m_url.isEmpty()) {
        m_loaded = true;
        m_video = std::make_unique<VideoView>(m_url, 1.0, LibraryPlayerBackends::make());
        connect(m_video.get(), &VideoView::playerInstalled, this, &QuickLookPlayer::fitVideoItem);
        fitVideoItem();
        m_video->play();
        Q_EMIT playingChanged();
    } else if (!m_recordName.isEmpty()) {
        m_loaded = true;
        tovrani::CancellationToken token;
        // Stored before the spawn, so if the coroutine finishes inside that call, its reset of
        // m_loadTask is not overwritten. Teardown cancels the fetch through this copy.
        m_loadTask = token;
        tovrani::spawn(loadCloud(QPointer<QuickLookPlayer>(this), PreviewRecordID{m_recordName}, token), QStringLiteral("Quick look preview"));
    }
}

// Static, with its arguments taken by value, because the item may be destroyed while the coroutine
// is suspended; the guarded pointer then reads as null.
tovrani::Task<> QuickLookPlayer::loadCloud(QPointer<QuickLookPlayer> self, PreviewRecordID recordID, tovrani::CancellationToken token)
{
    try {
        PreviewPlayer player = co_await PreviewManager::shared().previewPlayer(recordID, token);
        // A player that arrives too late has no owner here, so it is unregistered and shut down
        // instead of being dropped.
        if (!self || token.isCancelled()) {
            discard(player);
            co_return;
        }
        // Cleared before attaching, so listeners of playingChanged already see isLoading() as
        // false.
        self->m_loadTask.reset();
        self->attachCloud(std::move(player));
    } catch (const std::exception& error) {
        if (token.isCancelled())
            co_return;
        if (self)
            self->m_loadTask.reset();
        // Deliberately standard output, not the log.
        std::fprintf(stdout, "Failed to load preview: %s\n", describe(error).toUtf8().constData());
        std::fflush(stdout);
    }
}

void QuickLookPlayer::discard(const PreviewPlayer& player)
{
    if (!player)
        return;
    // The manager finds the looper by the player's address, so this must come while the player
    // still exists.
    PreviewManager::shared().removeLooper(player.get());
    player->pause();
    player->shutdown();
}

void QuickLookPlayer::attachCloud(PreviewPlayer player)
{
    // Must come first, because fitting asks videoItem(), which reads this member.
    m_cloudPlayer = std::move(player);
    fitVideoItem();
    m_cloudPlayer->seekToStart();
    if (!m_pausedByUser)
        m_cloudPlayer->play();
    Q_EMIT playingChanged();
}

void QuickLookPlayer::teardown()
{
    // Cancelling comes first, so a fetch that ends later discards its own player. m_loaded stays
    // true, so the item does not load again after teardown.
    if (m_loadTask) {
        m_loadTask->cancel();
        m_loadTask.reset();
    }
    if (m_video) {
        if (QQuickItem* item = m_video->videoItem())
            item->setParentItem(nullptr);
        m_video->dispose();
        m_video.reset();
    }
    if (m_cloudPlayer) {
        if (QQuickItem* item = m_cloudPlayer->videoItem())
            item->setParentItem(nullptr);
        discard(m_cloudPlayer);
        m_cloudPlayer.reset();
    }
}

void QuickLookPlayer::togglePlayback()
{
    // Read once before anything changes, since the flag and the action both depend on the old
    // state. If playing, the flag becomes true and the clip pauses; a second call clears it and
    // plays. With no player the flag stays false.
    const bool playing = isPlaying();
    m_pausedByUser = playing;
    if (m_video)
        playing ? m_video->pause() : m_video->play();
    else if (m_cloudPlayer)
        playing ? m_cloudPlayer->pause() : m_cloudPlayer->play();
    Q_EMIT playingChanged();
}

void QuickLookPlayer::visibilityDidChange(bool isVisible)
{
    // A clip the user paused stays paused when its window is hidden and shown again.
    if (m_pausedByUser)
        return;
    if (m_video)
        isVisible ? m_video->play() : m_video->pause();
    else if (m_cloudPlayer)
        isVisible ? m_cloudPlayer->play() : m_cloudPlayer->pause();
    Q_EMIT playingChanged();
}

// ---- LibraryCloudPreviewPlayer

void LibraryCloudPreviewPlayer::setRecordName(const QString& name)
{
    if (name == recordName())
        return;
    // An empty name becomes no record at all, which recordName() reports as an empty string again.
    setRecordID(name.isEmpty() ? std::nullopt : std::optional<PreviewRecordID>(PreviewRecordID{name}));
    Q_EMIT recordNameChanged();
}

// ---- LibrarySpeedPreviewItem

LibrarySpeedPreviewItem::LibrarySpeedPreviewItem(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
}

LibrarySpeedPreviewItem::~LibrarySpeedPreviewItem()
{
    dismantle();
}

void LibrarySpeedPreviewItem::setInspector(LibraryInspectorModel* inspector)
{
    if (inspector == m_inspector)
        return;
    // Without this, the previous inspector would keep triggering rebuilds here.
    disconnect(m_connection);
    m_inspector = inspector;
    if (m_inspector)
        m_connection = connect(m_inspector, &LibraryInspectorModel::preparedPreviewChanged, this, &LibrarySpeedPreviewItem::rebuild);
    rebuild();
    Q_EMIT inspectorChanged();
}

void LibrarySpeedPreviewItem::dismantle()
{
    if (m_preview)
        m_preview->dismantle();
    m_preview.reset();
    // The guarded pointer is null if the view has already been destroyed, which avoids a second
    // delete, and it clears itself after this one.
    if (m_view)
        delete m_view.data();
}

void LibrarySpeedPreviewItem::rebuild()
{
    dismantle();
    // Returning here leaves the item empty, as the old preview has just been dismantled.
    if (!m_inspector || !m_inspector->hasPreparedPreview() || !m_inspector->speedControl())
        return;
    const auto source = m_inspector->preparedPreview();
    // The error callback holds a guarded pointer and a copy of the URL, so it does nothing once
    // the inspector is gone and otherwise names the clip it was built for.
    QPointer<LibraryInspectorModel> inspector = m_inspector;
    const QUrl previewUrl = source->url;
    m_preview = std::make_unique<WallpaperSpeedPreview>(
        source, m_inspector->itemId(), m_inspector->speedPreferences(), [inspector, previewUrl](const QString& message) {
            if (inspector)
                inspector->reportSpeedError(previewUrl, message);
        });
    m_view = m_preview->make(LibraryPlayerBackends::factory());
    if (m_view) {
        m_view->setParentItem(this);
        // Sized by hand because geometryChange runs only when this item's own geometry changes
        // later.
        m_view->setSize(size());
    }
}

void LibrarySpeedPreviewItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_view)
        m_view->setSize(size());
}

} // namespace lumaveil
