// Where the embedded store lives: a folder named for the product, and the store of earlier versions
// (named after the whole container identifier) moved there by a rename.

#include "Platform/Cloud/EmbeddedCloudContainer.h"
#include "Platform/Log/LogSink.h"

#include "Testing/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using platform::EmbeddedCloudContainer;
using tovrani::testing::readFile;
using tovrani::testing::writeFile;

namespace {

// Checks on real temporary folders how the store's folder name is derived from a container
// identifier, and how a store under the whole identifier is moved to that name. The move tests lay
// out entries under one or both names, call moveEarlierRoot, then judge the result by what is on
// disk. Two of them also read the log, with the capture started after the set-up and before the
// call.
const QString identifier = QStringLiteral("iCloud.com.tovrani.Lumaveil");

QStringList messages(const platform::ScopedLogCapture& capture)
{
    QStringList lines;
    for (const platform::LogRecord& record : capture.records())
        lines << record.message;
    return lines;
}

// Uses lstat, so a link gives its own inode and not its target's. A path that cannot be examined
// gives 0. A rename within one file system keeps the inode, while a copied folder would get a new
// one.
ino_t inodeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

TEST(EmbeddedStoreFolder, TheStoreFolderIsNamedForTheProductNotTheIdentifiersService)
{
    EXPECT_EQ(EmbeddedCloudContainer::rootFolderName(identifier), "com.tovrani.Lumaveil");
    EXPECT_EQ(EmbeddedCloudContainer::rootFolderName("com.example.Other"), "com.example.Other");
    // Dropping the prefix here would leave an empty folder name, so the identifier is kept whole.
    EXPECT_EQ(EmbeddedCloudContainer::rootFolderName("iCloud."), "iCloud.");
    EXPECT_TRUE(EmbeddedCloudContainer::defaultRootPath(identifier).endsWith("/lumaveil/cloud/com.tovrani.Lumaveil"));
}

TEST(EmbeddedStoreFolder, AnEarlierStoreIsRenamedIntoPlaceAndNeverReplacesAStoreThere)
{
    struct Case {
        const char* label;
        bool earlier;
        bool current; // a store already under the new name
        bool currentIsEmpty;
    };
    const Case cases[] = {
        {"only the earlier store", true, false, false},
        {"both stores", true, true, false},
        {"an empty folder under the new name", true, true, true},
        {"only the new store", false, true, false},
        {"neither", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir folder;
        const QString earlier = folder.filePath(identifier);
        const QString current = folder.filePath("com.tovrani.Lumaveil");
        if (c.earlier)
            writeFile(earlier + "/records.sqlite", "earlier");
        // A POSIX rename replaces an empty directory without an error, so this case catches a move
        // that counts on the rename failing when the new name is taken.
        if (c.current && c.currentIsEmpty)
            ASSERT_TRUE(QDir().mkpath(current));
        else if (c.current)
            writeFile(current + "/records.sqlite", "current");
        // Must be read before the move, which takes this path away. It is 0 in the cases without
        // an earlier store, where it is not compared.
        const ino_t earlierInode = inodeOf(earlier);
        platform::ScopedLogCapture capture;
        EmbeddedCloudContainer::moveEarlierRoot(folder.path(), identifier);
        const QStringList lines = messages(capture);
        if (c.earlier && !c.current) {
            EXPECT_FALSE(QFileInfo::exists(earlier));
            EXPECT_EQ(readFile(current + "/records.sqlite"), "earlier");
            EXPECT_EQ(inodeOf(current), earlierInode) << "renamed, not copied";
        } else if (c.earlier) {
            EXPECT_EQ(readFile(earlier + "/records.sqlite"), "earlier") << "the earlier store is left untouched";
            // The empty folder must stay without records, so the expected bytes are empty there,
            // not "earlier".
            EXPECT_EQ(readFile(current + "/records.sqlite"), c.currentIsEmpty ? QByteArray() : QByteArray("current"));
            EXPECT_EQ(lines.filter("is used and " + earlier + " is left untouched").size(), 1) << lines.join('\n').toStdString();
        } else {
            EXPECT_FALSE(QFileInfo::exists(earlier));
            // The flag doubles as the expected result: true for "only the new store", false for
            // "neither", where no folder may be created.
            EXPECT_EQ(QFileInfo::exists(current), c.current);
            EXPECT_TRUE(lines.isEmpty()) << lines.join('\n').toStdString();
        }
    }
}

TEST(EmbeddedStoreFolder, AnEarlierEntryThatIsNoFolderIsLeftAlone)
{
    QTemporaryDir folder;
    const QString earlier = folder.filePath(identifier);
    writeFile(earlier, "a file");
    platform::ScopedLogCapture capture;
    EmbeddedCloudContainer::moveEarlierRoot(folder.path(), identifier);
    EXPECT_EQ(readFile(earlier), "a file");
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("com.tovrani.Lumaveil")));
    EXPECT_EQ(messages(capture).filter("is no folder").size(), 1);
}

TEST(EmbeddedStoreFolder, AnEarlierStoreThatIsALinkIsMovedAsTheLinkItself)
{
    // The user moved the store elsewhere and linked it; a dangling link is moved too, and then said.
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling" : "to a folder");
        QTemporaryDir folder;
        const QString moved = folder.filePath("elsewhere/store");
        if (!dangling)
            writeFile(moved + "/records.sqlite", "the user's records");
        const QString earlier = folder.filePath(identifier);
        const QString current = folder.filePath("com.tovrani.Lumaveil");
        // A link can be made to a target that does not exist, so this succeeds in the dangling
        // case too.
        ASSERT_TRUE(QFile::link(moved, earlier));
        EmbeddedCloudContainer::moveEarlierRoot(folder.path(), identifier);
        // QFileInfo::exists follows links and is false for a dangling one still in place, hence
        // the second check.
        EXPECT_FALSE(QFileInfo::exists(earlier) || QFileInfo(earlier).isSymLink());
        EXPECT_TRUE(QFileInfo(current).isSymLink());
        EXPECT_EQ(QFileInfo(current).symLinkTarget(), QFileInfo(moved).absoluteFilePath());
        if (!dangling) {
            EXPECT_EQ(readFile(current + "/records.sqlite"), "the user's records");
            EXPECT_EQ(QDir(moved).entryList(QDir::Files), QStringList{"records.sqlite"}) << "nothing written through the link";
        }
    }
}
