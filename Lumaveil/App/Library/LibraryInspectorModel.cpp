/*
 * Loads and publishes the details of the selected library entry, and passes the play, download,
 * favourite and author actions on to callbacks in m_services. setItem drives the loading: a
 * changed id cancels the running task, clears the loaded fields and spawns a coroutine that loads
 * thumbnail, preview, playable original and author one after another. The coroutines are static,
 * hold the model through a QPointer, and check it and their token after a suspension before
 * writing to the model. Constructor subscriptions feed the display arrangement and favourites
 * independently of that task. Getters compute from the fields when asked, so a field change must
 * be followed by its signal.
 */
#include "Lumaveil/App/Library/LibraryInspectorModel.h"

#include "Lumaveil/App/NowPlaying/DisplayMenu.h"
#include "Lumaveil/App/Library/LibraryFormatter.h"
#include "Lumaveil/Playback/PlaybackSpeedPreferences.h"
#include "Lumaveil/Playback/PreparedWallpaperPreview.h"
#include "Lumaveil/Playback/WallpaperSpeedControl.h"
#include "Lumaveil/Store/Library.h"
#include "Lumaveil/Store/StoreEntities.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Error.h"
#include "TovraniFoundation/Formatters.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLocale>

#include <algorithm>

namespace lumaveil {

namespace {

QString describe(std::exception_ptr error)
{
    // An exception_ptr cannot be inspected directly, so it is rethrown to select a handler by
    // type. The pointer must not be null: rethrowing a null one is undefined behaviour.
    try {
        std::rethrow_exception(error);
    } catch (const tovrani::Error& known) {
        return known.localizedDescription();
    } catch (const std::exception& other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QVariantMap fact(const QString& label, const QString& value)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
}

// A library file path; none for an identifier that cannot name a file.
template <typename F>
std::optional<QString> libraryPath(F&& path)
{
    try {
        return path();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool isReadableFile(const QString& path)
{
    const QFileInfo info(path);
    // An empty path names no file and gives false, which callers rely on when libraryPath has
    // failed and they fall back to an empty string. A directory is refused too.
    return info.isFile() && info.isReadable();
}

} // namespace

LibraryInspectorModel::LibraryInspectorModel(LibraryServices services, QObject* parent) : QObject(parent), m_services(std::move(services))
{
    // The subscriptions capture a QPointer instead of `this`, so a callback that arrives after the
    // model is destroyed finds null and returns.
    QPointer<LibraryInspectorModel> self(this);
    if (m_services.arrangement) {
        m_services.arrangement()
            .sink([self](const PlayerArrangement& arrangement) {
                if (!self)
                    return;
                self->m_arrangement = arrangement;
                // action and displays both read m_arrangement, and this one signal refreshes both.
                Q_EMIT self->actionChanged();
            })
            .store(m_cancellables);
    }
    // The current list is read once here; later changes arrive through the subscription below.
    if (m_services.favorites)
        m_favorites = m_services.favorites();
    if (m_services.favoritesChanges) {
        m_services.favoritesChanges()
            .sink([self](const QStringList& favorites) {
                if (!self)
                    return;
                self->m_favorites = favorites;
                Q_EMIT self->favoriteChanged();
            })
            .store(m_cancellables);
    }
    // Another speed hides the last speed error until the preview fails again.
    if (m_services.speedPreferences) {
        m_services.speedPreferences->values()
            .publisher()
            .sink([self](const auto&) {
                if (self && self->m_speedError) {
                    self->m_speedError.reset();
                    Q_EMIT self->speedErrorChanged();
                }
            })
            .store(m_cancellables);
    }
}

LibraryInspectorModel::~LibraryInspectorModel()
{
    // Destruction does not wait for the coroutine. It tells the task to stop, and the task sees
    // the cancelled token or the null QPointer after its next suspension.
    if (m_task)
        m_task->cancel();
}

void LibraryInspectorModel::setItem(std::optional<LibraryItem> item)
{
    // Two empty items count as the same, so clearing an already empty inspector starts nothing.
    // The comparison has to run before m_item is overwritten by the move below.
    const bool sameId = item.has_value() == m_item.has_value() && (!item || item->id() == m_item->id());
    m_item = std::move(item);
    Q_EMIT itemChanged();
    Q_EMIT actionChanged();
    Q_EMIT favoriteChanged();
    Q_EMIT authorChanged();
    if (sameId)
        return;
    // The old token is cancelled before the fields are cleared. A load still suspended for the
    // previous item then stops at its next check and cannot write its result over the new item's
    // state.
    if (m_task) {
        m_task->cancel();
        m_task.reset();
    }
    clearState();
    if (m_item)
        startTask();
}

void LibraryInspectorModel::clearState()
{
    m_thumbnailUrl.reset();
    m_previewSource.reset();
    // Goes through the setter instead of a plain reset, because the speed control belongs to the
    // old preview and must be deleted with it.
    setPreparedPreview(nullptr);
    m_speedError.reset();
    m_authorUserId.reset();
    m_authorProfile.reset();
    Q_EMIT thumbnailChanged();
    Q_EMIT previewChanged();
    Q_EMIT speedErrorChanged();
    Q_EMIT authorChanged();
}

void LibraryInspectorModel::setPreparedPreview(std::shared_ptr<PreparedWallpaperPreview> preview)
{
    // The same pointer keeps the existing speed control. This also covers null replacing null, so
    // clearing a model that has no prepared preview sends no preparedPreviewChanged.
    if (preview == m_preparedPreview)
        return;
    m_preparedPreview = std::move(preview);
    // The control is bound to one item id, so it is rebuilt for each new preview. Deleting it also
    // drops the connection made below, and the pointer is nulled because speedControl() hands it
    // out.
    delete m_speedControl;
    m_speedControl = nullptr;
    if (m_preparedPreview && m_services.speedPreferences && m_item) {
        // Uses the id in m_item, so m_item must already be the item the preview was made for.
        // setItem ensures this by replacing m_item first, and loadAudition by checking its token
        // before it calls here. The model is the control's parent and deletes it if no later
        // preview does.
        m_speedControl = new WallpaperSpeedControl(m_item->id(), *m_services.speedPreferences, this);
        connect(m_speedControl, &WallpaperSpeedControl::isFocusedChanged, this, [this] { setSpeedFocused(m_speedControl->isFocused()); });
    }
    Q_EMIT preparedPreviewChanged();
}

void LibraryInspectorModel::setSpeedFocused(bool focused)
{
    // Focus is mirrored both ways between the model and the control. Storing the new value before
    // calling setFocused ends the loop: when the control's signal calls back in here with the same
    // value, this test returns.
    if (focused == m_speedFocused)
        return;
    m_speedFocused = focused;
    if (m_speedControl && m_speedControl->isFocused() != focused)
        m_speedControl->setFocused(focused);
    Q_EMIT speedFocusedChanged();
}

void LibraryInspectorModel::startTask()
{
    tovrani::CancellationToken token;
    // m_task keeps one copy of the token for setItem and the destructor to cancel, and the
    // coroutine polls the other. A set m_task is also what isLoading() reports. m_item must hold a
    // value when this is called.
    m_task = token;
    tovrani::spawn(runTask(QPointer<LibraryInspectorModel>(this), *m_item, token), QStringLiteral("Library inspector"));
}

// Item and token are taken by value, so they live in the coroutine frame and stay valid if the
// model changes item or is destroyed while a load is suspended.
tovrani::Task<> LibraryInspectorModel::runTask(QPointer<LibraryInspectorModel> self, LibraryItem item, tovrani::CancellationToken token)
{
    tovrani::logInfo(QStringLiteral("[LibraryInspector] taskStart ") + item.logDescription());
    co_await loadThumbnail(self, item, token);
    if (!self || token.isCancelled())
        co_return;
    co_await loadPreview(self, item, token);
    // A cancelled task leaves without touching m_task. By then setItem may have stored the token
    // of a newer task there, and resetting it would leave that task impossible to cancel.
    if (!self || token.isCancelled())
        co_return;
    // The default item has no author lookup; showsAuthor() excludes the same id.
    if (item.id() != Library::defaultLumaveilIdentifier) {
        co_await loadAuthor(self, item, token);
        if (!self || token.isCancelled())
            co_return;
    }
    const QString thumbnail = self->m_thumbnailUrl ? QFileInfo(self->m_thumbnailUrl->toLocalFile()).fileName() : QStringLiteral("nil");
    tovrani::logInfo(QStringLiteral("[LibraryInspector] taskComplete id=%1 thumbnail=%2 preview=%3 author=%4")
                         .arg(item.id(), thumbnail, self->m_previewSource ? self->m_previewSource->logDescription() : QStringLiteral("nil"),
                             self->m_authorUserId.value_or(QStringLiteral("nil"))));
    // Reset before the signal, so that a listener of taskCompleted already sees isLoading() as
    // false.
    self->m_task.reset();
    Q_EMIT self->taskCompleted();
}

tovrani::Task<> LibraryInspectorModel::loadThumbnail(QPointer<LibraryInspectorModel> self, LibraryItem item, tovrani::CancellationToken token)
{
    // The services are copied because the model can be destroyed while a fetch is suspended, and
    // the callbacks are still needed in this frame.
    const LibraryServices services = self->m_services;
    std::optional<QString> file;
    if (item.isRemote()) {
        const auto reference = item.record()->thumbnail();
        if (!reference)
            co_return;
        const QString thumbnailId = reference->recordID.recordName;
        // The cache is asked first, and a fetch is started only when it has no file. Without
        // either callback, file stays empty and no thumbnail is shown.
        file = services.cachedThumbnail ? services.cachedThumbnail(thumbnailId) : std::nullopt;
        if (!file && services.fetchThumbnail)
            file = co_await services.fetchThumbnail(thumbnailId);
    } else if (services.library) {
        // The path is only computed here; whether an image exists there is settled by the
        // canRead() test below.
        file = libraryPath([&] { return services.library->thumbnailURL(item.id()); });
    }
    if (!self || token.isCancelled())
        co_return;
    // A file that is not an image shows no thumbnail.
    const bool isImage = file && QImageReader(*file).canRead();
    self->m_thumbnailUrl = isImage ? std::optional<QUrl>(QUrl::fromLocalFile(*file)) : std::nullopt;
    Q_EMIT self->thumbnailChanged();
}

tovrani::Task<> LibraryInspectorModel::loadPreview(QPointer<LibraryInspectorModel> self, LibraryItem item, tovrani::CancellationToken token)
{
    const LibraryServices services = self->m_services;
    std::optional<Lumaveil> auditionRow;
    if (item.isRemote()) {
        // The large preview is preferred, with the ordinary one as the fallback. When the record
        // has neither, the source is none and previewKind() returns "none".
        const auto reference = item.record()->largePreview() ? item.record()->largePreview() : item.record()->preview();
        self->m_previewSource = reference ? std::optional<PreviewSource>(PreviewSource::cloud(reference->recordID)) : std::nullopt;
        Q_EMIT self->previewChanged();
        tovrani::logInfo(QStringLiteral("[LibraryInspector] previewRemote id=%1 previewRecord=%2")
                             .arg(item.id(), reference ? reference->recordID.recordName : QStringLiteral("nil")));
        if (!services.library)
            co_return;
        try {
            // A catalog item can also have a row in the library under the same id. If so, its
            // original video can be prepared below; if there is no row or the lookup throws, the
            // cloud preview published above remains the only one.
            auditionRow = services.library->lumaveil(item.id());
        } catch (...) {
            co_return;
        }
        if (!auditionRow)
            co_return;
    } else {
        if (!services.library)
            co_return;
        // A failed path lookup becomes an empty string, which fails the readable test and so ends
        // as no preview source.
        const QString path = libraryPath([&] { return services.library->largePreviewURL(item.id()); }).value_or(QString());
        const QFileInfo info(path);
        const bool readable = isReadableFile(path);
        const qint64 bytes = info.exists() ? info.size() : 0;
        // A zero-byte file is treated like a missing one: readable=true with bytes=0 still gives
        // no source.
        self->m_previewSource = readable && bytes > 0 ? std::optional<PreviewSource>(PreviewSource::local(QUrl::fromLocalFile(path))) : std::nullopt;
        Q_EMIT self->previewChanged();
        tovrani::logInfo(QStringLiteral("[LibraryInspector] previewLocal id=%1 largePreview=%2 readable=%3 bytes=%4")
                             .arg(item.id(), info.fileName(), readable ? QStringLiteral("true") : QStringLiteral("false"))
                             .arg(bytes));
        auditionRow = *item.lumaveil();
    }
    const QString itemId = item.id();
    // auditionRow holds a value here, since the remote branch returns without one and the local
    // branch assigns it. itemId is passed along for the log line only.
    co_await loadAudition(self, *auditionRow, itemId, token);
}

tovrani::Task<> LibraryInspectorModel::loadAudition(
    QPointer<LibraryInspectorModel> self, Lumaveil row, QString itemId, tovrani::CancellationToken token)
{
    const LibraryServices services = self->m_services;
    if (!services.library || !services.preparePreview)
        co_return;
    const QString video = libraryPath([&] { return services.library->assetURL(row.id()); }).value_or(QString());
    if (video.isEmpty() || !isReadableFile(video))
        co_return;
    std::shared_ptr<PreparedWallpaperPreview> prepared;
    // The failure is kept and handled after the try block, so that the cancellation check comes
    // first and an outdated task does not log an error for an item no longer shown.
    std::exception_ptr failure;
    try {
        const QUrl videoURL = QUrl::fromLocalFile(video);
        prepared = co_await services.preparePreview(videoURL);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || token.isCancelled())
        co_return;
    if (failure) {
        tovrani::logInfo(QStringLiteral("[LibraryInspector] original audition unavailable id=%1: %2").arg(itemId, describe(failure)));
        co_return;
    }
    self->setPreparedPreview(std::move(prepared));
}

tovrani::Task<> LibraryInspectorModel::loadAuthor(QPointer<LibraryInspectorModel> self, LibraryItem item, tovrani::CancellationToken token)
{
    const LibraryServices services = self->m_services;
    std::optional<platform::Reference> author;
    if (item.isRemote()) {
        author = item.record()->author();
    } else {
        // A stored row carries no author, so its catalog record is fetched to find one. Rows
        // without a record id stop here and show no author.
        const auto recordID = item.recordID();
        if (!recordID || !services.fetchRecord)
            co_return;
        platform::RecordPtr record;
        try {
            const platform::RecordID id(*recordID);
            record = co_await services.fetchRecord(id);
        } catch (...) {
            co_return;
        }
        if (!self || token.isCancelled() || !record)
            co_return;
        author = LumaveilRecord(record).author();
    }
    if (!author || !self || token.isCancelled())
        co_return;
    // The author is published in two steps. The user id alone makes showsAuthor() true, with
    // authorName() falling back to its general label until the profile arrives. If the profile
    // fetch throws, the id remains and the author can still be opened.
    self->m_authorUserId = author->recordID.recordName;
    Q_EMIT self->authorChanged();
    if (!services.fetchProfile)
        co_return;
    std::optional<UserProfileRecord> profile;
    try {
        profile = co_await services.fetchProfile(*author);
    } catch (...) {
        co_return;
    }
    if (!self || token.isCancelled())
        co_return;
    self->m_authorProfile = std::move(profile);
    Q_EMIT self->authorChanged();
}

QString LibraryInspectorModel::title() const
{
    const QString text = m_item ? m_item->title() : QString();
    return text.isEmpty() ? QStringLiteral("Untitled") : text;
}

QString LibraryInspectorModel::details() const
{
    return m_item ? m_item->details().value_or(QString()) : QString();
}

QString LibraryInspectorModel::resolutionText(std::int64_t width, std::int64_t height)
{
    // For example, 3840 and 2160 give "3840 × 2160".
    return QStringLiteral("%1 × %2").arg(width).arg(height);
}

QVariantList LibraryInspectorModel::facts() const
{
    QVariantList list;
    if (!m_item)
        return list;
    // A number no video can have (a damaged record) shows as unknown rather than as a figure.
    const QString unknown = QStringLiteral("Unknown");
    // Zero or negative means not known, and the row is left out; a positive but implausible number
    // gives "Unknown". So 1920 by 0 adds no Resolution row at all.
    if (m_item->width() > 0 && m_item->height() > 0)
        list.append(fact(QStringLiteral("Resolution"), PlausibleNumbers::isPixels(m_item->width()) && PlausibleNumbers::isPixels(m_item->height())
                                                           ? resolutionText(m_item->width(), m_item->height())
                                                           : unknown));
    if (m_item->fileSize() > 0)
        list.append(fact(QStringLiteral("File Size"),
            PlausibleNumbers::isFileBytes(m_item->fileSize()) ? tovrani::ByteCountFormatter::fileBytes().string(m_item->fileSize()) : unknown));
    if (m_item->duration() > 0)
        list.append(fact(QStringLiteral("Duration"),
            PlausibleNumbers::isSeconds(m_item->duration()) ? LibraryFormatter::runningTime(m_item->duration()) : unknown));
    // The time is converted to local before its date is taken, so the day matches the user's
    // calendar: 23:30 UTC counts as the next day in a UTC+2 zone.
    if (const auto added = m_item->insertedAt(); m_item->isLocal() && added && added->isValid())
        list.append(fact(QStringLiteral("Added"), QLocale().toString(added->toLocalTime().date(), QStringLiteral("MMM d, yyyy"))));
    return list;
}

QStringList LibraryInspectorModel::tags() const
{
    return m_item ? m_item->tags() : QStringList();
}

QString LibraryInspectorModel::action() const
{
    if (!m_item)
        return {};
    // A catalog item plays once its video is in the library (the download button's Play state).
    if (m_item->isRemote())
        return QStringLiteral("download");
    // A stored row can exist without a usable video file. If it also has a catalog record, the
    // video can be downloaded again; a row without a record id goes straight to the play states.
    if (m_item->recordID() && m_services.library) {
        Lumaveil row = *m_item->lumaveil();
        if (m_services.library->assetAvailability(row) != LibraryAssetAvailability::available)
            return QStringLiteral("download");
    }
    const auto* items = m_arrangement.individualItems();
    // The menu needs a choice to offer: one individual display, or an arrangement without
    // individual items, gives "play", and two or more give "playMenu".
    return items && items->size() > 1 ? QStringLiteral("playMenu") : QStringLiteral("play");
}

QVariantList LibraryInspectorModel::displays() const
{
    return displayMenuEntries(displayMenuItems(m_arrangement).value_or(QList<PlayerItem>()));
}

bool LibraryInspectorModel::isFavorite() const
{
    return m_item && m_favorites.contains(m_item->id());
}

void LibraryInspectorModel::play(const QString& displayId)
{
    if (!m_item || !m_item->isLocal() || !m_services.play)
        return;
    // An empty id means no particular display, and the play callback receives nullopt.
    const std::optional<QUuid> display = displayId.isEmpty() ? std::nullopt : std::optional<QUuid>(QUuid(displayId));
    try {
        m_services.play(*m_item->lumaveil(), display);
    } catch (...) {
        // Playback errors end here instead of reaching the caller; they are shown only if a
        // presenter was supplied.
        if (m_services.presentPlaybackError)
            m_services.presentPlaybackError(std::current_exception());
    }
}

void LibraryInspectorModel::download()
{
    // A row without a record id falls back to its own id. For a catalog item both are the record
    // name.
    if (m_item && m_services.startDownload)
        m_services.startDownload(m_item->recordID().value_or(m_item->id()));
}

void LibraryInspectorModel::toggleFavorite()
{
    if (!m_item || !m_services.setFavorite)
        return;
    const QString id = m_item->id();
    // The wanted state is fixed before the task starts. m_favorites is not edited here:
    // isFavorite() changes when favoritesChanges reports the new list, so a failed call leaves the
    // shown state as it was.
    const bool present = !isFavorite();
    // The lambda captures nothing and takes its data as parameters, because parameters are copied
    // into the coroutine frame while captures would be destroyed with the temporary lambda at the
    // first suspension.
    tovrani::spawn(
        [](auto setFavorite, QString id, bool present) -> tovrani::Task<> {
            try {
                co_await setFavorite(id, present);
            } catch (...) {
                tovrani::logWarn(QStringLiteral("[LibraryInspector] setFavorite id=%1 failed: %2").arg(id, describe(std::current_exception())));
            }
        }(m_services.setFavorite, id, present),
        QStringLiteral("Inspector favourite"));
}

bool LibraryInspectorModel::showsAuthor() const
{
    return m_item && m_item->id() != Library::defaultLumaveilIdentifier && m_authorUserId.has_value();
}

bool LibraryInspectorModel::authorIsSelf() const
{
    // With no author loaded or no known current user the answer is false, so the author is treated
    // as someone else.
    if (!m_authorUserId || !m_services.currentUserId)
        return false;
    const auto self = m_services.currentUserId();
    return self && *self == *m_authorUserId;
}

QString LibraryInspectorModel::authorName() const
{
    if (authorIsSelf())
        return QStringLiteral("You");
    // A display name is used only from a public profile. A private, unnamed or not yet loaded one
    // gives the general label below.
    if (m_authorProfile && m_authorProfile->isPublic()) {
        const QString name = m_authorProfile->displayName().value_or(QString());
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("Lumaveil User");
}

void LibraryInspectorModel::openAuthor()
{
    if (m_authorUserId && !authorIsSelf() && m_services.showUserProfile)
        m_services.showUserProfile(*m_authorUserId);
}

void LibraryInspectorModel::searchTag(const QString& tag)
{
    if (m_services.showSearch)
        m_services.showSearch(tag);
}

void LibraryInspectorModel::reportSpeedError(const QUrl& previewUrl, const QString& message)
{
    if (!m_preparedPreview || m_preparedPreview->url != previewUrl)
        return;
    // Stays until another speed is chosen or clearState runs for a new item.
    m_speedError = message;
    Q_EMIT speedErrorChanged();
}

QString LibraryInspectorModel::previewKind() const
{
    if (!m_previewSource)
        return QStringLiteral("none");
    return m_previewSource->kind == PreviewSource::Kind::localURL ? QStringLiteral("local") : QStringLiteral("cloud");
}

// Empty unless the source is local; previewRecordName() is its counterpart for cloud sources, so
// at most one of the two has a value.
QUrl LibraryInspectorModel::previewUrl() const
{
    return m_previewSource && m_previewSource->kind == PreviewSource::Kind::localURL ? m_previewSource->url : QUrl();
}

QString LibraryInspectorModel::previewRecordName() const
{
    return m_previewSource && m_previewSource->kind == PreviewSource::Kind::cloudKit ? m_previewSource->recordID.recordName : QString();
}

} // namespace lumaveil
