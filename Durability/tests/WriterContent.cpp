/*
 * Writes numbered generations into one of four stores and reads them back to prove that what is
 * stored belongs to a single generation. Writer keeps the open objects its store needs and
 * replaces the content on each write; storedGeneration opens the store afresh and shares only
 * paths and content builders with it. Except for the index, where one ID carries the number, the
 * reader takes the generation from the store, rebuilds the expected content and compares.
 * updateSuite stands apart: it makes counted changes to the suite that can be added up afterwards.
 */
#include "Durability/tests/WriterContent.h"

#include "LumaveilKit/Aerial/AerialFiles.h"
#include "LumaveilKit/Aerial/AerialManifest.h"
#include "LumaveilKit/Wallpaper/WallpaperManager.h"

#include "Platform/Cloud/CloudError.h"
#include "Platform/Cloud/EmbeddedCloudDatabase.h"
#include "Platform/Defaults/PropertyList.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Log/LogSink.h"

#include "TovraniFoundation/Concurrency/Task.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace lumaveil::durability {

namespace {

constexpr int assetsPerManifest = 40;
const QString cloudRecordName = QStringLiteral("SURVIVOR");
const QString cloudRecordType = QStringLiteral("Survivor");

// A few kilobytes that name their generation throughout.
QString payload(qint64 generation)
{
    // Generation 12 gives "g12;" 400 times, 1600 characters.
    return QStringLiteral("g%1;").arg(generation).repeated(400);
}

QString indexPath(const QString& directory)
{
    return directory + QStringLiteral("/Index.plist");
}
QString entriesPath(const QString& directory)
{
    return directory + QStringLiteral("/entries.json");
}

// Being noreturn, it lets storedGeneration end a failed branch, and the function itself, without a
// return value.
[[noreturn]] void wrong(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

// Only a failed open throws here; an empty file comes back as empty bytes and is left to the
// caller's parser.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        wrong(path + QStringLiteral(" does not open: ") + file.errorString());
    return file.readAll();
}

// Writer and reader both pass this function, so they open the cloud database as the same user.
std::optional<QString> localUser()
{
    return QStringLiteral("_me");
}

// Must depend on the generation alone: storedGeneration calls it again and compares with ==, so a
// clock or random value in any field would make an intact file look damaged. Generation 5 has
// assets "ASSET-5-0" to "ASSET-5-39".
AerialManifest manifestOf(qint64 generation)
{
    AerialManifest manifest;
    manifest.localizationVersion = QString::number(generation);
    manifest.initialAssetCount = assetsPerManifest;
    // The reader takes the generation from this field.
    manifest.version = generation;
    for (int i = 0; i < assetsPerManifest; ++i) {
        AerialAsset asset;
        asset.id = QStringLiteral("ASSET-%1-%2").arg(generation).arg(i);
        asset.shotID = asset.id;
        asset.localizedNameKey = payload(generation).left(200);
        asset.previewImage = QStringLiteral("file:///preview.png");
        asset.accessibilityLabel = asset.id;
        asset.url4KSDR240FPS = QStringLiteral("file:///video.mov");
        asset.categories = {QString::fromLatin1(AerialConstants::customCategoryID)};
        asset.subcategories = {QString::fromLatin1(AerialConstants::customSubcategoryID)};
        manifest.assets.push_back(asset);
    }
    manifest.categories = {AerialCategory::lumaveil(0, QStringLiteral("file:///preview.png"), QStringLiteral("ASSET-%1-0").arg(generation))};
    return manifest;
}

class NullSink : public platform::LogSink {
public:
    bool isEnabled(platform::LogPriority) const override { return false; }
    void write(const platform::LogRecord&) override {}
};

} // namespace

// Searches through storeName, so each name is spelled in one place. A new store has to join this
// list too, or its name yields nullopt.
std::optional<Store> storeNamed(const QString& name)
{
    for (Store store : {Store::suite, Store::index, Store::entries, Store::cloud})
        if (storeName(store) == name)
            return store;
    return std::nullopt;
}

QString storeName(Store store)
{
    switch (store) {
    case Store::suite: return QStringLiteral("suite");
    case Store::index: return QStringLiteral("index");
    case Store::entries: return QStringLiteral("entries");
    case Store::cloud: return QStringLiteral("cloud");
    }
    return {};
}

// Only the members of the chosen store are filled; entries needs nothing beyond the directory.
struct Writer::State {
    Store store;
    QString directory;
    std::unique_ptr<platform::UserDefaults> suite;
    std::unique_ptr<WallpaperManager> wallpaper;
    std::shared_ptr<platform::EmbeddedCloudDatabase> database;
    platform::RecordPtr record;
};

Writer::Writer(Store store, const QString& directory) : m_state(std::make_unique<State>())
{
    // The writer's own lines would only fill the journal.
    platform::setLogSink(std::make_shared<NullSink>());
    m_state->store = store;
    m_state->directory = directory;
    switch (store) {
    case Store::suite:
        m_state->suite = std::make_unique<platform::UserDefaults>(QString::fromLatin1(suiteName), directory);
        // Written once and then left alone by write(). storedGeneration insists on it, which
        // exposes a rewrite of the suite that drops keys it was not asked to change.
        if (!m_state->suite->persistentDomain().contains(QStringLiteral("constant")))
            m_state->suite->setValue(QStringLiteral("constant"), QStringLiteral("kept"));
        break;
    case Store::index: m_state->wallpaper = std::make_unique<WallpaperManager>(indexPath(directory)); break;
    case Store::entries: break;
    case Store::cloud:
        m_state->database = std::make_shared<platform::EmbeddedCloudDatabase>(directory, localUser);
        // A restarted writer continues from the stored record. Any CloudError while reading leads
        // to a new record under the same name.
        try {
            m_state->record = tovrani::waitFor(m_state->database->record(platform::RecordID(cloudRecordName)));
        } catch (const platform::CloudError&) {
            m_state->record = std::make_shared<platform::Record>(cloudRecordType, platform::RecordID(cloudRecordName));
        }
        break;
    }
}

Writer::~Writer() = default;

// Only the suite reports failure through the result; for the other stores a failure can reach the
// caller only as an exception.
bool Writer::write(qint64 generation)
{
    switch (m_state->store) {
    case Store::suite:
        // Generation and payload go in as one value under one key, so they can be checked against
        // each other.
        return m_state->suite->setValue(
            QStringLiteral("state"), QVariantMap{{QStringLiteral("generation"), generation}, {QStringLiteral("payload"), payload(generation)}});
        break;
    case Store::index: m_state->wallpaper->writeWallpaperForAllSpacesAndDisplays(QStringLiteral("AERIAL-%1").arg(generation)); break;
    case Store::entries: AerialFiles::writeAtomically(entriesPath(m_state->directory), manifestOf(generation).encode()); break;
    case Store::cloud:
        m_state->record->setValue(QStringLiteral("generation"), platform::FieldValue(std::int64_t(generation)));
        m_state->record->setValue(QStringLiteral("payload"), platform::FieldValue(payload(generation)));
        // Repeats the payload in another field, so a record with fields from two different writes
        // does not match.
        m_state->record->setValue(QStringLiteral("tail"), platform::FieldValue(payload(generation)));
        // The next write starts from the record that save returned, not from the one passed in.
        m_state->record = tovrani::waitFor(m_state->database->save(m_state->record));
        break;
    }
    return true;
}

// Returns a generation only after the whole check for that store has passed; content that does not
// fit ends in wrong(), which throws std::runtime_error.
qint64 storedGeneration(Store store, const QString& directory)
{
    switch (store) {
    case Store::suite: {
        QVariant root;
        const QString path = QDir(directory).filePath(QString::fromLatin1(suiteName) + QStringLiteral(".plist"));
        try {
            root = platform::PropertyList::parse(readAll(path));
        } catch (const platform::PropertyListError& error) {
            wrong(QStringLiteral("the suite does not parse: ") + error.localizedDescription());
        }
        const QVariantMap values = root.toMap();
        if (values.value(QStringLiteral("constant")).toString() != QLatin1String("kept"))
            wrong(QStringLiteral("the suite lost its other key"));
        // A missing state needs no check of its own: it reads as generation 0 with an empty
        // payload, which differs from payload(0), "g0;" 400 times.
        const QVariantMap state = values.value(QStringLiteral("state")).toMap();
        const qint64 generation = state.value(QStringLiteral("generation")).toLongLong();
        if (state.value(QStringLiteral("payload")).toString() != payload(generation))
            wrong(QStringLiteral("the suite's state is not one generation's"));
        return generation;
    }
    case Store::index: {
        const platform::PlistValue root = platform::PlistValue::fromData(readAll(indexPath(directory)));
        if (!root)
            wrong(QStringLiteral("Index.plist does not parse"));
        const AerialIDSet ids = WallpaperManager::referencedAerialIDs(root.get());
        // The size is tested first because begin() of an empty set must not be dereferenced. More
        // than one ID means the index refers to several writes.
        if (ids.size() != 1 || !ids.begin()->startsWith(QLatin1String("AERIAL-")))
            wrong(QStringLiteral("Index.plist names %1 aerials").arg(ids.size()));
        bool ok = false;
        // "AERIAL-12" yields 12; a suffix that is not a number clears ok.
        const qint64 generation = ids.begin()->mid(7).toLongLong(&ok);
        if (!ok)
            wrong(QStringLiteral("Index.plist names ") + *ids.begin());
        return generation;
    }
    case Store::entries: {
        AerialManifest manifest;
        try {
            manifest = AerialManifest::decode(readAll(entriesPath(directory)));
        } catch (const tovrani::Error& error) {
            wrong(QStringLiteral("entries.json does not decode: ") + error.localizedDescription());
        }
        // The file's own version selects what to compare with: version 5 with a single asset of
        // generation 4 is rejected.
        if (!(manifest == manifestOf(manifest.version)))
            wrong(QStringLiteral("entries.json is not one generation's"));
        return manifest.version;
    }
    case Store::cloud: {
        // A new database object reads what is in the directory, not a record some Writer still
        // holds.
        auto database = std::make_shared<platform::EmbeddedCloudDatabase>(directory, localUser);
        platform::RecordPtr record;
        try {
            record = tovrani::waitFor(database->record(platform::RecordID(cloudRecordName)));
        } catch (const tovrani::Error& error) {
            wrong(QStringLiteral("the cloud record does not read: ") + error.localizedDescription());
        }
        const auto* generation = record->value(QStringLiteral("generation"));
        const auto* text = record->value(QStringLiteral("payload"));
        const auto* tail = record->value(QStringLiteral("tail"));
        // All three fields must be present, and generation must hold an integer, before they are
        // dereferenced below.
        if (!generation || !generation->get<std::int64_t>() || !text || !tail)
            wrong(QStringLiteral("the cloud record lacks its fields"));
        const qint64 value = *generation->get<std::int64_t>();
        if (!(*text == platform::FieldValue(payload(value))) || !(*tail == platform::FieldValue(payload(value))))
            wrong(QStringLiteral("the cloud record is not one generation's"));
        return value;
    }
    }
    // Reached only with a value outside the four cases, since each of them returns or throws.
    wrong(QStringLiteral("no such store"));
}

// Afterwards `key` holds `count`, and this call has raised the shared counter `count` times. Two
// processes with their own keys and 500 updates each should bring a new counter to 1000. A count
// of zero changes neither key.
void updateSuite(const QString& directory, const QString& key, int count)
{
    platform::setLogSink(std::make_shared<NullSink>());
    platform::UserDefaults suite(QString::fromLatin1(suiteName), directory);
    for (int i = 1; i <= count; ++i) {
        suite.update(key, [i](QVariant& value) {
            value = qlonglong(i);
            return true;
        });
        // The increment uses the value that update() hands in. Reading the counter beforehand and
        // storing the sum later could overwrite an increment made by the other process in between.
        // An unset counter converts to 0 and becomes 1.
        suite.update(QStringLiteral("counter"), [](QVariant& value) {
            value = value.toLongLong() + 1;
            return true;
        });
    }
}

} // namespace lumaveil::durability
