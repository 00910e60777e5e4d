/*
 * Plays a local video file through a player backend whose frames are offered as a texture source.
 * Completion of the item or a later URL change runs open(), which closes the previous backend,
 * creates a new one and starts an asynchronous load. Playback waits for that load; until then
 * setPlaying() only records the wish. A generation counter, raised by both open() and close(),
 * tells a finishing load whether it still belongs to the current video.
 */
#include "TovraniProduct/Onboarding/OnboardingVideoView.h"

#include "Platform/Media/MpvPlayerBackend.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Error.h"

#include <QPointer>

namespace tovrani {

namespace {
// One factory shared by all views, created on first use. It is consulted in open(), so replacing
// it leaves running backends alone.
OnboardingVideoView::BackendFactory& backendFactory()
{
    static OnboardingVideoView::BackendFactory factory;
    return factory;
}

std::unique_ptr<platform::PlayerBackend> makeBackend()
{
    if (backendFactory())
        return backendFactory()();
    platform::MpvPlayerBackend::Configuration configuration;
    configuration.host = platform::MpvPlayerBackend::Host::RenderItem;
    configuration.isSilent = true;
    return std::make_unique<platform::MpvPlayerBackend>(configuration);
}
} // namespace

OnboardingVideoView::OnboardingVideoView(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
    m_holder = new QQuickItem(this);
    m_holder->setClip(true);
    m_holder->setSize({0, 0});
}

OnboardingVideoView::~OnboardingVideoView()
{
    close();
}

void OnboardingVideoView::setBackendFactory(BackendFactory factory)
{
    backendFactory() = std::move(factory);
}

void OnboardingVideoView::setUrl(const QUrl& url)
{
    if (url == m_url)
        return;
    m_url = url;
    Q_EMIT urlChanged();
    // Before completion the URL is only stored; componentComplete() then opens it once.
    if (isComponentComplete())
        open();
}

void OnboardingVideoView::setPlaying(bool playing)
{
    if (playing == m_isPlaying)
        return;
    m_isPlaying = playing;
    Q_EMIT playingChanged();
    applyPlayback();
}

void OnboardingVideoView::componentComplete()
{
    QQuickItem::componentComplete();
    open();
}

void OnboardingVideoView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (QQuickItem* item = m_backend ? m_backend->videoItem() : nullptr)
        item->setSize(size());
}

void OnboardingVideoView::open()
{
    close();
    // An empty or remote URL ends here, with the old video already closed and no backend.
    if (!m_url.isLocalFile())
        return;
    m_backend = makeBackend();
    m_backend->setLooping(true);
    if (QQuickItem* item = m_backend->videoItem()) {
        item->setParentItem(m_holder);
        // Takes the view's size, not that of the zero-sized holder, so the frames are rendered at
        // full size.
        item->setSize(size());
    }
    Q_EMIT textureSourceChanged();
    // The first open() loads as generation 2, since close() has already counted 1. A second open()
    // makes it 4, so a late finish of load 2 is ignored.
    const int generation = ++m_generation;
    QPointer<OnboardingVideoView> self(this);
    // Everything is passed as parameters, which the coroutine frame copies; captures would die
    // with the temporary lambda while the load is suspended.
    spawn(
        [](QPointer<OnboardingVideoView> self, QPointer<platform::PlayerBackend> backend, QString path, int generation) -> Task<> {
            try {
                co_await backend->load(path);
            } catch (const std::exception& error) {
                const auto* known = dynamic_cast<const Error*>(&error);
                logWarn(QStringLiteral("Onboarding video %1 did not load: %2")
                            .arg(path, known ? known->localizedDescription() : QString::fromUtf8(error.what())));
                co_return;
            }
            // The view may have been destroyed or given another URL during the load, so this comes
            // before any use of either object.
            if (!self || !backend || self->m_generation != generation)
                co_return;
            backend->setVideoOnly(true);
            self->m_isLoaded = true;
            self->applyPlayback();
        }(self, QPointer<platform::PlayerBackend>(m_backend.get()), m_url.toLocalFile(), generation),
        QStringLiteral("Onboarding video load"));
}

void OnboardingVideoView::close()
{
    ++m_generation;
    m_isLoaded = false;
    if (!m_backend)
        return;
    // Release hands the backend to deleteLater(), and m_backend is null by the time
    // textureSourceChanged is emitted, so readers get a null source.
    m_backend->pause();
    m_backend->shutdown();
    // The engine may still be answering a load; it goes once the loop has returned to it.
    m_backend.release()->deleteLater();
    Q_EMIT textureSourceChanged();
}

void OnboardingVideoView::applyPlayback()
{
    if (!m_backend || !m_isLoaded)
        return;
    if (m_isPlaying)
        m_backend->play();
    else
        m_backend->pause();
}

} // namespace tovrani
