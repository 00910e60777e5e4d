#include "Platform/Files/AtomicFile.h"

#include "Platform/Log/LogSink.h"
#include "Testing/FullDisk.h"
#include "Testing/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::FileWriteError;
using platform::writeFileAtomically;
using tovrani::testing::readFile;

namespace {

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

unsigned modeOf(const QString& path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return unsigned(info.st_mode & 07777);
}

} // namespace

// A full disk must never cost the file that was there: the write fails, says why, and leaves the old
// bytes and no temporary behind, whether the new content is small or larger than the space left.
TEST(AtomicFileTest, AFullDiskKeepsTheOldFileByteForByte)
{
    tovrani::testing::FullDisk disk;
    if (!disk.unavailableReason().isEmpty())
        GTEST_SKIP() << disk.unavailableReason().toStdString();
    const QString target = disk.path() + QStringLiteral("/settings.plist");
    const QByteArray old = QByteArray("bplist00 the old suite ").repeated(100);
    tovrani::testing::writeFile(target, old);
    disk.fill();

    for (const qsizetype size : {qsizetype(1), qsizetype(3000), qsizetype(200'000)}) {
        SCOPED_TRACE(size);
        platform::ScopedLogCapture log;
        try {
            writeFileAtomically(target, QByteArray(size, 'n'));
            FAIL() << "the write on a full disk reported success";
        } catch (const FileWriteError& error) {
            EXPECT_TRUE(error.posixCode() == ENOSPC || error.posixCode() == EFBIG) << error.posixCode();
            EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("settings.plist")));
        }
        EXPECT_EQ(readFile(target), old);
        EXPECT_EQ(entries(disk.path()).filter(QStringLiteral(".tmp")), QStringList());
        ASSERT_FALSE(log.records().isEmpty());
        EXPECT_EQ(log.records().last().priority, platform::LogPriority::error);
    }
    // A file that did not exist is not created half-way either.
    EXPECT_THROW(writeFileAtomically(disk.path() + QStringLiteral("/new.json"), QByteArray(5000, 'x')), FileWriteError);
    EXPECT_FALSE(QFile::exists(disk.path() + QStringLiteral("/new.json")));

    disk.release();
    writeFileAtomically(target, "new");
    EXPECT_EQ(readFile(target), QByteArray("new"));
}

TEST(AtomicFileTest, ReplacingKeepsThePermissionsAndTheLinkUnlessToldOtherwise)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("real.plist"));
    tovrani::testing::writeFile(target, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
    const QString link = dir.filePath(QStringLiteral("link.plist"));
    ASSERT_TRUE(QFile::link(target, link));

    writeFileAtomically(link, "via the link", std::nullopt, platform::SymbolicLinks::followLink);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(target), QByteArray("via the link"));
    EXPECT_EQ(modeOf(target), 0600u);

    writeFileAtomically(target, "told", 0640);
    EXPECT_EQ(modeOf(target), 0640u);

    const std::string_view pieces[] = {"one ", "", "two"};
    writeFileAtomically(dir.filePath(QStringLiteral("pieces")), pieces);
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("pieces"))), QByteArray("one two"));
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("link.plist"), QStringLiteral("pieces"), QStringLiteral("real.plist")}));
}

// By default a link in place of the file is replaced by the file: what it points to, outside the folder
// or not there at all, is never written.
TEST(AtomicFileTest, ALinkInPlaceOfTheFileIsReplacedAndItsTargetUntouched)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.filePath("cache"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    tovrani::testing::writeFile(outside, "");
    ASSERT_EQ(::chmod(QFile::encodeName(outside).constData(), 0600), 0);
    const QString toOutside = dir.filePath(QStringLiteral("cache/one.heic"));
    ASSERT_TRUE(QFile::link(outside, toOutside));
    const QString dangling = dir.filePath(QStringLiteral("cache/two.heic"));
    const QString missing = dir.filePath(QStringLiteral("missing"));
    ASSERT_TRUE(QFile::link(missing, dangling));

    for (const QString& path : {toOutside, dangling}) {
        writeFileAtomically(path, "cached");
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << path.toStdString();
        EXPECT_EQ(readFile(path), QByteArray("cached"));
    }
    EXPECT_EQ(readFile(outside), QByteArray());
    EXPECT_FALSE(QFileInfo::exists(missing));
    // The new file takes nothing from the link's target.
    EXPECT_NE(modeOf(toOutside), 0600u);
    EXPECT_EQ(entries(dir.filePath("cache")), (QStringList{QStringLiteral("one.heic"), QStringLiteral("two.heic")}));
}

TEST(AtomicFileTest, AFolderThatCannotBeWrittenFailsWithoutTouchingIt)
{
    const QString missing = QDir::tempPath() + QStringLiteral("/no-such-folder-for-atomic-writes/file");
    try {
        writeFileAtomically(missing, "x");
        FAIL() << "writing into a missing folder reported success";
    } catch (const FileWriteError& error) {
        EXPECT_EQ(error.posixCode(), ENOENT);
        EXPECT_EQ(error.path(), missing);
    }
}
