// The asset files of the embedded store as they meet a folder someone else changed: links, FIFOs and
// names at the file system's limits.

#include "Platform/Cloud/CloudError.h"
#include "Platform/Cloud/EmbeddedAssetFiles.h"
#include "Platform/Log/LogSink.h"

#include "Testing/TestFiles.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using platform::CloudAsset;
using platform::FieldList;
using platform::FieldValue;
using platform::embedded::AssetFiles;
using tovrani::testing::writeFile;

namespace {

QString uuidName()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void makeOld(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-7200), QFileDevice::FileModificationTime));
}

class AssetFilesTest : public testing::Test {
protected:
    QTemporaryDir dir;
    QString root() const { return dir.path() + "/store"; }
    QString outside() const { return dir.path() + "/user"; }

    // The user's own folder: a project folder, an old note, and entries named as the store names its own.
    void makeUserFolder()
    {
        writeFile(outside() + "/Projects/a", "x");
        writeFile(outside() + "/old.txt", "y");
        makeOld(outside() + "/old.txt");
        looseName = uuidName() + "-clip.mov";
        writeFile(outside() + "/" + looseName, "z");
        makeOld(outside() + "/" + looseName);
        folderName = uuidName();
        writeFile(outside() + "/" + folderName + "/inside", "w");
    }
    void expectUserFolderWhole()
    {
        for (const QString& file : {QString("Projects/a"), QString("old.txt"), looseName, folderName + "/inside"})
            EXPECT_TRUE(QFile::exists(outside() + "/" + file)) << file.toStdString();
    }
    QString looseName;
    QString folderName;
};

} // namespace

TEST_F(AssetFilesTest, DownloadsFolderThatIsALinkIsNeverSweptAndCopiesGoElsewhere)
{
    makeUserFolder();
    QDir().mkpath(root());
    ASSERT_TRUE(QFile::link(outside(), root() + "/Downloads"));
    writeFile(root() + "/Assets/clip.mov", "video");

    AssetFiles files(root());
    expectUserFolderWhole();
    EXPECT_TRUE(QFileInfo(root() + "/Downloads").isSymLink());
    EXPECT_FALSE(files.downloadsFolder().startsWith(root() + "/Downloads"));
    EXPECT_FALSE(files.downloadsFolder().startsWith(outside()));

    const auto handed = files.handOut(FieldValue(CloudAsset{"clip.mov"}));
    ASSERT_TRUE(handed);
    const QString copy = handed->get<CloudAsset>()->fileURL;
    EXPECT_EQ(tovrani::testing::readFile(copy), "video");
    EXPECT_FALSE(copy.startsWith(outside()));
    AssetFiles::discard(*handed);
    QDir(files.downloadsFolder()).removeRecursively();
}

// Every refused "Downloads/" sends its copies to one private folder of the process (removed when it
// exits), not to a new one each time.
TEST_F(AssetFilesTest, RefusedDownloadsFoldersShareOnePrivateFolder)
{
    QDir().mkpath(outside());
    QStringList folders;
    for (const QString& store : {root(), dir.path() + "/second", dir.path() + "/third"}) {
        QDir().mkpath(store);
        ASSERT_TRUE(QFile::link(outside(), store + "/Downloads"));
        folders.append(AssetFiles(store).downloadsFolder());
    }
    EXPECT_EQ(folders.count(folders.first()), 3) << folders.join(", ").toStdString();
    EXPECT_TRUE(folders.first().startsWith(QDir::tempPath() + "/lumaveil-downloads-"));
    EXPECT_TRUE(QFileInfo(folders.first()).isDir());
}

TEST_F(AssetFilesTest, SweepRemovesOnlyTheStoresOwnLeftoversAndNeverFollowsALink)
{
    makeUserFolder();
    const QString downloads = root() + "/Downloads";
    // What ended processes left: an unlocked folder holding a copy and a link out, and an old loose copy.
    const QString ended = downloads + "/" + uuidName();
    writeFile(ended + "/" + uuidName() + "-clip.mov", "copy");
    ASSERT_TRUE(QFile::link(outside() + "/Projects", ended + "/link"));
    const QString oldLoose = downloads + "/" + uuidName() + "-thumb.heic";
    writeFile(oldLoose, "copy");
    makeOld(oldLoose);
    const QString youngLoose = downloads + "/" + uuidName() + "-thumb.heic";
    writeFile(youngLoose, "copy");
    // Not the store's: other names, and links named as the store names its own.
    writeFile(downloads + "/Projects/b", "mine");
    writeFile(downloads + "/notes.txt", "mine");
    makeOld(downloads + "/notes.txt");
    const QString linkedFolder = downloads + "/" + uuidName();
    ASSERT_TRUE(QFile::link(outside() + "/" + folderName, linkedFolder));
    const QString linkedLoose = downloads + "/" + looseName;
    ASSERT_TRUE(QFile::link(outside() + "/" + looseName, linkedLoose));

    AssetFiles files(root());
    EXPECT_FALSE(QFileInfo::exists(ended));
    EXPECT_FALSE(QFileInfo::exists(oldLoose));
    EXPECT_TRUE(QFileInfo::exists(youngLoose));
    EXPECT_TRUE(QFile::exists(downloads + "/Projects/b"));
    EXPECT_TRUE(QFile::exists(downloads + "/notes.txt"));
    EXPECT_TRUE(QFileInfo(linkedFolder).isSymLink());
    EXPECT_TRUE(QFileInfo(linkedLoose).isSymLink());
    expectUserFolderWhole();
    EXPECT_TRUE(files.downloadsFolder().startsWith(downloads + "/"));
}

TEST_F(AssetFilesTest, StoredEntryThatIsAFifoIsLeftOutWithoutWaitingForAWriter)
{
    platform::ScopedLogCapture capture;
    AssetFiles files(root());
    const QByteArray fifo = QFile::encodeName(root() + "/Assets/thumb.heic");
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);

    std::atomic<bool> done = false;
    std::optional<FieldValue> handed;
    std::thread reader([&] {
        handed = files.handOut(FieldValue(CloudAsset{"thumb.heic"}));
        done = true;
    });
    const bool returned = tovrani::testing::waitUntil([&] { return done.load(); }, 20000);
    if (!returned) {
        // Lets the blocked reader go so that the program can end.
        const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    reader.join();
    EXPECT_TRUE(returned) << "the copy waited for a writer of the FIFO";
    EXPECT_FALSE(handed);
    QStringList lines;
    for (const platform::LogRecord& record : capture.records())
        lines << record.message;
    EXPECT_EQ(lines.filter("Cloud asset thumb.heic is not a regular file; the asset is left out").size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.filter("missing from the store").isEmpty()) << lines.join('\n').toStdString();
}

// A name too long to hand out fails the read with a text that says so and how long a name may be.
TEST_F(AssetFilesTest, StoredNamesAreThoseWhoseHandedOutCopyFitsInAFileName)
{
    AssetFiles files(root());
    struct Case {
        int length;
        bool handedOut;
    };
    for (const Case& c : {Case{218, true}, Case{219, false}, Case{240, false}, Case{255, false}}) {
        SCOPED_TRACE(c.length);
        const QString name = QString(c.length - 4, 'a') + ".mov";
        writeFile(root() + "/Assets/" + name, "video");
        EXPECT_EQ(AssetFiles::isStoredName(name), c.handedOut);
        if (c.handedOut) {
            std::optional<FieldValue> handed;
            ASSERT_NO_THROW(handed = files.handOut(FieldValue(CloudAsset{name})));
            ASSERT_TRUE(handed);
            EXPECT_EQ(tovrani::testing::readFile(handed->get<CloudAsset>()->fileURL), "video");
            continue;
        }
        try {
            files.handOut(FieldValue(FieldList{FieldValue(CloudAsset{name})}));
            ADD_FAILURE() << "a name too long was handed out";
        } catch (const platform::CloudError& error) {
            EXPECT_EQ(error.code(), platform::CloudError::Code::assetNotAvailable);
            EXPECT_EQ(error.localizedDescription(),
                QStringLiteral("The asset’s file name is too long: it has %1 bytes, and a name may have at most 218.").arg(c.length));
        }
    }
    // Two-byte characters count as the bytes of the file name.
    EXPECT_FALSE(AssetFiles::isStoredName(QString(150, QChar(0x00E9))));

    // A caller's file with a long extension is stored under a name that can be handed out again.
    const QString source = dir.path() + "/clip." + QString(200, 'x');
    writeFile(source, "long");
    std::vector<QString> added;
    const FieldValue stored = files.store(FieldValue(CloudAsset{source}), added);
    const QString storedName = stored.get<CloudAsset>()->fileURL;
    EXPECT_TRUE(AssetFiles::isStoredName(storedName)) << storedName.toStdString();
    const auto handed = files.handOut(stored);
    ASSERT_TRUE(handed);
    EXPECT_EQ(tovrani::testing::readFile(handed->get<CloudAsset>()->fileURL), "long");
}
