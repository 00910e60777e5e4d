/*
 * Installs the lumaveil bundled with the application into the library and maps its JSON manifest
 * to and from BundledLumaveilManifest. seed() reads the manifest, resolves the four files it
 * names, and stops early when the user removed the item, the library holds a newer version, or
 * files and row already agree. Otherwise it copies what differs on a worker thread, makes the
 * small thumbnail from the large one, and saves the row once the copies are done. File sizes and
 * row fields are the record of progress, so an interrupted run is picked up by the next call.
 */
#include "Lumaveil/Store/BundledDefaultLumaveilSeeder.h"

#include "Lumaveil/Store/FileInstall.h"

#include "Platform/Media/HeicImage.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/FileURL.h"
#include "TovraniFoundation/Concurrency/OffMain.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

namespace lumaveil {

// The key strings here are the manifest's format and must stay equal to those in the matching
// from_json, or a written manifest no longer reads back.
void to_json(tovrani::JSON& json, const BundledLumaveilManifest::Files& files)
{
    tovrani::KeyedEncodingContainer c(json);
    c.encode("asset", files.asset);
    c.encode("largeThumbnail", files.largeThumbnail);
    c.encode("preview", files.preview);
    c.encode("largePreview", files.largePreview);
}

void from_json(const tovrani::JSON& json, BundledLumaveilManifest::Files& files)
{
    tovrani::KeyedDecodingContainer c(json);
    files.asset = c.decode<QString>("asset");
    files.largeThumbnail = c.decode<QString>("largeThumbnail");
    files.preview = c.decode<QString>("preview");
    files.largePreview = c.decode<QString>("largePreview");
}

// The nested files object goes through the Files overload above. A field added to the manifest
// needs a line here, one in from_json, and usually one each in matches() and seed(), since the row
// is compared and filled field by field.
void to_json(tovrani::JSON& json, const BundledLumaveilManifest& m)
{
    tovrani::KeyedEncodingContainer c(json);
    c.encode("id", m.id);
    c.encode("title", m.title);
    c.encode("details", m.details);
    c.encode("categoryIdentifier", m.categoryIdentifier);
    c.encode("type", m.type);
    c.encode("appVersion", m.appVersion);
    c.encode("version", m.version);
    c.encode("checksum", m.checksum);
    c.encode("sourceChecksum", m.sourceChecksum);
    c.encode("duration", m.duration);
    c.encode("fileSize", m.fileSize);
    c.encode("bitrate", m.bitrate);
    c.encode("width", m.width);
    c.encode("height", m.height);
    c.encode("thumbnailTimestamp", m.thumbnailTimestamp);
    c.encode("contentRating", m.contentRating);
    c.encode("linkTitle", m.linkTitle);
    c.encode("linkURL", m.linkURL);
    c.encode("keywords", m.keywords);
    c.encode("tags", m.tags);
    // The two dates are optional: an absent one leaves no key behind, and from_json reads a
    // missing key back as no value.
    c.encodeIfPresent("createdAt", m.createdAt);
    c.encodeIfPresent("modifiedAt", m.modifiedAt);
    c.encode("files", m.files);
}

void from_json(const tovrani::JSON& json, BundledLumaveilManifest& m)
{
    tovrani::KeyedDecodingContainer c(json);
    m.id = c.decode<QString>("id");
    m.title = c.decode<QString>("title");
    m.details = c.decode<QString>("details");
    m.categoryIdentifier = c.decode<QString>("categoryIdentifier");
    m.type = c.decode<QString>("type");
    m.appVersion = c.decode<QString>("appVersion");
    m.version = c.decode<std::int64_t>("version");
    m.checksum = c.decode<QString>("checksum");
    m.sourceChecksum = c.decode<QString>("sourceChecksum");
    m.duration = c.decode<double>("duration");
    m.fileSize = c.decode<std::int64_t>("fileSize");
    m.bitrate = c.decode<std::int64_t>("bitrate");
    m.width = c.decode<std::int64_t>("width");
    m.height = c.decode<std::int64_t>("height");
    m.thumbnailTimestamp = c.decode<double>("thumbnailTimestamp");
    m.contentRating = c.decode<QString>("contentRating");
    m.linkTitle = c.decode<QString>("linkTitle");
    m.linkURL = c.decode<QString>("linkURL");
    m.keywords = c.decode<QStringList>("keywords");
    m.tags = c.decode<QStringList>("tags");
    m.createdAt = c.decodeIfPresent<QString>("createdAt");
    m.modifiedAt = c.decodeIfPresent<QString>("modifiedAt");
    m.files = c.decode<BundledLumaveilManifest::Files>("files");
}

namespace {

// Plain file system paths for one seeding run, copied whole into the worker's closure. There are
// five destinations but four sources, because the small thumbnail is derived from the large one.
struct SeedResourceURLs {
    QString assetSourceURL;
    QString largeThumbnailSourceURL;
    QString previewSourceURL;
    QString largePreviewSourceURL;
    QString assetDestinationURL;
    QString thumbnailDestinationURL;
    QString largeThumbnailDestinationURL;
    QString previewDestinationURL;
    QString largePreviewDestinationURL;
};

// Decides by existence and size, without reading contents. A missing target needs a copy; a target
// whose source is gone stands as it is; otherwise a 5000-byte source against a 4200-byte target
// means copy, and equal sizes mean leave alone.
bool needsCopy(const QString& source, const QString& destination)
{
    const QFileInfo target(destination);
    if (!target.exists())
        return true;
    const QFileInfo origin(source);
    if (!origin.exists())
        return false;
    return origin.size() != target.size();
}

// ISO 8601 date and time with a time zone, no fractional seconds.
std::optional<QDateTime> parseDate(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // The pattern checks the shape before Qt parses, because Qt::ISODate also accepts looser
    // forms, such as a date alone. "2024-05-01T12:00:00.5Z" is refused here for its fraction.
    static const QRegularExpression pattern(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:?\d{2})$)"));
    if (!pattern.match(*text).hasMatch())
        return std::nullopt;
    // A well-shaped text can still name an impossible date, such as month 13, so validity is
    // checked too. A good one is stored in UTC: 12:00:00+02:00 becomes 10:00:00Z.
    const QDateTime date = QDateTime::fromString(*text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

// Tells whether the stored row already carries the manifest's values, which lets seed() skip its
// work. The three date columns take no part in the comparison.
bool matches(const Lumaveil& row, const BundledLumaveilManifest& m)
{
    // A stored field with no value never equals the manifest's text, not even an empty one, so
    // such a row is written again.
    auto same = [](const std::optional<QString>& stored, const QString& expected) { return stored && *stored == expected; };
    // Keywords and tags are held in the row as one comma-joined text, so the lists are joined the
    // same way as in seed(). A different separator in either place would make the row look stale
    // on each run.
    return same(row.identifier, m.id) && same(row.recordID, m.id) && same(row.title, m.title) && same(row.details, m.details)
           && same(row.categoryIdentifier, m.categoryIdentifier) && same(row.type, m.type) && same(row.appVersion, m.appVersion)
           && row.version == m.version && same(row.checksum, m.checksum) && same(row.sourceChecksum, m.sourceChecksum) && row.duration == m.duration
           && row.fileSize == m.fileSize && row.bitrate == m.bitrate && row.width == m.width && row.height == m.height
           && row.thumbnailTimestamp == m.thumbnailTimestamp && same(row.contentRating, m.contentRating) && same(row.linkTitle, m.linkTitle)
           && same(row.linkURL, m.linkURL) && same(row.keywords, m.keywords.join(QLatin1Char(','))) && same(row.tags, m.tags.join(QLatin1Char(',')));
}

} // namespace

BundledDefaultLumaveilSeeder::BundledDefaultLumaveilSeeder(Library& library, std::optional<QString> resourceDirectory)
    : m_library(library)
    , m_resourceDirectory(std::move(resourceDirectory))
{
}

std::optional<QString> BundledDefaultLumaveilSeeder::defaultResourceDirectory()
{
    // cleanPath folds the "..", so an executable in /opt/app/bin gives /opt/app/share/lumaveil.
    const QString folder = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/lumaveil"));
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    return folder;
}

std::optional<QByteArray> BundledDefaultLumaveilSeeder::smallThumbnail(const QByteArray& largeThumbnail)
{
    // HEIC is tried first, then whatever other formats Qt's image plugins read.
    QImage image = platform::HeicImage::decode(largeThumbnail);
    if (image.isNull())
        image = QImage::fromData(largeThumbnail);
    if (image.isNull())
        return std::nullopt;
    const QSize target(smallThumbnailWidth, smallThumbnailHeight);
    // Expanding scales until both sides cover the target, so one side may overshoot. A 3840×2160
    // image becomes 711×400 for a 640×400 target.
    const QImage scaled = image.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage filled = image;
    if (!scaled.isNull()) {
        // Cuts the overshoot evenly from both sides. For 711×400 the crop starts at x = (711 -
        // 640) / 2 = 35 and y = 0.
        const QRect crop((scaled.width() - target.width()) / 2, (scaled.height() - target.height()) / 2, target.width(), target.height());
        filled = scaled.copy(crop);
    }
    return platform::HeicImage::encode(filled, 0.9, platform::HeicImage::Thumbnail::embed);
}

tovrani::Task<> BundledDefaultLumaveilSeeder::seed()
{
    const QString identifier = Library::defaultLumaveilIdentifier;
    // Comes before any file is looked at, so a removed item costs nothing and a missing manifest
    // raises no error for it.
    if (m_library.settings().removedDefaultLumaveilIds().value().contains(identifier)) {
        tovrani::logInfo(QStringLiteral("Skipping bundled default Lumaveil seed because user removed it"));
        co_return;
    }
    const std::optional<QString> resources = m_resourceDirectory ? m_resourceDirectory : defaultResourceDirectory();
    auto resolve = [&](const QString& name) -> std::optional<QString> {
        if (!resources)
            return std::nullopt;
        // The petals folder wins over the resource folder itself when both hold the name. A
        // directory of that name does not count.
        for (const QString& candidate : {*resources + QStringLiteral("/petals/") + name, *resources + QLatin1Char('/') + name}) {
            if (QFileInfo(candidate).isFile())
                return candidate;
        }
        return std::nullopt;
    };

    const auto manifestPath = resolve(manifestName);
    if (!manifestPath)
        throw DefaultLumaveilSeederError(QStringLiteral("Missing bundled default Lumaveil manifest"));
    QFile manifestFile(*manifestPath);
    if (!manifestFile.open(QIODevice::ReadOnly))
        throw tovrani::FileError(QStringLiteral("Could not read \"%1\": %2").arg(*manifestPath, manifestFile.errorString()));
    const QByteArray manifestBytes = manifestFile.readAll();
    BundledLumaveilManifest manifest;
    // Parsing and mapping share the try, so malformed text and a JSON exception raised while
    // filling the fields both surface as a DecodingError.
    try {
        manifest = tovrani::JSON::parse(manifestBytes.constData(), manifestBytes.constData() + manifestBytes.size()).get<BundledLumaveilManifest>();
    } catch (const tovrani::JSON::exception& error) {
        throw tovrani::DecodingError(tovrani::DecodingError::Kind::dataCorrupted, {}, QString::fromUtf8(error.what()));
    }
    // The row and the destination files are keyed by the library's fixed identifier, so a manifest
    // for another item must not go further.
    if (manifest.id != identifier)
        throw DefaultLumaveilSeederError(QStringLiteral("Bundled default Lumaveil manifest has unexpected id ") + manifest.id);

    if (!resources)
        throw DefaultLumaveilSeederError(QStringLiteral("Unable to resolve app resource directory"));
    SeedResourceURLs urls;
    // sources and names are parallel: entry i of names is resolved into entry i of sources. Keep
    // their order and the loop bound of 4 in step. One missing file ends the seeding before
    // anything is written.
    QString* sources[] = {&urls.assetSourceURL, &urls.largeThumbnailSourceURL, &urls.previewSourceURL, &urls.largePreviewSourceURL};
    const QString names[] = {manifest.files.asset, manifest.files.largeThumbnail, manifest.files.preview, manifest.files.largePreview};
    for (int i = 0; i < 4; ++i) {
        const auto found = resolve(names[i]);
        if (!found)
            throw DefaultLumaveilSeederError(QStringLiteral("Missing bundled default Lumaveil resource petals/") + names[i]);
        *sources[i] = *found;
    }
    urls.assetDestinationURL = m_library.assetURL(identifier);
    urls.thumbnailDestinationURL = Library::filePath(m_library.thumbnailsUrl(), identifier, QStringLiteral(".heic"));
    urls.largeThumbnailDestinationURL = Library::filePath(m_library.thumbnailsUrl(), identifier, QStringLiteral("-large.heic"));
    urls.previewDestinationURL = m_library.previewURL(identifier);
    urls.largePreviewDestinationURL = m_library.largePreviewURL(identifier);

    // With version 3 stored and 2 bundled the method stops here. With 2 and 2 it goes on to
    // compare files and fields.
    const auto existing = m_library.lumaveil(identifier);
    // A newer copy (downloaded from the catalog later) stands, files and all.
    if (existing && existing->version > manifest.version) {
        tovrani::logInfo(
            QStringLiteral("Keeping Lumaveil %1 version %2 over bundled version %3").arg(identifier).arg(existing->version).arg(manifest.version));
        co_return;
    }
    const std::pair<QString, QString> pairs[] = {{urls.assetSourceURL, urls.assetDestinationURL},
        {urls.largeThumbnailSourceURL, urls.largeThumbnailDestinationURL}, {urls.previewSourceURL, urls.previewDestinationURL},
        {urls.largePreviewSourceURL, urls.largePreviewDestinationURL}};
    // The small thumbnail has no source of the same size to compare with, so its existence has to
    // do.
    bool seeded = QFileInfo::exists(urls.thumbnailDestinationURL);
    for (const auto& [source, destination] : pairs)
        seeded = seeded && !needsCopy(source, destination);
    // matches() dereferences the row, so existing is tested before it.
    if (seeded && existing && matches(*existing, manifest)) {
        tovrani::logDebug(QStringLiteral("Bundled default Lumaveil ") + identifier + QStringLiteral(" already seeded"));
        co_return;
    }

    // Decided before the worker starts, because copying the large thumbnail makes the sizes equal
    // and would hide that the small one is out of date.
    const bool rewriteThumbnail = needsCopy(urls.largeThumbnailSourceURL, urls.largeThumbnailDestinationURL);
    // The closure holds copies of the paths and the flag and calls only static helpers, so the
    // worker thread touches neither the seeder nor the library.
    auto copying = tovrani::offMain([urls, rewriteThumbnail]() {
        if (needsCopy(urls.assetSourceURL, urls.assetDestinationURL))
            FileInstall::copyIntoPlace(urls.assetSourceURL, urls.assetDestinationURL);
        if (rewriteThumbnail || !QFileInfo::exists(urls.thumbnailDestinationURL)) {
            QFile large(urls.largeThumbnailSourceURL);
            std::optional<QByteArray> small;
            if (large.open(QIODevice::ReadOnly))
                small = smallThumbnail(large.readAll());
            // When the large thumbnail cannot be read, decoded or encoded, its own bytes are
            // installed under the small name, so that the path is still filled.
            if (small)
                FileInstall::writeIntoPlace(*small, urls.thumbnailDestinationURL);
            else
                FileInstall::copyIntoPlace(urls.largeThumbnailSourceURL, urls.thumbnailDestinationURL);
        }
        if (needsCopy(urls.largeThumbnailSourceURL, urls.largeThumbnailDestinationURL))
            FileInstall::copyIntoPlace(urls.largeThumbnailSourceURL, urls.largeThumbnailDestinationURL);
        if (needsCopy(urls.previewSourceURL, urls.previewDestinationURL))
            FileInstall::copyIntoPlace(urls.previewSourceURL, urls.previewDestinationURL);
        if (needsCopy(urls.largePreviewSourceURL, urls.largePreviewDestinationURL))
            FileInstall::copyIntoPlace(urls.largePreviewSourceURL, urls.largePreviewDestinationURL);
    });
    // A failed copy rethrows here and leaves the row unsaved.
    co_await std::move(copying);

    // The row is read again, as it may have changed while this coroutine was suspended. Starting
    // from the stored row keeps the columns the manifest does not supply.
    auto current = m_library.lumaveil(identifier);
    Lumaveil row = current ? *current : Lumaveil::inserted();
    row.identifier = manifest.id;
    row.recordID = manifest.id;
    row.title = manifest.title;
    row.details = manifest.details;
    row.categoryIdentifier = manifest.categoryIdentifier;
    row.type = manifest.type;
    row.appVersion = manifest.appVersion;
    row.version = manifest.version;
    row.checksum = manifest.checksum;
    row.sourceChecksum = manifest.sourceChecksum;
    row.duration = manifest.duration;
    row.fileSize = manifest.fileSize;
    row.bitrate = manifest.bitrate;
    row.width = manifest.width;
    row.height = manifest.height;
    row.thumbnailTimestamp = manifest.thumbnailTimestamp;
    row.contentRating = manifest.contentRating;
    row.linkTitle = manifest.linkTitle;
    row.linkURL = manifest.linkURL;
    row.keywords = manifest.keywords.join(QLatin1Char(','));
    row.tags = manifest.tags.join(QLatin1Char(','));
    row.createdAt = parseDate(manifest.createdAt);
    row.modifiedAt = parseDate(manifest.modifiedAt);
    // Re-seeding keeps the time of the first insertion.
    if (!row.insertedAt)
        row.insertedAt = QDateTime::currentDateTimeUtc();
    m_library.dataStore().saveLumaveil(row);
    tovrani::logInfo(QStringLiteral("Seeded bundled default Lumaveil ") + identifier);
}

} // namespace lumaveil
