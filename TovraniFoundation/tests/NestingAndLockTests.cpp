#include "TovraniFoundation/FileLock.h"
#include "TovraniFoundation/NestingCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace tovrani;

QByteArray xmlArrays(int levels, const QByteArray& inside = {})
{
    return QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x\">\n<plist version=\"1.0\">")
           + QByteArray("<array>").repeated(levels) + inside + QByteArray("</array>").repeated(levels) + "</plist>";
}

void appendBigEndian(QByteArray& data, quint64 value, int size)
{
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
        data += char((value >> shift) & 0xFF);
}

// A binary list (two-byte offsets and references) of one array per level, each holding the next, or
// holding it twice; the innermost holds an empty string, or, for a cycle, the outermost array.
QByteArray binaryArrays(int levels, bool twice, bool cycle = false)
{
    QByteArray objects;
    QByteArray offsets;
    for (int i = 0; i < levels; ++i) {
        appendBigEndian(offsets, quint64(8 + objects.size()), 2);
        objects += char(twice ? 0xA2 : 0xA1);
        const quint64 next = cycle && i == levels - 1 ? 0 : quint64(i + 1);
        appendBigEndian(objects, next, 2);
        if (twice)
            appendBigEndian(objects, next, 2);
    }
    appendBigEndian(offsets, quint64(8 + objects.size()), 2);
    objects += char(0x50);
    QByteArray data = QByteArray("bplist00") + objects;
    const int table = int(data.size());
    data += offsets + QByteArray(6, '\0') + char(2) + char(2);
    appendBigEndian(data, quint64(levels + 1), 8);
    appendBigEndian(data, 0, 8);
    appendBigEndian(data, quint64(table), 8);
    return data;
}

TEST(NestingCheck, PropertyListsAreMeasuredOnTheirBytes)
{
    const struct {
        const char* name;
        QByteArray data;
        bool fits;
    } cases[] = {
        {"xml at the limit", xmlArrays(NestingCheck::maxDepth), true},
        {"xml past the limit", xmlArrays(NestingCheck::maxDepth + 1), false},
        {"tags in comments, data sections and texts are no nesting",
            xmlArrays(1, QByteArray("<!-- <array><array> --><![CDATA[<array><array>]]><string>&lt;array&gt;</string>").repeated(1000)), true},
        {"empty elements add no level", xmlArrays(NestingCheck::maxDepth, QByteArray("<array/><dict/>").repeated(100)), true},
        {"binary at the limit", binaryArrays(NestingCheck::maxDepth - 1, false), true},
        {"binary past the limit", binaryArrays(NestingCheck::maxDepth + 1, false), false},
        // 2^30 nodes from a few hundred bytes.
        {"binary whose shared children expand", binaryArrays(30, true), false},
        {"binary with few shared children", binaryArrays(10, true), true},
        {"binary with a cycle", binaryArrays(5, false, true), false},
        {"truncated binary", binaryArrays(5, false).left(20), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NestingCheck::propertyListFits(c.data), c.fits) << c.name;
}

TEST(NestingCheck, JsonNestingIgnoresBracketsInsideStrings)
{
    const QByteArray open = QByteArray("[").repeated(NestingCheck::maxDepth);
    const QByteArray close = QByteArray("]").repeated(NestingCheck::maxDepth);
    EXPECT_TRUE(NestingCheck::jsonFits(open + close));
    EXPECT_FALSE(NestingCheck::jsonFits("{\"a\":" + open + close + "}"));
    EXPECT_TRUE(NestingCheck::jsonFits("{\"a\":\"" + open + "\\\"" + open + "\"}"));
}

TEST(FileLock, ALockIsHeldUntilItsHolderLetsGoAndNeverTakenThroughALink)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.lock"));
    {
        std::optional<FileLock> first = FileLock::lockFile(path);
        ASSERT_TRUE(first && first->isHeld());
        EXPECT_FALSE(FileLock::lockFile(path));
        std::optional<FileLock> moved = std::move(first);
        EXPECT_FALSE(FileLock::lockFile(path));
    }
    EXPECT_TRUE(FileLock::lockFile(path));
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);

    ASSERT_TRUE(QFile::link(path, dir.filePath(QStringLiteral("link.lock"))));
    EXPECT_FALSE(FileLock::lockFile(dir.filePath(QStringLiteral("link.lock"))));

    const QString folder = dir.filePath(QStringLiteral("held"));
    ASSERT_TRUE(QDir().mkdir(folder));
    std::optional<FileLock> folderLock = FileLock::lockFolder(folder);
    ASSERT_TRUE(folderLock);
    EXPECT_FALSE(FileLock::lockFolder(folder));
}

TEST(FileLock, APrivateFolderIsMadeForThisUserAndAnOpenOneIsRefused)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("run"));
    EXPECT_TRUE(preparePrivateFolder(folder));
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::WriteGroup | QFile::WriteOther | QFile::ReadOther), 0);
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    EXPECT_FALSE(preparePrivateFolder(folder));
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath(QStringLiteral("linked"))));
    EXPECT_FALSE(preparePrivateFolder(dir.filePath(QStringLiteral("linked"))));
}

} // namespace
