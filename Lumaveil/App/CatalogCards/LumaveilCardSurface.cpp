/*
 * Holds one card's picture and moves it through loading, loaded and dropped as the card's
 * identifier and visibility change. Both setters lead to startLoad(), which gives each load a new
 * generation number; runLoad() answers from memory when it can and otherwise awaits the source.
 * The getters derive what to draw by comparing the current identifier with the loaded and
 * completed ones, so stateChanged() must follow each change to these.
 */
#include "Lumaveil/App/CatalogCards/LumaveilCardSurface.h"

#include "LumaveilUI/Cards/PerformanceIsolation.h"

#include <QPointer>
#include <QUrl>

#include <cstdio>

namespace lumaveil {

namespace {
CardThumbnailSource& defaultSource()
{
    // Starts out empty; an empty load function means that no replacement source is set.
    static CardThumbnailSource source;
    return source;
}
} // namespace

CardThumbnailSource CardThumbnailSource::store()
{
    CardThumbnailSource source;
    source.cached = [](const QString& id) { return LumaveilThumbnailStore::shared().cachedImage(id); };
    source.load = [](QString id) { return LumaveilThumbnailStore::shared().image(id); };
    return source;
}

void LumaveilCardSurface::setDefaultSource(CardThumbnailSource source)
{
    defaultSource() = std::move(source);
}

LumaveilCardSurface::LumaveilCardSurface(QObject* parent)
    : QObject(parent)
    , m_source(defaultSource().load ? defaultSource() : CardThumbnailSource::store())
{
}

LumaveilCardSurface::~LumaveilCardSurface() = default;

void LumaveilCardSurface::setThumbnailId(const QString& id)
{
    if (id == m_thumbnailId)
        return;
    m_thumbnailId = id;
    Q_EMIT thumbnailIdChanged();
    Q_EMIT stateChanged(); // a held picture of the old identifier no longer applies
    // Off screen the identifier is only remembered; setOnScreen(true) loads it later.
    if (m_onScreen)
        startLoad();
}

void LumaveilCardSurface::setOnScreen(bool onScreen)
{
    if (onScreen == m_onScreen)
        return;
    m_onScreen = onScreen;
    Q_EMIT onScreenChanged();
    if (onScreen) {
        startLoad();
        return;
    }
    ++m_generation; // cancels the running load
    m_thumbnailImage.reset();
    m_loadedThumbnailId.reset();
    m_completedThumbnailId.reset();
    m_fadesIn = false;
    Q_EMIT stateChanged();
}

std::optional<CatalogThumbnail> LumaveilCardSurface::image() const
{
    // The held picture counts only for the identifier it was loaded for. Otherwise, or when the
    // load brought no picture, the memory lookup gets a chance.
    if (m_loadedThumbnailId == m_thumbnailId && m_thumbnailImage)
        return m_thumbnailImage;
    if (m_thumbnailId.isEmpty() || !m_source.cached)
        return std::nullopt;
    return m_source.cached(m_thumbnailId);
}

QString LumaveilCardSurface::imageUrl() const
{
    const auto picture = image();
    return picture ? QUrl::fromLocalFile(picture->path).toString() : QString();
}

void LumaveilCardSurface::traceViewChange(const QString& lumaveilId, const QString& input) const
{
    LumaveilPerformanceIsolation::traceViewChanges([&] { return QStringLiteral("LumaveilCardView lumaveilId=") + lumaveilId; },
        [&] {
            const QByteArray line = "LumaveilCardView: " + input.toUtf8() + " changed.\n";
            std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
            std::fflush(stdout);
        });
}

bool LumaveilCardSurface::isLoading() const
{
    // Completion is tracked apart from the picture, so a load that finds nothing still ends the
    // loading state. With "a" completed and "b" current this is true.
    return !m_thumbnailId.isEmpty() && m_completedThumbnailId != m_thumbnailId;
}

void LumaveilCardSurface::startLoad()
{
    tovrani::spawn(runLoad(++m_generation, m_thumbnailId), QStringLiteral("Card thumbnail load"));
}

tovrani::Task<> LumaveilCardSurface::runLoad(std::uint64_t generation, QString thumbnailId)
{
    QPointer<LumaveilCardSurface> self(this);
    if (thumbnailId.isEmpty()) {
        m_loadedThumbnailId.reset();
        m_thumbnailImage.reset();
        m_completedThumbnailId = QString();
        Q_EMIT stateChanged();
        co_return;
    }
    if (m_loadedThumbnailId == thumbnailId && m_thumbnailImage)
        co_return;
    if (m_source.cached) {
        if (auto cached = m_source.cached(thumbnailId)) {
            m_loadedThumbnailId = thumbnailId;
            m_thumbnailImage = std::move(cached);
            m_completedThumbnailId = thumbnailId;
            m_fadesIn = false;
            Q_EMIT stateChanged();
            co_return;
        }
    }
    m_loadedThumbnailId.reset();
    m_thumbnailImage.reset();
    m_completedThumbnailId.reset();
    Q_EMIT stateChanged();
    // Copied to a local because the surface may be destroyed, or its source replaced, while the
    // load is suspended.
    auto load = m_source.load;
    std::optional<CatalogThumbnail> result;
    if (load)
        result = co_await load(thumbnailId);
    // The pointer is tested first, as m_generation belongs to the surface. If "a" started as
    // generation 1 and "b" as 2, the late result for "a" fails 1 == 2 and is dropped.
    if (!self || generation != m_generation)
        co_return;
    m_completedThumbnailId = thumbnailId;
    m_loadedThumbnailId = thumbnailId;
    m_thumbnailImage = std::move(result);
    m_fadesIn = true;
    Q_EMIT stateChanged();
}

} // namespace lumaveil
