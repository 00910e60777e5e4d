#include "Lumaveil/Store/BundledDefaultLumaveilSeeder.h"

#include "StoreTestSupport.h"

#include "Platform/Media/HeicImage.h"

#include <QImage>

using namespace storetest;

namespace {

const QString defaultID = Library::defaultLumaveilIdentifier;

// Resources laid out as the application ships them, with a real HEIC large thumbnail.
struct Resources {
    QTemporaryDir dir;
    BundledLumaveilManifest manifest;

    Resources()
    {
        manifest.id = defaultID;
        manifest.title = "Default";
        manifest.details = "Shipped";
        manifest.categoryIdentifier = "abstract";
        manifest.type = "video";
        manifest.appVersion = "3";
        manifest.version = 1;
        manifest.checksum = "sum";
        manifest.sourceChecksum = "source";
        manifest.duration = 6;
        manifest.fileSize = 5;
        manifest.bitrate = 100;
        manifest.width = 1920;
        manifest.height = 1080;
        manifest.thumbnailTimestamp = 2;
        manifest.contentRating = "none";
        manifest.linkTitle = "";
        manifest.linkURL = "";
        manifest.keywords = {"a,b", "c"};
        manifest.tags = {"t"};
        manifest.createdAt = "2026-01-02T03:04:05Z";
        manifest.modifiedAt = "not a date";
        manifest.files = {"video.mov", "large.heic", "preview.mov", "preview-large.mov"};
        QImage image(1280, 720, QImage::Format_RGB888);
        image.fill(QColor(30, 90, 160));
        writeFile(petal("video.mov"), "video");
        writeFile(petal("large.heic"), *platform::HeicImage::encode(image, 0.8));
        writeFile(petal("preview.mov"), "preview");
        writeFile(petal("preview-large.mov"), "large preview");
        writeManifest();
    }
    QString petal(const QString& name) const { return dir.path() + "/petals/" + name; }
    void writeManifest()
    {
        tovrani::JSON json = manifest;
        writeFile(petal(BundledDefaultLumaveilSeeder::manifestName), QByteArray::fromStdString(json.dump()));
    }
};

QString seedFailure(BundledDefaultLumaveilSeeder& seeder)
{
    try {
        await(seeder.seed());
    } catch (const std::exception& error) {
        if (auto* typed = dynamic_cast<const tovrani::Error*>(&error))
            return typed->localizedDescription();
        return QString::fromUtf8(error.what());
    }
    return {};
}

QStringList destinations(Library& library)
{
    const QString thumbs = library.thumbnailsUrl() + "/" + defaultID;
    return {library.assetURL(defaultID), thumbs + ".heic", thumbs + "-large.heic", thumbs + "-preview.mov", thumbs + "-preview-large.mov"};
}

} // namespace

TEST(SeederTest, AnEmptyLibraryGetsTheFiveFilesAndTheRowAndARerunChangesNothing)
{
    LibraryWorld world;
    Resources resources;
    BundledDefaultLumaveilSeeder seeder(*world.library, resources.dir.path());
    EXPECT_EQ(seedFailure(seeder), QString());
    for (const QString& path : destinations(*world.library))
        EXPECT_TRUE(QFileInfo::exists(path)) << qPrintable(path);
    QFile small(destinations(*world.library)[1]);
    ASSERT_TRUE(small.open(QIODevice::ReadOnly));
    const QByteArray smallBytes = small.readAll();
    EXPECT_EQ(platform::HeicImage::decode(smallBytes).size(), QSize(640, 400));
    EXPECT_GE(platform::HeicImage::thumbnailCount(smallBytes), 1);
    const auto row = world.store->lumaveil(defaultID);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->recordID, defaultID);
    EXPECT_EQ(row->keywords, QStringLiteral("a,b,c"));
    EXPECT_EQ(row->contentRating, QStringLiteral("none"));
    EXPECT_EQ(row->createdAt, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_FALSE(row->modifiedAt) << "a date that does not parse";
    EXPECT_TRUE(row->insertedAt);
    EXPECT_TRUE(filesUnder(world.root(), isTemporaryName).isEmpty());

    std::vector<QDateTime> modified;
    for (const QString& path : destinations(*world.library))
        modified.push_back(QFileInfo(path).lastModified());
    platform::ScopedLogCapture capture;
    EXPECT_EQ(seedFailure(seeder), QString());
    EXPECT_TRUE(anyContains(messages(capture), QStringLiteral("Bundled default Lumaveil ") + defaultID + " already seeded"));
    for (size_t i = 0; i < modified.size(); ++i)
        EXPECT_EQ(QFileInfo(destinations(*world.library)[int(i)]).lastModified(), modified[i]);

    // An edited row is brought back; files of the same size stay, insertedAt stays.
    Lumaveil edited = *world.store->lumaveil(defaultID);
    edited.title = "Renamed";
    world.store->saveLumaveil(edited);
    writeFile(world.library->assetURL(defaultID), "VIDEO");
    EXPECT_EQ(seedFailure(seeder), QString());
    const auto repaired = world.store->lumaveil(defaultID);
    EXPECT_EQ(repaired->title, QStringLiteral("Default"));
    EXPECT_EQ(repaired->insertedAt, row->insertedAt);
    QFile video(world.library->assetURL(defaultID));
    video.open(QIODevice::ReadOnly);
    EXPECT_EQ(video.readAll(), QByteArray("VIDEO")) << "sizes are compared, not contents";
}

TEST(SeederTest, ARemovedOrNewerItemIsLeftAlone)
{
    LibraryWorld world;
    Resources resources;
    BundledDefaultLumaveilSeeder seeder(*world.library, resources.dir.path());
    world.settings.removedDefaultLumaveilIds().set({defaultID});
    platform::ScopedLogCapture capture;
    EXPECT_EQ(seedFailure(seeder), QString());
    EXPECT_TRUE(anyContains(messages(capture), QStringLiteral("Skipping bundled default Lumaveil seed because user removed it")));
    EXPECT_FALSE(world.store->lumaveil(defaultID));
    EXPECT_FALSE(QFileInfo::exists(world.library->assetURL(defaultID)));

    world.settings.removedDefaultLumaveilIds().set({});
    Lumaveil newer = Lumaveil::inserted();
    newer.identifier = defaultID;
    newer.version = resources.manifest.version + 1;
    world.store->saveLumaveil(newer);
    writeFile(world.library->assetURL(defaultID), "a downloaded, newer video");
    EXPECT_EQ(seedFailure(seeder), QString());
    EXPECT_EQ(world.store->lumaveil(defaultID)->version, 2);
    EXPECT_EQ(QFileInfo(world.library->assetURL(defaultID)).size(), 25);
    EXPECT_FALSE(QFileInfo::exists(destinations(*world.library)[2]));
}

TEST(SeederTest, BadResourcesFailWithTheirMessagesBeforeAnythingIsCopied)
{
    LibraryWorld world;
    {
        Resources resources;
        resources.manifest.id = "SOMETHING-ELSE";
        resources.writeManifest();
        BundledDefaultLumaveilSeeder seeder(*world.library, resources.dir.path());
        EXPECT_EQ(seedFailure(seeder), QStringLiteral("Bundled default Lumaveil manifest has unexpected id SOMETHING-ELSE"));
    }
    {
        Resources resources;
        QFile::remove(resources.petal("preview.mov"));
        BundledDefaultLumaveilSeeder seeder(*world.library, resources.dir.path());
        EXPECT_EQ(seedFailure(seeder), QStringLiteral("Missing bundled default Lumaveil resource petals/preview.mov"));
    }
    {
        QTemporaryDir empty;
        BundledDefaultLumaveilSeeder seeder(*world.library, empty.path());
        EXPECT_EQ(seedFailure(seeder), QStringLiteral("Missing bundled default Lumaveil manifest"));
    }
    {
        Resources resources;
        writeFile(resources.petal(BundledDefaultLumaveilSeeder::manifestName), "{\"id\": 3}");
        BundledDefaultLumaveilSeeder seeder(*world.library, resources.dir.path());
        EXPECT_FALSE(seedFailure(seeder).isEmpty());
    }
    for (const QString& path : destinations(*world.library))
        EXPECT_FALSE(QFileInfo::exists(path)) << qPrintable(path);
    EXPECT_FALSE(world.store->lumaveil(defaultID));

    // Files directly in the resource folder are found; a large thumbnail that is no image is copied as it is.
    Resources flat;
    for (const QString& name : QDir(flat.dir.path() + "/petals").entryList(QDir::Files))
        QFile::rename(flat.petal(name), flat.dir.path() + "/" + name);
    writeFile(flat.dir.path() + "/large.heic", "not an image");
    BundledDefaultLumaveilSeeder seeder(*world.library, flat.dir.path());
    EXPECT_EQ(seedFailure(seeder), QString());
    QFile small(destinations(*world.library)[1]);
    small.open(QIODevice::ReadOnly);
    EXPECT_EQ(small.readAll(), QByteArray("not an image"));
}

TEST(SeederTest, TheGeneratedDefaultItemSeeds)
{
    const QString shipped = QStringLiteral(LUMAVEIL_BUILD_DIR) + "/share/lumaveil";
    if (!QFileInfo::exists(shipped + "/petals/" + BundledDefaultLumaveilSeeder::manifestName))
        GTEST_SKIP() << "the default item is generated by the LumaveilDefaultItemResources target";
    LibraryWorld world;
    BundledDefaultLumaveilSeeder seeder(*world.library, shipped);
    EXPECT_EQ(seedFailure(seeder), QString());
    const auto row = world.store->lumaveil(defaultID);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->fileSize, QFileInfo(world.library->assetURL(defaultID)).size());
    EXPECT_GT(row->duration, 0);
    EXPECT_EQ(row->checksum->size(), 64);
    QFile small(destinations(*world.library)[1]);
    ASSERT_TRUE(small.open(QIODevice::ReadOnly));
    EXPECT_EQ(platform::HeicImage::decode(small.readAll()).size(), QSize(640, 400));
    Lumaveil played = *row;
    EXPECT_EQ(world.library->assetAvailability(played), LibraryAssetAvailability::available);
}
