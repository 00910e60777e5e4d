/*
 * Keeps the library's files and store rows in step while lumaveils are installed, played, cached,
 * published and deleted. An identifier names both the row and its files, and filePath turns it
 * into a path under Thumbnails, Assets or .cache. Installing puts the files in first, off the main
 * thread, then saves the row, and takes new files out again on failure; deleting removes the row
 * first. Playing checks the video file, builds a PlaylistItem and hands it to the player manager.
 * Publishing checks the row and its five files before the submission service gets them.
 */
#include "Lumaveil/Store/Library.h"

#include "Lumaveil/Store/FileInstall.h"
#include "Lumaveil/Store/RecordMapping.h"

#include "Lumaveil/Playback/PlayerManager.h"
#include "LumaveilKit/Profile/SubmissionService.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/FileURL.h"
#include "TovraniFoundation/SimpleError.h"
#include "TovraniFoundation/Concurrency/OffMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <SQLiteCpp/Exception.h>

#include <functional>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace lumaveil {

namespace {

// An identifier has 1 to 128 ASCII characters: one letter or digit, then up to 127 more that may
// also be ".", "_" or "-". "ab-1.x" passes; "", "..", "-x" and "a/b" do not. The pattern is built
// on first use and kept.
const QRegularExpression& identifierPattern()
{
    // Anchored to the whole text: "$" alone also accepts a trailing newline.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9._-]{0,127}")));
    return pattern;
}

// True for a folder as well, and false for a symbolic link whose target is gone.
bool fileExists(const QString& path)
{
    return QFileInfo::exists(path);
}

// Takes out the files a failed install put in.
void removeInstalledFiles(const std::vector<QString>& paths)
{
    for (const QString& path : paths) {
        QFile file(path);
        // A file that cannot be removed is logged and the loop goes on. Nothing is thrown for it,
        // so the `throw;` in the callers passes on the error that made the install fail.
        if (!file.remove())
            tovrani::logError(QStringLiteral("Failed to remove the file of a failed install ") + path + QStringLiteral(": ") + file.errorString());
    }
}

} // namespace

// ---- LibraryError

LibraryError::LibraryError(Case errorCase, QString description, bool downloadable)
    : tovrani::Error(std::move(description))
    , m_case(errorCase)
    , m_downloadable(downloadable)
{
}

LibraryError LibraryError::unavailableAsset(const QString& title, bool downloadable)
{
    return LibraryError(Case::unavailableAsset,
        QStringLiteral("The full wallpaper file for \"") + title + QStringLiteral("\" is missing or unreadable."), downloadable);
}

LibraryError LibraryError::cacheOperationFailed()
{
    return LibraryError(Case::cacheOperationFailed, QStringLiteral("Failed to perform cache operation"), false);
}

// Advice exists for unavailableAsset alone. play() sets the flag from assetAvailability, so a row
// with a recordID leads to the download text and one without to the backup text.
std::optional<QString> LibraryError::recoverySuggestion() const
{
    if (m_case != Case::unavailableAsset)
        return std::nullopt;
    if (m_downloadable)
        return QStringLiteral("Choose Download in the Library inspector or on this lumaveil's page, then play it again.");
    return QStringLiteral("Restore the original wallpaper file from a backup, or import the original video again.");
}

// ---- Library

Library::Library(DataStore& dataStore, QObject* parent) : Library(dataStore, Services(), parent) {}

// The initialisers of m_analytics and m_settings read m_services, because the parameter has been
// moved from by then; m_services therefore has to be declared before them in the class. A folder
// that cannot be made is logged and shown to the user, but the constructor still completes.
Library::Library(DataStore& dataStore, Services services, QObject* parent)
    : QObject(parent)
    , m_dataStore(dataStore)
    , m_services(std::move(services))
    , m_analytics(m_services.analytics.value_or(StoreAnalytics::facade()))
    , m_settings(m_services.settings ? m_services.settings : &MainSettings::standard())
{
    const QString library = dataStore.rootUrl() + QStringLiteral("/Library");
    m_thumbnailsUrl = library + QStringLiteral("/Thumbnails");
    m_assetsUrl = library + QStringLiteral("/Assets");
    m_cacheDirectory = library + QStringLiteral("/.cache");
    try {
        for (const QString& folder : {m_thumbnailsUrl, m_assetsUrl, m_cacheDirectory})
            tovrani::FileURL::createDirectoryIfNeeded(tovrani::FileURL::fromPath(folder));
    } catch (const tovrani::Error& error) {
        tovrani::logError(QStringLiteral("Failed to prepare library directories: ") + error.localizedDescription());
        showErrorAlert(dialogs(), error.localizedDescription());
    }
}

tovrani::DialogService& Library::dialogs() const
{
    return m_services.dialogs ? *m_services.dialogs : tovrani::DialogService::shared();
}

bool Library::isValidIdentifier(const QString& identifier)
{
    return identifierPattern().match(identifier).hasMatch();
}

// Library's own paths for an identifier are built here. Three checks apply: the pattern, the
// folder as prefix once cleanPath has resolved "..", and no further "/" in the rest. Folder
// "/r/Assets" with "ab-1" and ".mov" gives "/r/Assets/ab-1.mov"; "../x" would become "/r/x.mov"
// and is refused. A refusal throws, so methods that must carry on call isValidIdentifier first.
QString Library::filePath(const QString& folder, const QString& identifier, const QString& suffix)
{
    const QString base = QDir::cleanPath(folder);
    const QString path = QDir::cleanPath(base + QLatin1Char('/') + identifier + suffix);
    if (!isValidIdentifier(identifier) || !path.startsWith(base + QLatin1Char('/')) || path.mid(base.size() + 1).contains(QLatin1Char('/')))
        throw tovrani::SimpleError(QStringLiteral("Invalid identifier ") + identifier);
    return path;
}

QString Library::assetURL(const QString& identifier) const
{
    return filePath(m_assetsUrl, identifier, QStringLiteral(".mov"));
}

QString Library::thumbnailURL(const QString& identifier) const
{
    const QString heic = filePath(m_thumbnailsUrl, identifier, QStringLiteral(".heic"));
    if (fileExists(heic))
        return heic;
    const QString jpg = filePath(m_thumbnailsUrl, identifier, QStringLiteral(".jpg"));
    // With neither file present the .heic path is returned, so the result also serves as the
    // destination of a first install. addDownloadedLumaveil uses it that way; when just a .jpg is
    // there, that is the file it replaces.
    return fileExists(jpg) ? jpg : heic;
}

QString Library::largeThumbnailURL(const QString& identifier) const
{
    const QString primary = filePath(m_thumbnailsUrl, identifier, QStringLiteral("-large.heic"));
    // The order matters: the name that installs write comes first. With just "ab-1_large.jpg" on
    // disk that path is returned; with none of the three, the caller gets "ab-1-large.heic", which
    // does not exist yet.
    for (const QString& suffix : {QStringLiteral("-large.heic"), QStringLiteral("_large.heic"), QStringLiteral("_large.jpg")}) {
        const QString path = filePath(m_thumbnailsUrl, identifier, suffix);
        if (fileExists(path))
            return path;
    }
    return primary;
}

QString Library::previewURL(const QString& identifier) const
{
    return filePath(m_thumbnailsUrl, identifier, QStringLiteral("-preview.mov"));
}

QString Library::largePreviewURL(const QString& identifier) const
{
    return filePath(m_thumbnailsUrl, identifier, QStringLiteral("-preview-large.mov"));
}

QString Library::cacheURL(Lumaveil& row)
{
    return filePath(m_cacheDirectory, identifierOf(row), QStringLiteral(".mov"));
}

QUrl Library::thumbnailImage(Lumaveil& row)
{
    return QUrl::fromLocalFile(thumbnailURL(identifierOf(row)));
}

// More than a getter: a row without an identifier takes the one from id(), and when it is already
// in the store (it has a rowID) it is saved at once. Callers must therefore expect a store write
// and whatever that write throws. A row not yet stored is not saved here.
QString Library::identifierOf(Lumaveil& row)
{
    if (row.identifier)
        return *row.identifier;
    const QString identifier = row.id();
    if (row.rowID)
        m_dataStore.saveLumaveil(row);
    return identifier;
}

// The identifier is checked first because assetURL throws on an invalid one, while this method
// answers with a state. The video counts as available when it is a readable file of at least one
// byte. Otherwise the recordID decides: "r1" gives downloadable; a missing, empty or blank one
// gives unavailable.
LibraryAssetAvailability Library::assetAvailability(Lumaveil& row)
{
    bool available = false;
    const QString identifier = identifierOf(row);
    if (isValidIdentifier(identifier)) {
        const QFileInfo info(assetURL(identifier));
        available = info.exists() && info.isFile() && info.size() >= 1 && info.isReadable();
    }
    if (available)
        return LibraryAssetAvailability::available;
    if (row.recordID && !row.recordID->trimmed().isEmpty())
        return LibraryAssetAvailability::downloadable;
    return LibraryAssetAvailability::unavailable;
}

std::optional<Lumaveil> Library::lumaveil(const QString& identifier) const
{
    return m_dataStore.lumaveil(identifier);
}

// Failures end here: an unknown identifier, or one that filePath refuses, is logged and gives
// nullopt. Unlike play(), this does not check that the video is there.
std::optional<PlaylistItem> Library::playlistItem(const QString& identifier)
{
    try {
        auto row = lumaveil(identifier);
        if (!row)
            throw tovrani::SimpleError(QStringLiteral("Unable to get Lumaveil with id ") + identifier);
        return makePlaylistItem(*row);
    } catch (const std::exception& error) {
        tovrani::logError(error);
        return std::nullopt;
    }
}

void Library::play(Lumaveil& row, std::optional<QUuid> display, PlayerManager* playerManager, bool recordsAnalytics)
{
    const auto availability = assetAvailability(row);
    // Thrown before the player is touched, so a missing video neither starts playback nor sends an
    // event.
    if (availability != LibraryAssetAvailability::available)
        throw LibraryError::unavailableAsset(row.title.value_or(QString()), availability == LibraryAssetAvailability::downloadable);
    const PlaylistItem item = makePlaylistItem(row);
    // A manager passed in wins, then the one from the services' function, and last the shared one.
    // The event below is tracked after play() has returned, so a play() that throws is not
    // counted.
    PlayerManager& manager = playerManager ? *playerManager : (m_services.playerManager ? m_services.playerManager() : PlayerManager::shared());
    manager.play(item, display);
    if (recordsAnalytics) {
        m_analytics.track(
            QStringLiteral("lumaveil_applied"), {
                                                    {QStringLiteral("lumaveil_id"), item.lumaveilId},
                                                    {QStringLiteral("category"), row.categoryIdentifier.value_or(QStringLiteral("unknown"))},
                                                    {QStringLiteral("content_type"), QStringLiteral("video")},
                                                });
    }
}

void Library::play(const QString& identifier, std::optional<QUuid> display)
{
    auto row = lumaveil(identifier);
    if (!row)
        throw tovrani::SimpleError(QStringLiteral("Unable to get Lumaveil with id ") + identifier);
    play(*row, display, nullptr, true);
}

// Puts a copy of the video into the cache folder, unless one is there. The row is taken by value
// because the coroutine goes on after a suspension, when a caller's reference could be gone.
tovrani::Task<> Library::prepare(Lumaveil row)
{
    const QString identifier = identifierOf(row);
    const QString target = cacheURL(row);
    if (fileExists(target)) {
        tovrani::logDebug(QStringLiteral("Lumaveil ") + identifier + QStringLiteral(" already prepared in cache"));
        co_return;
    }
    // The name is, for example, "ab-1_temp_" plus a UUID plus ".mov". It lies in the cache folder
    // itself because link() and rename() work within one file system, and the UUID keeps two
    // preparations of one lumaveil from writing to the same file.
    const QString temporary = filePath(m_cacheDirectory, identifier, QStringLiteral("_temp_") + newUUIDString() + QStringLiteral(".mov"));
    const QString source = assetURL(identifier);
    tovrani::logDebug(QStringLiteral("Copying ") + source + QStringLiteral(" to ") + temporary);
    // link() refuses an existing target, so a copy another preparation finished meanwhile stands.
    auto copying = tovrani::offMain([source, temporary, target]() -> bool {
        // Runs on each way out of the lambda, thrown errors included. After link() the data has
        // two names and just the temporary one goes; after a rename nothing is left under that
        // name.
        struct RemoveTemporary {
            QString path;
            ~RemoveTemporary() { QFile::remove(path); }
        } cleanup{temporary};
        FileInstall::copyToNewFile(source, temporary);
        if (::link(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) == 0)
            return true;
        const int code = errno;
        if (code == EEXIST)
            return false;
        // A file system without hard links: a plain rename, unless a copy arrived meanwhile.
        if (code == EPERM || code == ENOTSUP || code == EOPNOTSUPP) {
            // rename() would replace an existing target, which link() refuses to do, hence this
            // look beforehand. Returning false means the other copy is kept and this one is
            // dropped.
            if (QFileInfo::exists(target))
                return false;
            if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) == 0)
                return true;
        }
        throw tovrani::FileError(QStringLiteral("Could not move \"%1\" into place: %2").arg(target, QString::fromLocal8Bit(std::strerror(code))));
    });
    const bool moved = co_await std::move(copying);
    if (!moved)
        tovrani::logDebug(QStringLiteral("Cache file already exists, skipping move"));
}

int Library::modernLumaveilCount() const
{
    return m_dataStore.modernLumaveilCount(defaultLumaveilIdentifier);
}

void Library::sendLumaveilCount()
{
    try {
        const int count = modernLumaveilCount();
        m_analytics.setUserProperties({{QStringLiteral("lumaveil_count"), count}});
    } catch (const std::exception&) {
        // A failing count sends nothing.
    }
}

// Keeps track of whether the default lumaveil was deleted: deleteLumaveil adds its identifier to
// the set, a finished download takes it out.
void Library::updateRemovedDefaultMark(const QString& identifier, bool removed)
{
    if (identifier != defaultLumaveilIdentifier)
        return;
    // The lambda returns whether the set changed: insert().second is false when the identifier was
    // in it already, and erase() gives 0 when it was not.
    m_settings->removedDefaultLumaveilIds().update(
        [&](std::set<QString>& ids) { return removed ? ids.insert(identifier).second : ids.erase(identifier) > 0; });
}

tovrani::Task<> Library::addDownloadedLumaveil(LumaveilRecord record, QString thumbnailURL, QString assetURL,
    std::optional<QString> largeThumbnailURL, std::optional<QString> previewURL, std::optional<QString> largePreviewURL)
{
    // The item already in the library under another case of the same identifier keeps its identifier
    // and files.
    const std::optional<Lumaveil> existing = m_dataStore.lumaveil(record.recordID().recordName);
    // With "ABC-1" stored and "abc-1" arriving, the files are named after "ABC-1" and that row is
    // updated. With no match, or a match without an identifier, the record's own name is used.
    const QString identifier = existing && existing->identifier ? *existing->identifier : record.recordID().recordName;
    // Every destination first: an invalid identifier stops here, before any file or row is touched.
    const QString videoPath = this->assetURL(identifier);
    const QString thumbnailPath = this->thumbnailURL(identifier);
    // Spelled out instead of calling largeThumbnailURL(), which could return an older "_large"
    // file. The new file thus gets the name that is looked up first.
    const QString largeThumbnailPath = filePath(m_thumbnailsUrl, identifier, QStringLiteral("-large.heic"));
    const QString previewPath = this->previewURL(identifier);
    const QString largePreviewPath = this->largePreviewURL(identifier);

    struct Move {
        QString source;
        QString destination;
    };
    // Video and thumbnail must stay at positions 0 and 1. The loop below takes index 2 and up as
    // optional and skips those whose source is missing, while a missing source among the first two
    // makes the move throw.
    std::vector<Move> moves{{assetURL, videoPath}, {thumbnailURL, thumbnailPath}};
    if (largeThumbnailURL)
        moves.push_back({*largeThumbnailURL, largeThumbnailPath});
    if (previewURL)
        moves.push_back({*previewURL, previewPath});
    if (largePreviewURL)
        moves.push_back({*largePreviewURL, largePreviewPath});
    // The files go in before the row is saved, so a row never names files that are not there. A file
    // that replaced an earlier one stays (the row it belongs to still needs a file there); one that
    // was new is taken out again when the install fails.
    auto installing = tovrani::offMain([moves]() {
        std::vector<QString> created;
        try {
            for (size_t i = 0; i < moves.size(); ++i) {
                // The optional files are installed only when they were delivered.
                if (i >= 2 && !QFileInfo::exists(moves[i].source))
                    continue;
                // Has to be read before the move, after which the destination exists either way.
                // If the video was new and the thumbnail replaced an older one, a later failure
                // removes just the video.
                const bool isNew = !QFileInfo::exists(moves[i].destination);
                FileInstall::moveIntoPlace(moves[i].source, moves[i].destination);
                if (isNew)
                    created.push_back(moves[i].destination);
            }
        } catch (...) {
            removeInstalledFiles(created);
            throw;
        }
        return created;
    });
    const std::vector<QString> created = co_await std::move(installing);

    try {
        // Looked up again because the store may have changed while the files were being moved;
        // `existing` dates from before that wait.
        auto row = m_dataStore.lumaveil(identifier);
        Lumaveil written = row ? *row : Lumaveil::inserted();
        updateLumaveil(written, record);
        // Set after updateLumaveil, so the row carries the identifier its files were named with,
        // which can differ in case from the record's.
        written.identifier = identifier;
        m_dataStore.saveLumaveil(written);
    } catch (...) {
        removeInstalledFiles(created);
        throw;
    }
    // Reached once the row is saved, so a failed download leaves the mark as it was.
    updateRemovedDefaultMark(identifier, false);
}

tovrani::Task<Lumaveil> Library::saveLumaveil(LumaveilDraft draft, bool recordsAnalytics)
{
    // Both parts are dereferenced below, so a draft lacking either is refused before a file is
    // written.
    if (!draft.asset || !draft.thumbnail)
        throw tovrani::SimpleError(QStringLiteral("Draft is missing data"));
    tovrani::logInfo(QStringLiteral("Saving Lumaveil (identifier: ")
                     + (draft.identifier ? QStringLiteral("Optional(\"%1\")").arg(*draft.identifier) : QStringLiteral("nil")) + QStringLiteral(")"));
    Lumaveil row = Lumaveil::inserted();
    updateLumaveil(row, draft, *draft.asset, *draft.thumbnail);
    const QString identifier = row.id();
    const QString videoPath = assetURL(identifier);
    // Spelled out instead of calling thumbnailURL(), which could return an existing .jpg. An
    // identifier that filePath refuses throws among these lines, still before the first write.
    const QString thumbnailPath = filePath(m_thumbnailsUrl, identifier, QStringLiteral(".heic"));
    const QString largeThumbnailPath = filePath(m_thumbnailsUrl, identifier, QStringLiteral("-large.heic"));
    const QString previewPath = previewURL(identifier);
    const QString largePreviewPath = largePreviewURL(identifier);
    // Local copies for the lambda to capture by value: it touches no member of Library while it
    // runs off the main thread.
    const QString assetSource = draft.asset->url().toLocalFile();
    const LumaveilDraft::Thumbnail thumbnail = *draft.thumbnail;
    // As for a download: the files first, then the row; what a failure leaves new is taken out again.
    auto writing = tovrani::offMain([=]() {
        std::vector<QString> created;
        // Wraps one write. The destination is noted after write() has returned, so a write that
        // throws is not in `created`; FileInstall has then removed its own temporary file.
        auto install = [&](const QString& destination, const std::function<void()>& write) {
            const bool isNew = !QFileInfo::exists(destination);
            write();
            if (isNew)
                created.push_back(destination);
        };
        auto installFile = [&](const QString& source, const QString& destination) {
            install(destination, [&] {
                // A source that replaces a file is moved and is gone from its old place
                // afterwards; on a first install it is copied and stays. When a draft's video
                // already is the library's own file, source and destination are the same path and
                // moveIntoPlace leaves it alone.
                if (QFileInfo::exists(destination))
                    FileInstall::moveIntoPlace(source, destination);
                else
                    FileInstall::copyIntoPlace(source, destination);
            });
        };
        try {
            installFile(assetSource, videoPath);
            install(thumbnailPath, [&] { FileInstall::writeIntoPlace(thumbnail.data, thumbnailPath); });
            install(largeThumbnailPath, [&] { FileInstall::writeIntoPlace(thumbnail.largeData, largeThumbnailPath); });
            // A preview that is not set or not on disk is skipped without an error, and an earlier
            // preview under the same identifier stays.
            if (thumbnail.previewURL && QFileInfo::exists(thumbnail.previewURL->toLocalFile()))
                installFile(thumbnail.previewURL->toLocalFile(), previewPath);
            if (thumbnail.largePreviewURL && QFileInfo::exists(thumbnail.largePreviewURL->toLocalFile()))
                installFile(thumbnail.largePreviewURL->toLocalFile(), largePreviewPath);
        } catch (...) {
            removeInstalledFiles(created);
            throw;
        }
        return created;
    });
    const std::vector<QString> created = co_await std::move(writing);
    try {
        m_dataStore.saveLumaveil(row);
    } catch (...) {
        removeInstalledFiles(created);
        throw;
    }
    if (recordsAnalytics)
        sendLumaveilCount();
    co_return row;
}

// The row goes before the files: if deleting it throws, no file has been lost. A file that cannot
// be removed afterwards is logged, and the lumaveil stays deleted.
void Library::deleteLumaveil(Lumaveil row)
{
    const QString identifier = identifierOf(row);
    m_dataStore.deleteLumaveil(row);
    tovrani::logInfo(QStringLiteral("Removed Lumaveil ") + identifier);
    updateRemovedDefaultMark(identifier, true);
    sendLumaveilCount();
    if (m_services.removeFromPlaylists)
        m_services.removeFromPlaylists(identifier);
    else
        removeItemsMatchingLumaveilId(SharedSettings::playlists(), identifier);
    // Row, mark and playlists are done by now. filePath would throw on such an identifier, so the
    // method ends with a log line instead of an exception.
    if (!isValidIdentifier(identifier)) {
        tovrani::logError(QStringLiteral("Failed to remove asset: ") + QStringLiteral("Invalid identifier ") + identifier);
        return;
    }
    auto remove = [](const QString& path, const QString& success, const QString& failure) {
        QFile file(path);
        if (file.remove())
            tovrani::logInfo(success + QUrl::fromLocalFile(path).toString());
        else
            tovrani::logError(failure + file.errorString());
    };
    remove(assetURL(identifier), QStringLiteral("Removed Lumaveil asset: "), QStringLiteral("Failed to remove asset: "));
    remove(filePath(m_cacheDirectory, identifier, QStringLiteral(".mov")), QStringLiteral("Removed cached asset: "),
        QStringLiteral("Failed to remove cached asset: "));
    for (const QString& suffix : {QStringLiteral(".heic"), QStringLiteral(".jpg"), QStringLiteral("-large.heic"), QStringLiteral("-preview.mov"),
             QStringLiteral("-preview-large.mov")}) {
        const QString name = identifier + suffix;
        QFile file(filePath(m_thumbnailsUrl, identifier, suffix));
        // A missing variant is normal here: the thumbnail may be a .heic or a .jpg, and previews
        // are installed when there are any.
        if (!file.exists()) {
            tovrani::logDebug(QStringLiteral("Thumbnail file not found (expected): ") + name);
        } else if (file.remove()) {
            tovrani::logInfo(QStringLiteral("Removed thumbnail file: ") + name);
        } else {
            tovrani::logError(QStringLiteral("Failed to remove thumbnail file ") + name + QStringLiteral(": ") + file.errorString());
        }
    }
}

void Library::deleteLumaveil(const QString& identifier)
{
    auto row = lumaveil(identifier);
    if (!row)
        throw tovrani::SimpleError(QStringLiteral("Unable to get Lumaveil with id ") + identifier);
    deleteLumaveil(std::move(*row));
}

tovrani::Task<> Library::publish(Lumaveil row, LibrarySubmissionService& service, std::function<void(double)> progress)
{
    // A row without appVersion counts as "" and is refused like one with "1" or "2".
    if (row.appVersion.value_or(QString()) != QLatin1String("3"))
        throw tovrani::SimpleError(QStringLiteral("This Lumaveil is using an old format and can not be published. Recreate it and try again.)"));
    // An empty checksum passes: only a row that has none at all is refused.
    if (!row.checksum)
        throw tovrani::SimpleError(QStringLiteral("Lumaveil is missing checksum"));
    // The task yields no value, so a refusal can reach this method just as an exception, which
    // ends publishing before the files are looked at.
    auto checking = service.validateChecksumDoesNotExist(*row.checksum, row.sourceChecksum);
    co_await std::move(checking);
    const QString identifier = identifierOf(row);
    // `files`, `texts` and the arguments of service.publish share one order; index 2 is the large
    // thumbnail in each, so a change to one needs the same change in the others. All five files
    // are required here, although an install may lack the previews.
    const QString files[] = {
        assetURL(identifier), thumbnailURL(identifier), largeThumbnailURL(identifier), previewURL(identifier), largePreviewURL(identifier)};
    const QString texts[] = {QStringLiteral("Asset file does not exist at "), QStringLiteral("Thumbnail file does not exist at "),
        QStringLiteral("Large thumbnail file does not exist at "), QStringLiteral("Preview file does not exist at "),
        QStringLiteral("Large preview file does not exist at ")};
    for (int i = 0; i < 5; ++i) {
        if (!fileExists(files[i]))
            throw tovrani::SimpleError(texts[i] + files[i]);
    }
    SubmissionRecord submission = makeSubmissionRecord(row);
    auto uploading = service.publish(submission, files[0], files[1], files[2], files[3], files[4], std::move(progress));
    co_await std::move(uploading);
}

namespace {

// Lets publish() work against the LibrarySubmissionService interface while the calls go to a
// SubmissionService. It holds a reference, so the service must outlive this object.
class SubmissionServicePublishing : public LibrarySubmissionService {
public:
    explicit SubmissionServicePublishing(SubmissionService& service) : m_service(service) {}
    tovrani::Task<> validateChecksumDoesNotExist(QString checksum, std::optional<QString> sourceChecksum) override
    {
        return m_service.validateChecksumDoesNotExist(std::move(checksum), std::move(sourceChecksum));
    }
    tovrani::Task<> publish(SubmissionRecord record, QString assetUrl, QString thumbnailUrl, QString largeThumbnailUrl, QString previewUrl,
        QString largePreviewUrl, std::function<void(double)> onProgress) override
    {
        return m_service.publish(std::move(record), std::move(assetUrl), std::move(thumbnailUrl), std::move(largeThumbnailUrl), std::move(previewUrl),
            std::move(largePreviewUrl), std::move(onProgress));
    }

private:
    SubmissionService& m_service;
};

} // namespace

tovrani::Task<> Library::publish(Lumaveil row, SubmissionService& service, std::function<void(double)> progress)
{
    // Lives in this coroutine's frame until the wait below is over. Returning the inner task
    // instead of awaiting it would destroy this object while the task still refers to it.
    SubmissionServicePublishing publishing(service);
    auto running = publish(std::move(row), static_cast<LibrarySubmissionService&>(publishing), std::move(progress));
    co_await std::move(running);
}

// Builds the item from names alone, without looking whether the video is there; an invalid
// identifier throws.
PlaylistItem Library::makePlaylistItem(Lumaveil& row)
{
    const QString identifier = identifierOf(row);
    PlaylistItem item;
    item.lumaveilId = identifier;
    item.title = row.title.value_or(QString());
    item.url = QUrl::fromLocalFile(assetURL(identifier));
    item.thumbnailUrl = QUrl::fromLocalFile(thumbnailURL(identifier));
    item.type = LumaveilType::video;
    item.appVersion = row.appVersion.value_or(QStringLiteral("1.0"));
    item.checksum = row.checksum;
    // A duration of 0 or less is not passed on, and the item keeps its default.
    if (row.duration > 0)
        item.duration = row.duration;
    return item;
}

SubmissionRecord Library::makeSubmissionRecord(Lumaveil& row)
{
    SubmissionRecord record = makeModel<SubmissionRecord>();
    record.setTitle(row.title.value_or(QString()));
    record.setDetails(row.details.value_or(QString()));
    // "a,b" gives the tags "a" and "b". Nothing is trimmed, so "a, b" gives "a" and " b"; a row
    // without tags gives an empty list.
    record.setTags(row.tags ? row.tags->split(QLatin1Char(',')) : QStringList());
    record.setBitrate(row.bitrate);
    record.setFileSize(row.fileSize);
    record.setDuration(row.duration);
    record.setWidth(row.width);
    record.setHeight(row.height);
    record.setThumbnailTimestamp(row.thumbnailTimestamp);
    record.setChecksum(row.checksum.value_or(QString()));
    record.setSourceChecksum(row.sourceChecksum.value_or(QString()));
    record.setType(row.type.value_or(QStringLiteral("video")));
    record.setAppVersion(row.appVersion.value_or(QStringLiteral("3")));
    // The submission is numbered one above the row: a stored 2 is sent as 3. The row itself keeps
    // its number.
    record.setVersion(row.version + 1);
    record.setStatus(QStringLiteral("pending"));
    record.setCategoryIdentifier(row.categoryIdentifier.value_or(QStringLiteral("other")));
    // An empty link or link title is left unset in the record, just like a missing one.
    if (row.linkURL && !row.linkURL->isEmpty())
        record.setLinkURL(row.linkURL);
    if (row.linkTitle && !row.linkTitle->isEmpty())
        record.setLinkTitle(row.linkTitle);
    return record;
}

void Library::removeItemsMatchingLumaveilId(const PlaylistsKey& playlists, const QString& lumaveilId)
{
    playlists.update([&](PlaylistsStore& store) {
        bool changed = false;
        for (auto& playlist : store.playlists) {
            // The removal runs before `changed` is combined, so a hit in the first playlist does
            // not skip the others. Identifiers are compared with case, and the returned flag tells
            // update() whether an item was removed.
            const auto removed = std::erase_if(playlist.items, [&](const PlaylistItem& item) { return item.lumaveilId == lumaveilId; });
            changed = changed || removed > 0;
        }
        return changed;
    });
}

} // namespace lumaveil
