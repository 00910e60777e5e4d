/*
 * Holds the state of the sheet that creates or edits a playlist, and hands it to the playlist
 * manager on save. The playlist to edit is set first, then appear() fills the name and preview
 * from it; without one the sheet creates a new playlist. Artwork arrives from the file panel or a
 * drop, partly through tasks that outlast the call that started them, and meets in showImage.
 * Until save() runs, edits stay in this object.
 */
#include "Lumaveil/App/Playlists/PlaylistSheetModel.h"

#include "Lumaveil/App/Playlists/PlaylistArtworkImages.h"
#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "TovraniCore/Navigation/DialogService.h"
#include "TovraniFoundation/Concurrency/OffMain.h"

#include <QImageReader>
#include <QUrl>
#include <QQmlEngine>

namespace lumaveil {

PlaylistSheetModel::PlaylistSheetModel(QObject* parent) : PlaylistSheetModel(PlaylistPageServices::current(), parent) {}

PlaylistSheetModel::PlaylistSheetModel(PlaylistPageServices services, QObject* parent) : QObject(parent), m_services(std::move(services)) {}

PlaylistSheetModel::~PlaylistSheetModel()
{
    *m_alive = false;
}

QString PlaylistSheetModel::playlistId() const
{
    return m_editing ? PlaylistManager::fullForm(m_editing->id) : QString();
}

// An empty, unknown or unparsable id leaves no playlist to edit, which puts the sheet in its
// create mode.
void PlaylistSheetModel::setPlaylistId(const QString& id)
{
    std::optional<Playlist> found;
    if (m_services.playlists && !id.isEmpty()) {
        for (const Playlist& p : m_services.playlists->allPlaylists().value()) {
            if (p.id == QUuid(id))
                found = p;
        }
    }
    setEditing(found);
}

void PlaylistSheetModel::setEditing(std::optional<Playlist> playlist)
{
    m_editing = std::move(playlist);
    Q_EMIT changed();
}

QString PlaylistSheetModel::title() const
{
    return isEditing() ? QStringLiteral("Edit Playlist") : QStringLiteral("New Playlist");
}

QString PlaylistSheetModel::saveTitle() const
{
    return isEditing() ? QStringLiteral("Save") : QStringLiteral("Create Playlist");
}

void PlaylistSheetModel::setName(const QString& name)
{
    if (m_name == name)
        return;
    m_name = name;
    Q_EMIT changed();
}

// Strips spaces and tabs only; other white space such as a line break stays. For two spaces, "Mix"
// and a tab, start ends at 2 and end at 5, so mid(2, 3) gives "Mix". A name of blanks alone gives
// an empty string, which save() refuses.
QString PlaylistSheetModel::trimmedName() const
{
    qsizetype start = 0;
    qsizetype end = m_name.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(m_name[start]))
        ++start;
    while (end > start && blank(m_name[end - 1]))
        --end;
    return m_name.mid(start, end - start);
}

bool PlaylistSheetModel::hasImage() const
{
    return !m_image.isNull() || m_hasPreview;
}

void PlaylistSheetModel::appear()
{
    m_name = m_editing ? m_editing->name : QString();
    std::optional<QUrl> preview;
    // The playlist's own artwork comes first, then the first item's thumbnail. m_artworkEdited is
    // not set here, so saving an untouched sheet does not store a borrowed thumbnail as artwork.
    if (m_editing) {
        if (m_editing->artworkURL)
            preview = m_editing->artworkURL;
        else if (!m_editing->items.empty())
            preview = m_editing->items.front().thumbnailUrl;
    }
    // A preview refers to its address and is read when drawn; it is not artwork the user chose.
    m_hasPreview = preview.has_value();
    m_artworkSource = preview ? PlaylistArtwork::source(*preview) : QString();
    Q_EMIT changed();
}

// Replaces any preview and marks the artwork as edited, which is what makes save() act on it. A
// null image counts as an edit too.
void PlaylistSheetModel::showImage(const QImage& image)
{
    m_image = image;
    m_hasPreview = false;
    m_artworkSource = PlaylistArtwork::memorySource(image);
    m_artworkEdited = true;
    Q_EMIT changed();
}

void PlaylistSheetModel::setChosenImage(const QImage& image)
{
    showImage(image);
}

void PlaylistSheetModel::chooseArtwork()
{
    tovrani::OpenPanelRequest request;
    request.title = QStringLiteral("Choose");
    request.nameFilters = {QStringLiteral("Images (*.png *.jpg *.jpeg *.heic *.heif *.gif *.bmp *.webp *.tif *.tiff)")};
    request.allowsMultipleSelection = false;
    request.canChooseDirectories = false;
    request.startLocation = QStandardPaths::PicturesLocation;
    // Held weakly, so a waiting task does not keep the flag alive and can tell that the sheet is
    // gone.
    std::weak_ptr<bool> alive = m_alive;
    // Everything the coroutine needs is passed as a parameter, because parameters are kept in its
    // frame while captures would die with this temporary lambda at the first suspension.
    tovrani::spawn(
        [](PlaylistSheetModel* self, std::weak_ptr<bool> alive, tovrani::OpenPanelRequest request) -> tovrani::Task<> {
            const QList<QUrl> urls = co_await tovrani::DialogService::shared().runOpenPanel(std::move(request));
            if (alive.expired() || urls.isEmpty())
                co_return;
            const QString path = urls.front().toLocalFile();
            auto read = [path] { return PlaylistArtwork::read(path, PlaylistArtwork::chosenPixelSize); };
            const QImage image = co_await tovrani::offMain(std::move(read));
            // Checked again after each wait, before self is touched, since the sheet can be closed
            // while the panel is open or the file is being read.
            if (alive.expired())
                co_return;
            // An unreadable file leaves the placeholder; a later save then omits or removes the artwork.
            self->showImage(image);
            Q_EMIT self->imageLoaded();
        }(this, alive, std::move(request)),
        QStringLiteral("Playlist artwork panel"));
}

// A null image together with the edited flag means removal: save() then clears the stored artwork,
// or creates the new playlist without any.
void PlaylistSheetModel::removeArtwork()
{
    m_image = QImage();
    m_hasPreview = false;
    m_artworkSource.clear();
    m_artworkEdited = true;
    Q_EMIT changed();
}

bool PlaylistSheetModel::handleDrop(const QVariantList& urls, const QByteArray& imageData)
{
    // Image bytes take precedence over addresses. Bytes that cannot be decoded still count as a
    // handled drop, and the addresses are not tried.
    if (!imageData.isEmpty()) {
        const QImage image = QImage::fromData(imageData);
        if (!image.isNull()) {
            showImage(image);
            Q_EMIT imageLoaded();
        }
        return true;
    }
    // Only the first local file is read. The drop is reported as handled before the read ends, so
    // true does not promise an image.
    for (const QVariant& value : urls) {
        const QUrl url = value.toUrl();
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        std::weak_ptr<bool> alive = m_alive;
        tovrani::spawn(
            [](PlaylistSheetModel* self, std::weak_ptr<bool> alive, QString path) -> tovrani::Task<> {
                auto read = [path] { return PlaylistArtwork::read(path, PlaylistArtwork::chosenPixelSize); };
                const QImage image = co_await tovrani::offMain(std::move(read));
                // Only an image changes the sheet.
                if (alive.expired() || image.isNull())
                    co_return;
                self->showImage(image);
                Q_EMIT self->imageLoaded();
            }(this, alive, path),
            QStringLiteral("Playlist artwork drop"));
        return true;
    }
    return false;
}

bool PlaylistSheetModel::save()
{
    const QString name = trimmedName();
    if (name.isEmpty() || !m_services.playlists)
        return false;
    // The name is written on each save, the artwork only after an edit, so renaming a playlist
    // leaves its picture alone.
    if (m_editing) {
        m_services.playlists->rename(*m_editing, name);
        if (m_artworkEdited) {
            if (!m_image.isNull())
                m_services.playlists->setArtwork(m_image, *m_editing);
            else
                m_services.playlists->clearArtwork(*m_editing);
        }
    } else {
        m_services.playlists->create(name, m_artworkEdited && !m_image.isNull() ? std::optional<QImage>(m_image) : std::nullopt);
    }
    // Reached only once the manager has been called; a blank name or a missing manager returns
    // false above and keeps the sheet open.
    Q_EMIT dismissRequested();
    return true;
}

void PlaylistSheetModel::cancel()
{
    Q_EMIT dismissRequested();
}

// QML calls this before it assigns properties, so the provider is requested before a binding can
// ask for artwork.
void PlaylistSheetModel::classBegin()
{
    PlaylistArtwork::ensureProvider(qmlEngine(this));
}

void PlaylistSheetModel::componentComplete()
{
    PlaylistArtwork::ensureProvider(qmlEngine(this));
}

} // namespace lumaveil
