#include "LumaveilKit/Catalog/DemoCatalog.h"

#include "LumaveilKit/Catalog/CatalogTrendingService.h"
#include "LumaveilKit/Cloud/TrendingHistoryPolicy.h"
#include "LumaveilKit/Records/CatalogStructureRecords.h"
#include "LumaveilKit/Records/CatalogVocabularies.h"
#include "LumaveilKit/Records/GalleryLinks.h"
#include "LumaveilKit/Records/LumaveilCatalogItem.h"
#include "LumaveilKit/Records/LumaveilRecord.h"
#include "Platform/Cloud/CloudError.h"
#include "Platform/Cloud/RecordCoding.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Media/HeicImage.h"
#include "TovraniFoundation/Bundle.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

namespace lumaveil::DemoCatalog {

using platform::RecordID;

namespace {

struct Entry {
    const char* id;
    const char* title;
    LumaveilCategory category;
    // The record's keywords: the title's words and the subject's, each shared by at most two entries, so
    // that one blocked tag takes at most two entries' lumaveils off any shelf. A calm entry (see
    // calmKeywords) has one of those keywords.
    const char* keywords;
    const char* colors;
    const char* motion;
    const char* source;
};

const Entry entries[] = {
    {"demo-test-pattern", "Test Pattern", LumaveilCategory::technology, "test pattern signal", "blue yellow", "medium", "testsrc2"},
    {"demo-mandelbrot", "Mandelbrot Dive", LumaveilCategory::abstract, "mandelbrot dive fractal slow", "purple blue", "slow", "mandelbrot"},
    {"demo-life", "Game of Life", LumaveilCategory::scifi, "game life cells automaton", "green black", "dynamic",
        "life=mold=10:ratio=0.5:death_color=#102010:life_color=#60ff60"},
    {"demo-cellauto", "Cellular Rule", LumaveilCategory::abstract, "cellular rule automaton", "white black", "dynamic", "cellauto=rule=110"},
    {"demo-gradients", "Soft Gradients", LumaveilCategory::abstract, "soft gradients colour calm", "pink orange", "slow", "gradients=speed=0.02"},
    {"demo-sunset", "Sunset Bands", LumaveilCategory::landscape, "sunset bands sky horizon still", "orange red", "slow",
        "gradients=c0=orange:c1=purple:speed=0.01"},
    {"demo-ocean", "Ocean Calm", LumaveilCategory::landscape, "ocean calm water", "blue teal", "static", "gradients=c0=navy:c1=teal:speed=0.005"},
    {"demo-arcade", "Arcade Grid", LumaveilCategory::gaming, "arcade grid retro", "magenta cyan", "dynamic", "testsrc"},
    {"demo-bars", "Colour Bars", LumaveilCategory::moviesTv, "colour bars broadcast still", "red green blue", "static", "smptehdbars"},
    {"demo-rainbow", "Rainbow Sweep", LumaveilCategory::music, "rainbow sweep hue", "red yellow green", "medium", "rgbtestsrc"},
    {"demo-nebula", "Nebula Drift", LumaveilCategory::scifi, "nebula drift space slow", "purple black", "slow",
        "mandelbrot=start_scale=0.5:end_scale=0.2"},
    {"demo-pixels", "Pixel Rain", LumaveilCategory::gaming, "pixel rain noise", "green black", "dynamic", "cellauto=rule=30"},
};

// The keywords of the calm entries, the "Calm Motion" shelf's route.
const char* const calmKeywords[] = {"calm", "slow", "still"};

// Every entry has these variants, made from its media, in this order; the first three (and their record
// names) are those of earlier seeds.
const char* const variants[] = {"Night", "Dawn", "Deep", "Mist", "Ember", "Frost"};
// Statistics of this many weeks, the newest the week of the seed: "this week" compares the newest
// two (and the one before), "this month" the newest with the one four weeks earlier.
constexpr int statisticsWeeks = 6;
// The version of what seed() writes; a store holding the demo catalog of an older version is seeded
// again (the lumaveils keep their record names). Kept in the catalog record's seedVersionKey.
constexpr std::int64_t seedVersion = 3;
const QString seedVersionKey = QStringLiteral("demoSeedVersion");
const QString catalogRecordName = QStringLiteral("main_discover_v2");

bool isCalm(const Entry& e)
{
    const QStringList keywords = QString::fromLatin1(e.keywords).split(' ');
    return std::any_of(std::begin(calmKeywords), std::end(calmKeywords), [&](const char* k) { return keywords.contains(QLatin1String(k)); });
}

// One demo lumaveil: its record name, title and the entry whose media and vocabulary it takes.
struct DemoItem {
    QString name;
    QString title;
    const Entry* entry;
};

// The twelve entries' own lumaveils, then each variant of every entry.
std::vector<DemoItem> demoItems()
{
    std::vector<DemoItem> items;
    for (const Entry& e : entries)
        items.push_back({recordName(QString::fromLatin1(e.id)), QString::fromUtf8(e.title), &e});
    for (const char* word : variants) {
        const QString variant = QString::fromLatin1(word);
        for (const Entry& e : entries)
            items.push_back({recordName(QString::fromLatin1(e.id) + QLatin1Char('-') + variant.toLower()),
                QString::fromUtf8(e.title) + QLatin1Char(' ') + variant, &e});
    }
    return items;
}

// Discover's shelves, each entry's lumaveils dealt round-robin over the entries so that neighbours
// differ: "Trending Now" takes the first two of each calm entry and three of every other, "Calm Motion"
// four more of each calm entry, "New Arrivals" the rest. Each shelf keeps its minimum of ten (Trending
// Now twenty, ten of them for the hero) when one tag hides two entries.
struct DiscoverShelves {
    std::vector<const DemoItem*> trending, calm, newest;
};

DiscoverShelves discoverShelves(const std::vector<DemoItem>& items)
{
    std::map<const Entry*, std::vector<const DemoItem*>> byEntry;
    for (const DemoItem& item : items)
        byEntry[item.entry].push_back(&item);
    DiscoverShelves shelves;
    const size_t perEntry = 1 + std::size(variants);
    for (size_t round = 0; round < perEntry; ++round) {
        for (const Entry& e : entries) {
            const DemoItem* item = byEntry.at(&e)[round];
            const size_t trendingCount = isCalm(e) ? 2 : 3;
            const size_t calmCount = isCalm(e) ? 4 : 0;
            if (round < trendingCount)
                shelves.trending.push_back(item);
            else if (round < trendingCount + calmCount)
                shelves.calm.push_back(item);
            else
                shelves.newest.push_back(item);
        }
    }
    return shelves;
}

// "Trending Now" lists the catalog in the trending order: the route of the Browse page sorted by this
// week's growth (the statistics and trending history seeded below).
const QString trendingRoute = QStringLiteral("/lumaveils/trending");

QString calmRoute()
{
    QStringList keywords;
    for (const char* keyword : calmKeywords)
        keywords << QString::fromLatin1(keyword);
    return BrowseSectionQuery({}, keywords).detailRoute();
}

// The records of a query of `type`, or only whether there is one (`limit` 1); throws the store's error.
std::vector<RecordID> recordNames(platform::EmbeddedCloudDatabase& database, const QString& type, std::optional<int> limit = std::nullopt)
{
    std::vector<RecordID> names;
    std::optional<platform::QueryCursor> cursor;
    bool first = true;
    while (first || cursor) {
        auto query = first ? std::make_unique<platform::QueryOperation>(platform::Query(type)) : std::make_unique<platform::QueryOperation>(*cursor);
        first = false;
        std::exception_ptr failure;
        query->desiredKeys = QStringList{};
        if (limit)
            query->resultsLimit = *limit;
        query->recordMatchedBlock = [&](const RecordID& id, const platform::RecordResult&) { names.push_back(id); };
        query->queryResultBlock = [&](const std::optional<platform::QueryCursor>& next, std::exception_ptr error) {
            cursor = next;
            failure = error;
        };
        database.run(*query);
        if (failure)
            std::rethrow_exception(failure);
        if (limit)
            break;
    }
    return names;
}

// Runs `fetch`, whose per-record block sees what the store holds; throws the store's error. Missing
// records are no error here (a fetch whose records are missing fails as a whole with per-record errors).
void runFetch(platform::EmbeddedCloudDatabase& database, platform::FetchRecordsOperation& fetch)
{
    std::exception_ptr failure;
    fetch.fetchRecordsResultBlock = [&](std::exception_ptr error) { failure = error; };
    database.run(fetch);
    if (!failure)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const platform::CloudError& error) {
        if (error.code() != platform::CloudError::Code::partialFailure)
            throw;
    }
}

// Which of `candidates` the store holds; throws the store's error.
std::vector<RecordID> existingRecords(platform::EmbeddedCloudDatabase& database, std::vector<RecordID> candidates)
{
    std::vector<RecordID> existing;
    if (candidates.empty())
        return existing;
    platform::FetchRecordsOperation fetch(std::move(candidates));
    fetch.desiredKeys = QStringList{};
    fetch.perRecordResultBlock = [&](const RecordID& id, const platform::RecordResult& result) {
        if (result.isSuccess())
            existing.push_back(id);
    };
    runFetch(database, fetch);
    return existing;
}

// The lumaveils an older seed named after their media, with their thumbnail, asset and preview records.
std::vector<RecordID> oldDemoRecords(platform::EmbeddedCloudDatabase& database)
{
    std::vector<RecordID> candidates;
    for (const RecordID& id : recordNames(database, LumaveilRecord::recordType)) {
        if (!id.recordName.startsWith(QLatin1String("demo-")))
            continue;
        for (const char* suffix : {"", "-thumbnail", "-asset", "-preview"})
            candidates.push_back(RecordID(id.recordName + QString::fromLatin1(suffix)));
    }
    return existingRecords(database, std::move(candidates));
}

bool hasCatalogRecords(platform::EmbeddedCloudDatabase& database)
{
    for (const QString& type : {LumaveilRecord::recordType, CatalogRecord::recordType, CatalogPageRecord::recordType, CategoryRecord::recordType}) {
        if (!recordNames(database, type, 1).empty())
            return true;
    }
    return false;
}

// Whether the store's catalog is a demo catalog (its first lumaveil is the demo's) written by an older
// seed (one without the version, or a smaller one). Another catalog is never replaced.
bool holdsOlderSeed(platform::EmbeddedCloudDatabase& database)
{
    const RecordID catalogID(catalogRecordName);
    const RecordID demoLumaveil(recordName(QString::fromLatin1(entries[0].id)));
    platform::FetchRecordsOperation fetch({catalogID, demoLumaveil});
    fetch.desiredKeys = QStringList{seedVersionKey};
    std::optional<std::int64_t> version;
    bool hasCatalog = false;
    bool hasDemo = false;
    fetch.perRecordResultBlock = [&](const RecordID& id, const platform::RecordResult& result) {
        if (!result.isSuccess())
            return;
        if (id == demoLumaveil) {
            hasDemo = true;
            return;
        }
        hasCatalog = true;
        if (const platform::FieldValue* value = result.record->value(seedVersionKey); value && value->holds<std::int64_t>())
            version = *value->get<std::int64_t>();
    };
    runFetch(database, fetch);
    return hasCatalog && hasDemo && version.value_or(0) < seedVersion;
}

std::optional<QString> sha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

platform::Reference ref(const RecordID& id)
{
    return platform::Reference{id};
}

// The HEIC picture of JPEG `jpeg` at `heic`, with an embedded thumbnail for small cards.
void writeHeic(const QString& jpeg, const QString& heic)
{
    const QImage image(jpeg);
    const auto encoded = image.isNull() ? std::nullopt : platform::HeicImage::encode(image, 0.8, platform::HeicImage::Thumbnail::embed);
    if (!encoded)
        throw std::runtime_error("the thumbnail " + jpeg.toStdString() + " could not be made HEIC");
    try {
        platform::writeFileAtomically(heic, *encoded);
    } catch (const platform::FileWriteError& error) {
        throw std::runtime_error("the thumbnail " + jpeg.toStdString() + " could not be made HEIC: " + error.what());
    }
}

// The media files of one entry; a JPEG thumbnail is made HEIC in `scratch` (the media folder may be
// read-only).
struct MediaFiles {
    QString video, thumbnail, preview;
};

MediaFiles mediaFiles(const Entry& e, const QString& folder, const QString& scratch)
{
    const QString base = folder + QLatin1Char('/') + QString::fromLatin1(e.id);
    MediaFiles files{base + QStringLiteral(".mp4"), base + QStringLiteral("-thumb.heic"), base + QStringLiteral("-preview.mp4")};
    if (QFileInfo(files.thumbnail).size() <= 0 && QFileInfo(base + QStringLiteral("-thumb.jpg")).size() > 0) {
        files.thumbnail = scratch + QLatin1Char('/') + QString::fromLatin1(e.id) + QStringLiteral("-thumb.heic");
        writeHeic(base + QStringLiteral("-thumb.jpg"), files.thumbnail);
    }
    for (const QString& file : {files.video, files.thumbnail, files.preview}) {
        if (QFileInfo(file).size() <= 0)
            throw std::runtime_error("the demo media " + file.toStdString() + " is missing");
    }
    return files;
}

struct SeededLumaveil {
    std::vector<platform::RecordPtr> records;
    LumaveilCatalogItem item;
};

SeededLumaveil makeLumaveil(const DemoItem& demo, const MediaFiles& files, int popularity)
{
    const Entry& e = *demo.entry;
    ThumbnailRecord thumbnail(platform::makeRecord(ThumbnailRecord::recordType, RecordID(demo.name + "-thumbnail")));
    thumbnail.setImage(CloudAsset{files.thumbnail});
    AssetRecord asset(platform::makeRecord(AssetRecord::recordType, RecordID(demo.name + "-asset")));
    asset.setResource(CloudAsset{files.video});
    AssetRecord clip(platform::makeRecord(AssetRecord::recordType, RecordID(demo.name + "-preview")));
    clip.setResource(CloudAsset{files.preview});
    LumaveilRecord lumaveil(platform::makeRecord(LumaveilRecord::recordType, RecordID(demo.name)));
    lumaveil.setTitle(demo.title);
    lumaveil.setThumbnail(ref(thumbnail.recordID()));
    lumaveil.setAsset(ref(asset.recordID()));
    lumaveil.setPreview(ref(clip.recordID()));
    lumaveil.setCategoryIdentifier(lumaveil::id(e.category));
    lumaveil.setKeywords(QString::fromLatin1(e.keywords).split(' '));
    lumaveil.setColors(QString::fromLatin1(e.colors).split(' '));
    lumaveil.setMotionLevel(QString::fromLatin1(e.motion));
    lumaveil.setResolutionTier(QStringLiteral("HD"));
    lumaveil.setWidth(1280);
    lumaveil.setHeight(720);
    lumaveil.setAspectRatio(1280.0 / 720.0);
    lumaveil.setDuration(3);
    lumaveil.setFileSize(QFileInfo(files.video).size());
    lumaveil.setChecksum(sha256(files.video).value_or(QString()));
    lumaveil.setPopularityScore(popularity);
    lumaveil.setType(QStringLiteral("video"));
    LumaveilCatalogItem item(demo.name, demo.title, thumbnail.recordID().recordName, lumaveil.version(), clip.recordID().recordName,
        platform::RecordCoding::archive(*lumaveil.record()));
    return {{thumbnail.record(), asset.record(), clip.record(), lumaveil.record()}, std::move(item)};
}

// The statistics of the week `weeksAgo` weeks before the newest: each lumaveil gains every week, some
// faster, a few faster each week, and the "Trending Now" shelf's lumaveils gain most in the newest
// week, the more the earlier they come on the shelf.
CatalogTrendingService::Stats weekStats(const std::vector<DemoItem>& items, int weeksAgo)
{
    const int weeksIn = statisticsWeeks - 1 - weeksAgo;
    const std::vector<const DemoItem*> trending = discoverShelves(items).trending;
    CatalogTrendingService::Stats stats;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::int64_t growth = 1 + std::int64_t(i * 5 % 9);
        const std::int64_t speedUp = i % 4 == 0 ? std::int64_t(weeksIn) * weeksIn : 0;
        std::int64_t library = 4 + std::int64_t(i * 7 % 13) + growth * weeksIn + speedUp;
        const auto onShelf = std::find(trending.begin(), trending.end(), &items[i]);
        if (weeksAgo == 0 && onShelf != trending.end())
            library += 40 + 20 * std::int64_t(trending.end() - onShelf);
        stats.emplace(items[i].name, LumaveilStats{library, library / 3});
    }
    return stats;
}

// The lumaveils trending `weeksAgo` (1 to 4) weeks ago: two a week, none of them on today's shelf.
std::vector<QString> historyNames(const std::vector<DemoItem>& items, int weeksAgo)
{
    const std::vector<const DemoItem*> newest = discoverShelves(items).newest;
    return {newest[size_t(weeksAgo) * 2 - 2]->name, newest[size_t(weeksAgo) * 2 - 1]->name};
}

// The trending order of the seeded statistics and history, as the trending service ranks them.
QStringList trendingOrder(const std::vector<DemoItem>& items)
{
    std::vector<std::pair<int, QSet<QString>>> weeks;
    for (int weeksAgo = 1; weeksAgo <= 4; ++weeksAgo) {
        QSet<QString> names;
        for (const QString& name : historyNames(items, weeksAgo))
            names.insert(name);
        weeks.emplace_back(weeksAgo, std::move(names));
    }
    QStringList order;
    for (const CatalogTrendingService::Candidate& candidate : CatalogTrendingService::rankCandidates(
             weekStats(items, 0), weekStats(items, 1), weekStats(items, 2), TrendingHistoryPolicy::mostRecentAppearance(weeks)))
        order << candidate.lumaveilID;
    return order;
}

// The statistics of the six weeks up to `now`, the trending history of the four weeks before (damped
// in the ranking) and the keyword index: one record per keyword and title, counted over the lumaveils.
std::vector<platform::RecordPtr> activityRecords(const QDateTime& now)
{
    std::vector<platform::RecordPtr> records;
    const std::vector<DemoItem> items = demoItems();
    for (int weeksAgo = 0; weeksAgo < statisticsWeeks; ++weeksAgo) {
        PeriodStatsRecord period(platform::makeRecord(
            PeriodStatsRecord::recordType, RecordID(QStringLiteral("period-") + CatalogTrendingService::weekIdentifier(weeksAgo, now))));
        period.encodeStats(weekStats(items, weeksAgo));
        records.push_back(period.record());
    }
    for (int weeksAgo = 1; weeksAgo <= 4; ++weeksAgo) {
        TrendingHistoryRecord history(
            platform::makeRecord(TrendingHistoryRecord::recordType, CatalogTrendingService::trendingHistoryRecordID(weeksAgo, now)));
        ReferenceList lumaveils;
        for (const QString& name : historyNames(items, weeksAgo))
            lumaveils.push_back(ref(RecordID(name)));
        history.setLumaveils(std::move(lumaveils));
        records.push_back(history.record());
    }
    // Every word of an entry's title is among its keywords, so a title found here finds its lumaveils.
    std::map<QString, std::int64_t> counts;
    for (const DemoItem& item : items) {
        for (const QString& keyword : QString::fromLatin1(item.entry->keywords).split(' '))
            ++counts[keyword];
        ++counts[QString::fromUtf8(item.entry->title)];
    }
    for (const auto& [keyword, count] : counts) {
        const QString lowered = keyword.toLower();
        SearchIndexRecord index(
            platform::makeRecord(SearchIndexRecord::recordType, RecordID(QStringLiteral("search-") + QString(lowered).replace(' ', '-'))));
        index.setKeyword(keyword);
        index.setTokens(lowered.split(' ', Qt::SkipEmptyParts));
        index.setCount(count);
        records.push_back(index.record());
    }
    return records;
}

// Saves `records` and deletes `deleted` in one step; throws the first failing record's error.
void write(platform::EmbeddedCloudDatabase& database, std::vector<platform::RecordPtr> records, std::vector<RecordID> deleted = {})
{
    platform::ModifyRecordsOperation operation;
    operation.recordsToSave = std::move(records);
    operation.recordIDsToDelete = std::move(deleted);
    operation.savePolicy = platform::ModifyRecordsOperation::SavePolicy::allKeys;
    std::exception_ptr failure;
    QString failedRecord;
    auto noteFailure = [&](const RecordID& id, std::exception_ptr error) {
        if (!error || !failedRecord.isEmpty())
            return;
        // The record that failed, not the others of the batch it took down.
        try {
            std::rethrow_exception(error);
        } catch (const platform::CloudError& e) {
            if (e.code() != platform::CloudError::Code::batchRequestFailed)
                failedRecord = id.recordName + QStringLiteral(": ") + e.localizedDescription();
        } catch (const std::exception& e) {
            failedRecord = id.recordName + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
    };
    operation.perRecordSaveBlock = [&](const RecordID& id, const platform::RecordResult& result) { noteFailure(id, result.error); };
    operation.perRecordDeleteBlock = noteFailure;
    operation.modifyRecordsResultBlock = [&](std::exception_ptr error) { failure = error; };
    database.run(operation);
    if (failure && !failedRecord.isEmpty())
        throw std::runtime_error(failedRecord.toStdString());
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

std::vector<MediaEntry> media()
{
    std::vector<MediaEntry> list;
    for (const Entry& e : entries)
        list.push_back({QString::fromLatin1(e.id), QString::fromLatin1(e.source)});
    return list;
}

QString recordName(const QString& media)
{
    static const QUuid demoNamespace(QStringLiteral("{6D1E0C52-3A7B-4F0E-9C55-1B8E2F4A7D90}"));
    return QUuid::createUuidV5(demoNamespace, media).toString(QUuid::WithoutBraces).toUpper();
}

QString defaultMediaFolder()
{
    return tovrani::Bundle::main().resourceDirectory() + QStringLiteral("/demo-catalog");
}

bool needsSeeding(platform::EmbeddedCloudDatabase& database)
{
    return !oldDemoRecords(database).empty() || !hasCatalogRecords(database) || holdsOlderSeed(database);
}

int seed(platform::EmbeddedCloudDatabase& database, const QString& mediaFolder, const QDateTime& now)
{
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw std::runtime_error("no temporary folder for the demo thumbnails: " + scratch.errorString().toStdString());
    std::map<const Entry*, MediaFiles> files;
    for (const Entry& e : entries)
        files.emplace(&e, mediaFiles(e, mediaFolder, scratch.path()));

    std::vector<platform::RecordPtr> records;
    std::map<QString, LumaveilCatalogItem> items;
    ReferenceList all;
    const std::vector<DemoItem> demo = demoItems();
    for (size_t i = 0; i < demo.size(); ++i) {
        SeededLumaveil seeded =
            makeLumaveil(demo[i], files.at(demo[i].entry), i < std::size(entries) ? int(records.size() % 7) : int((i - std::size(entries)) % 7));
        records.insert(records.end(), seeded.records.begin(), seeded.records.end());
        items.emplace(demo[i].name, std::move(seeded.item));
        if (i < std::size(entries))
            all.push_back(ref(RecordID(demo[i].name)));
    }
    for (LumaveilCategory category : allCases<LumaveilCategory>()) {
        CategoryRecord record(platform::makeRecord(CategoryRecord::recordType, RecordID("category-" + id(category))));
        record.setIdentifier(id(category));
        record.setName(name(category));
        record.setSymbol(symbol(category));
        records.push_back(record.record());
    }
    int order = 0;
    for (LumaveilResolution tier : allCases<LumaveilResolution>()) {
        ResolutionRecord record(platform::makeRecord(ResolutionRecord::recordType, RecordID("resolution-" + rawValue(tier))));
        record.setIdentifier(rawValue(tier));
        record.setName(Resolution::shortName(tier));
        record.setSymbol(Resolution::symbol(tier));
        record.setMinWidth(Resolution::minDimensions(tier).width);
        record.setMinHeight(Resolution::minDimensions(tier).height);
        record.setDisplayOrder(order++);
        records.push_back(record.record());
    }
    // A shelf carries its lumaveils both as references and as coded catalog entries ("items"), which
    // the application's catalog keeps.
    auto shelf = [&](const QString& id, const QString& title, const QString& style, ReferenceList lumaveils, std::optional<QString> route = {}) {
        ShelfSectionRecord record(platform::makeRecord(ShelfSectionRecord::recordType, RecordID(id)));
        record.setIdentifier(id);
        record.setTitle(title);
        record.setStyle(style);
        if (route)
            record.setDetailRoute(*route);
        nlohmann::json coded = nlohmann::json::array();
        for (const platform::Reference& reference : lumaveils)
            coded.push_back(items.at(reference.recordID.recordName));
        record.setItems(QByteArray::fromStdString(coded.dump()));
        record.setLumaveils(std::move(lumaveils));
        records.push_back(record.record());
        return ref(record.recordID());
    };
    // Discover's own page: three shelves of distinct lumaveils, each "Show All" a route that lists them.
    const QString regular = QStringLiteral("regular");
    DiscoverShelves dealt = discoverShelves(demo);
    // The trending shelf in the order its "Show All" lists it.
    const QStringList ranked = trendingOrder(demo);
    std::stable_sort(dealt.trending.begin(), dealt.trending.end(),
        [&](const DemoItem* a, const DemoItem* b) { return ranked.indexOf(a->name) < ranked.indexOf(b->name); });
    const auto references = [](const std::vector<const DemoItem*>& shelfItems) {
        ReferenceList list;
        for (const DemoItem* item : shelfItems)
            list.push_back(ref(RecordID(item->name)));
        return list;
    };
    const auto trending = shelf("discover_trending", "Trending Now", regular, references(dealt.trending), trendingRoute);
    const auto calm = shelf("discover_calm", "Calm Motion", regular, references(dealt.calm), calmRoute());
    const auto newest = shelf("discover_new", "New Arrivals", regular, references(dealt.newest), QStringLiteral("/lumaveils/newest"));
    CatalogPageRecord mainPage(platform::makeRecord(CatalogPageRecord::recordType, RecordID("page-discover-main")));
    mainPage.setIdentifier("discover_main");
    mainPage.setTitle("Discover");
    mainPage.setSymbol("sparkles");
    mainPage.setSections({trending, calm, newest});
    records.push_back(mainPage.record());

    const auto featured = shelf("shelf-featured", "Featured", "hero", ReferenceList(all.begin(), all.begin() + 4));
    const auto fresh = shelf("shelf-new", "New and Noteworthy", "grid", ReferenceList(all.begin() + 4, all.end()));
    const auto abstract = shelf("shelf-abstract", "Abstract Motion", "row", {all[1], all[3], all[4]});
    CatalogPageRecord page(platform::makeRecord(CatalogPageRecord::recordType, RecordID("page-discover")));
    page.setIdentifier("discover");
    page.setTitle("Discover");
    page.setSymbol("sparkles");
    page.setLocalizedTitleKey("discover.title");
    page.setSections({featured, fresh, abstract});
    page.setMatchingInterests({"abstract", "sci-fi", "nature"});
    records.push_back(page.record());
    CatalogRecord catalog(platform::makeRecord(CatalogRecord::recordType, RecordID(catalogRecordName)));
    catalog.setIdentifier(catalogRecordName);
    catalog.setPages({ref(mainPage.recordID()), ref(page.recordID())});
    catalog.record()->setValue(seedVersionKey, platform::FieldValue(seedVersion));
    records.push_back(catalog.record());
    std::set<RecordID> written;
    for (platform::RecordPtr& record : activityRecords(now)) {
        written.insert(record->recordID());
        records.push_back(std::move(record));
    }
    // The shelves, pages and the catalog keep their names and are written over; the lumaveils of the
    // oldest seeds and the keywords an earlier seed indexed and this one does not go in the same step.
    std::vector<RecordID> deleted = oldDemoRecords(database);
    for (const RecordID& id : recordNames(database, SearchIndexRecord::recordType)) {
        if (!written.contains(id))
            deleted.push_back(id);
    }
    write(database, std::move(records), std::move(deleted));
    return int(demo.size());
}

bool refreshActivity(platform::EmbeddedCloudDatabase& database, const QDateTime& now)
{
    const RecordID demoLumaveil(recordName(QString::fromLatin1(entries[0].id)));
    const RecordID thisWeek(QStringLiteral("period-") + CatalogTrendingService::weekIdentifier(0, now));
    const std::vector<RecordID> found = existingRecords(database, {demoLumaveil, thisWeek});
    const bool holdsDemo = std::find(found.begin(), found.end(), demoLumaveil) != found.end();
    const bool hasThisWeek = std::find(found.begin(), found.end(), thisWeek) != found.end();
    if (!holdsDemo || hasThisWeek)
        return false;
    write(database, activityRecords(now));
    return true;
}

QString prepare(platform::EmbeddedCloudDatabase& database, const QString& mediaFolder, const QDateTime& now)
{
    if (needsSeeding(database)) {
        const int count = seed(database, mediaFolder, now);
        return QStringLiteral("Demo catalog written: %1 lumaveils").arg(count);
    }
    if (refreshActivity(database, now))
        return QStringLiteral("Demo catalog statistics written for the six weeks up to ") + CatalogTrendingService::weekIdentifier(0, now);
    return {};
}

void makeHeicThumbnails(const QString& mediaFolder)
{
    const QDir folder(mediaFolder);
    for (const QString& jpeg : folder.entryList({QStringLiteral("*-thumb.jpg")}, QDir::Files)) {
        const QString source = folder.filePath(jpeg);
        writeHeic(source, folder.filePath(QString(jpeg).replace(QStringLiteral("-thumb.jpg"), QStringLiteral("-thumb.heic"))));
        QFile::remove(source);
    }
}

} // namespace lumaveil::DemoCatalog
