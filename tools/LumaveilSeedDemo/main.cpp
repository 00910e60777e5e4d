// Demo catalog for the embedded record store.
//   LumaveilSeedDemo [--root DIR] --list        the demo entries, one "<media> <ffmpeg source>" a line
//   LumaveilSeedDemo [--root DIR] --names       the record names of the demo lumaveils, "<media> <name>" a line
//   LumaveilSeedDemo [--root DIR] --is-empty    exit 0 when the store needs seeding (it holds no catalog
//                                               records, or a demo catalog of old record names), else 3
//   LumaveilSeedDemo [--root DIR] --media DIR   writes the records; DIR holds <media>.mp4, <media>-thumb.jpg
//                                               and <media>-preview.mp4 for every entry. Does nothing when
//                                               the store already holds a current catalog.
// Lumaveil records are named by fixed UUIDs made from the media names, the same at every seed, since
// lumaveil: links name only UUIDs. A demo catalog of older seeds, whose lumaveils were named after their
// media ("demo-arcade"), is replaced.
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "LumaveilKit/Records/CatalogStructureRecords.h"
#include "LumaveilKit/Records/CatalogVocabularies.h"
#include "LumaveilKit/Records/LumaveilRecord.h"
#include "Platform/Cloud/CloudError.h"
#include "Platform/Cloud/EmbeddedCloudContainer.h"
#include "Platform/Cloud/EmbeddedCloudDatabase.h"
#include "Platform/Cloud/RecordCoding.h"
#include "Platform/Files/AtomicFile.h"
#include "Platform/Media/HeicImage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

using namespace lumaveil;
using platform::RecordID;

namespace {

struct Entry {
    // The media's base name.
    const char* id;
    const char* title;
    LumaveilCategory category;
    const char* keywords;
    const char* colors;
    const char* motion;
    const char* source;
};

const Entry entries[] = {
    {"demo-test-pattern", "Test Pattern", LumaveilCategory::technology, "test pattern signal", "blue yellow", "medium", "testsrc2"},
    {"demo-mandelbrot", "Mandelbrot Dive", LumaveilCategory::abstract, "fractal mandelbrot dive", "purple blue", "slow", "mandelbrot"},
    {"demo-life", "Game of Life", LumaveilCategory::scifi, "life cells automaton", "green black", "dynamic",
        "life=mold=10:ratio=0.5:death_color=#102010:life_color=#60ff60"},
    {"demo-cellauto", "Cellular Rule", LumaveilCategory::abstract, "cellular automaton rule", "white black", "dynamic", "cellauto=rule=110"},
    {"demo-gradients", "Soft Gradients", LumaveilCategory::abstract, "gradient soft colour", "pink orange", "slow", "gradients=speed=0.02"},
    {"demo-sunset", "Sunset Bands", LumaveilCategory::landscape, "sunset sky horizon", "orange red", "slow",
        "gradients=c0=orange:c1=purple:speed=0.01"},
    {"demo-ocean", "Ocean Calm", LumaveilCategory::landscape, "ocean water calm", "blue teal", "static", "gradients=c0=navy:c1=teal:speed=0.005"},
    {"demo-arcade", "Arcade Grid", LumaveilCategory::gaming, "arcade grid retro", "magenta cyan", "dynamic", "testsrc"},
    {"demo-bars", "Colour Bars", LumaveilCategory::moviesTv, "bars broadcast colour", "red green blue", "static", "smptehdbars"},
    {"demo-rainbow", "Rainbow Sweep", LumaveilCategory::music, "rainbow sweep hue", "red yellow green", "medium", "rgbtestsrc"},
    {"demo-nebula", "Nebula Drift", LumaveilCategory::scifi, "nebula space drift", "purple black", "slow",
        "mandelbrot=start_scale=0.5:end_scale=0.2"},
    {"demo-pixels", "Pixel Rain", LumaveilCategory::gaming, "pixel rain noise", "green black", "dynamic", "cellauto=rule=30"},
};

// The record name of the demo lumaveil made from media `media` (and of its variants, "<media>-night"):
// a name-based UUID, so every seed names it the same.
QString recordName(const QString& media)
{
    static const QUuid demoNamespace(QStringLiteral("{6D1E0C52-3A7B-4F0E-9C55-1B8E2F4A7D90}"));
    return QUuid::createUuidV5(demoNamespace, media).toString(QUuid::WithoutBraces).toUpper();
}

struct Options {
    QString root = platform::EmbeddedCloudContainer::defaultRootPath(CloudKitManager::containerIdentifier);
    QString media;
    bool list = false;
    bool names = false;
    bool isEmpty = false;
};

// The lumaveils an older seed named after their media, with their thumbnail, asset and preview records.
std::vector<RecordID> oldDemoRecords(platform::EmbeddedCloudDatabase& database)
{
    std::vector<RecordID> names;
    std::optional<platform::QueryCursor> cursor;
    bool first = true;
    while (first || cursor) {
        auto query = first ? std::make_unique<platform::QueryOperation>(platform::Query(LumaveilRecord::recordType))
                           : std::make_unique<platform::QueryOperation>(*cursor);
        first = false;
        std::exception_ptr failure;
        query->desiredKeys = QStringList{};
        query->recordMatchedBlock = [&](const RecordID& id, const platform::RecordResult&) {
            if (id.recordName.startsWith(QLatin1String("demo-")))
                names.push_back(id);
        };
        query->queryResultBlock = [&](const std::optional<platform::QueryCursor>& next, std::exception_ptr error) {
            cursor = next;
            failure = error;
        };
        database.run(*query);
        if (failure)
            std::rethrow_exception(failure);
    }
    std::vector<RecordID> candidates;
    for (const RecordID& id : names)
        for (const char* suffix : {"", "-thumbnail", "-asset", "-preview"})
            candidates.push_back(RecordID(id.recordName + QString::fromLatin1(suffix)));
    std::vector<RecordID> existing;
    platform::FetchRecordsOperation fetch(candidates);
    fetch.desiredKeys = QStringList{};
    fetch.perRecordResultBlock = [&](const RecordID& id, const platform::RecordResult& result) {
        if (result.isSuccess())
            existing.push_back(id);
    };
    fetch.fetchRecordsResultBlock = [](std::exception_ptr) {};
    if (!candidates.empty())
        database.run(fetch);
    return existing;
}

bool hasRecords(platform::EmbeddedCloudDatabase& database)
{
    for (const QString& type : {LumaveilRecord::recordType, CatalogRecord::recordType, CatalogPageRecord::recordType, CategoryRecord::recordType}) {
        platform::QueryOperation query{platform::Query(type)};
        query.resultsLimit = 1;
        bool found = false;
        std::exception_ptr failure;
        query.recordMatchedBlock = [&](const RecordID&, const platform::RecordResult&) { found = true; };
        query.queryResultBlock = [&](const std::optional<platform::QueryCursor>&, std::exception_ptr error) { failure = error; };
        database.run(query);
        if (failure)
            std::rethrow_exception(failure);
        if (found)
            return true;
    }
    return false;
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

// The catalog publishes HEIC thumbnails: the demo's JPEG one as HEIC beside it (made once, shared by
// the variants), with an embedded thumbnail for small cards.
QString heicThumbnail(const QString& jpeg)
{
    QString heic = jpeg;
    heic.replace(QStringLiteral("-thumb.jpg"), QStringLiteral("-thumb.heic"));
    if (QFileInfo(heic).size() > 0)
        return heic;
    const QImage image(jpeg);
    const auto encoded = image.isNull() ? std::nullopt : platform::HeicImage::encode(image, 0.8, platform::HeicImage::Thumbnail::embed);
    if (!encoded)
        throw std::runtime_error("the thumbnail " + jpeg.toStdString() + " could not be made HEIC");
    try {
        platform::writeFileAtomically(heic, *encoded);
    } catch (const platform::FileWriteError& error) {
        throw std::runtime_error("the thumbnail " + jpeg.toStdString() + " could not be made HEIC: " + error.what());
    }
    return heic;
}

// The records of one demo lumaveil (thumbnail, asset, preview clip, lumaveil) over the media of `e`,
// and its catalog entry as shelves carry it.
struct DemoLumaveil {
    std::vector<platform::RecordPtr> records;
    LumaveilCatalogItem item;
};

DemoLumaveil makeLumaveil(const Entry& e, const QString& id, const QString& title, const QString& media, int popularity)
{
    const QString base = QString::fromLatin1(e.id);
    const QString video = media + "/" + base + ".mp4", thumb = media + "/" + base + "-thumb.jpg", preview = media + "/" + base + "-preview.mp4";
    ThumbnailRecord thumbnail(platform::makeRecord(ThumbnailRecord::recordType, RecordID(id + "-thumbnail")));
    thumbnail.setImage(CloudAsset{heicThumbnail(thumb)});
    AssetRecord asset(platform::makeRecord(AssetRecord::recordType, RecordID(id + "-asset")));
    asset.setResource(CloudAsset{video});
    AssetRecord clip(platform::makeRecord(AssetRecord::recordType, RecordID(id + "-preview")));
    clip.setResource(CloudAsset{preview});
    LumaveilRecord lumaveil(platform::makeRecord(LumaveilRecord::recordType, RecordID(id)));
    lumaveil.setTitle(title);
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
    lumaveil.setFileSize(QFileInfo(video).size());
    lumaveil.setChecksum(sha256(video).value_or(QString()));
    lumaveil.setPopularityScore(popularity);
    lumaveil.setType(QStringLiteral("video"));
    LumaveilCatalogItem item(id, title, thumbnail.recordID().recordName, lumaveil.version(), clip.recordID().recordName,
        platform::RecordCoding::archive(*lumaveil.record()));
    return {{thumbnail.record(), asset.record(), clip.record(), lumaveil.record()}, std::move(item)};
}

int seed(platform::EmbeddedCloudDatabase& database, const QString& media, std::vector<RecordID> replaced)
{
    std::vector<platform::RecordPtr> records;
    std::map<QString, LumaveilCatalogItem> items;
    auto add = [&](DemoLumaveil demo) {
        records.insert(records.end(), demo.records.begin(), demo.records.end());
        const QString id = demo.item.lumaveilId;
        items.emplace(id, std::move(demo.item));
        return ref(RecordID(id));
    };
    ReferenceList all;
    for (const Entry& e : entries) {
        const QString id = QString::fromLatin1(e.id);
        for (const char* suffix : {".mp4", "-thumb.jpg", "-preview.mp4"}) {
            const QString file = media + "/" + id + QString::fromLatin1(suffix);
            if (QFileInfo(file).size() <= 0) {
                std::fprintf(stderr, "❌ Missing demo media %s\n", qPrintable(file));
                return 1;
            }
        }
        all.push_back(add(makeLumaveil(e, recordName(id), QString::fromUtf8(e.title), media, int(records.size() % 7))));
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
    auto shelf = [&](const QString& id, const QString& title, const QString& style, ReferenceList lumaveils) {
        ShelfSectionRecord record(platform::makeRecord(ShelfSectionRecord::recordType, RecordID(id)));
        record.setIdentifier(id);
        record.setTitle(title);
        record.setStyle(style);
        nlohmann::json coded = nlohmann::json::array();
        for (const platform::Reference& reference : lumaveils)
            coded.push_back(items.at(reference.recordID.recordName));
        record.setItems(QByteArray::fromStdString(coded.dump()));
        record.setLumaveils(std::move(lumaveils));
        records.push_back(record.record());
        return ref(record.recordID());
    };
    // Discover's own page: 30 more lumaveils made from the same demo media, so its three shelves hold
    // 42 distinct ones (trending 20, a regular shelf 10, the newest 12).
    const char* const variants[] = {"Night", "Dawn", "Deep"};
    ReferenceList discover = all;
    for (int k = 0; k < 30; ++k) {
        const Entry& e = entries[k % std::size(entries)];
        const QString variant = QString::fromLatin1(variants[k / std::size(entries)]);
        const QString id = recordName(QString::fromLatin1(e.id) + QStringLiteral("-") + variant.toLower());
        discover.push_back(add(makeLumaveil(e, id, QString::fromUtf8(e.title) + QStringLiteral(" ") + variant, media, k % 7)));
    }
    auto routedShelf = [&](const QString& id, const QString& title, const QString& route, ReferenceList lumaveils) {
        const auto reference = shelf(id, title, QStringLiteral("regular"), std::move(lumaveils));
        ShelfSectionRecord record(records.back());
        record.setDetailRoute(route);
        return reference;
    };
    const auto trending =
        routedShelf("discover_trending", "Trending Now", "/browse?sort=popular", ReferenceList(discover.begin(), discover.begin() + 20));
    const auto calm = routedShelf("discover_calm", "Calm Motion", "/search/calm", ReferenceList(discover.begin() + 20, discover.begin() + 30));
    const auto newest = routedShelf("discover_new", "New Arrivals", "/browse", ReferenceList(discover.begin() + 30, discover.end()));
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
    CatalogRecord catalog(platform::makeRecord(CatalogRecord::recordType, RecordID("main_discover_v2")));
    catalog.setIdentifier("main_discover_v2");
    catalog.setPages({ref(mainPage.recordID()), ref(page.recordID())});
    records.push_back(catalog.record());
    // The shelves, pages and the catalog keep their names and are written over; the old lumaveils go in
    // the same step.
    platform::ModifyRecordsOperation operation;
    operation.recordsToSave = std::move(records);
    operation.recordIDsToDelete = std::move(replaced);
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
    if (!operation.recordIDsToDelete.empty())
        std::printf("ℹ️ The demo catalog of an older seed was replaced\n");
    std::printf("✅ Demo catalog written: %d lumaveils\n", int(discover.size()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--root" && i + 1 < args.size())
            options.root = args[++i];
        else if (args[i] == "--media" && i + 1 < args.size())
            options.media = args[++i];
        else if (args[i] == "--list")
            options.list = true;
        else if (args[i] == "--names")
            options.names = true;
        else if (args[i] == "--is-empty")
            options.isEmpty = true;
        else {
            std::fprintf(stderr, "usage: LumaveilSeedDemo [--root DIR] (--list | --names | --is-empty | --media DIR)\n");
            return 2;
        }
    }
    if (options.list) {
        for (const Entry& e : entries)
            std::printf("%s %s\n", e.id, e.source);
        return 0;
    }
    if (options.names) {
        for (const Entry& e : entries)
            std::printf("%s %s\n", e.id, qPrintable(recordName(QString::fromLatin1(e.id))));
        return 0;
    }
    try {
        platform::EmbeddedCloudDatabase database(options.root, [] { return std::optional<QString>(QStringLiteral("_demoCatalog")); });
        std::vector<RecordID> replaced = oldDemoRecords(database);
        if (replaced.empty() && hasRecords(database)) {
            if (options.isEmpty)
                return 3;
            std::printf("ℹ️ The record store already holds a catalog; nothing seeded\n");
            return 0;
        }
        if (options.isEmpty)
            return 0;
        if (options.media.isEmpty()) {
            std::fprintf(stderr, "LumaveilSeedDemo: --media DIR is required\n");
            return 2;
        }
        return seed(database, options.media, std::move(replaced));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "❌ Seeding failed: %s\n", error.what());
        return 1;
    }
}
