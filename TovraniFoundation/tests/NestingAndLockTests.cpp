/*
 * Checks the JSON depth limit, the exclusive file and folder locks, and the folders meant for one
 * user. The lock and folder tests work in real temporary directories, because permissions, links
 * and ownership are what decide the result. The last test also changes process-wide environment
 * variables and puts them back before it checks anything.
 */
#include "TovraniFoundation/FileLock.h"
#include "TovraniFoundation/NestingCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace tovrani;

TEST(NestingCheck, JsonNestingIgnoresBracketsInsideStrings)
{
    const QByteArray open = QByteArray("[").repeated(NestingCheck::maxDepth);
    const QByteArray close = QByteArray("]").repeated(NestingCheck::maxDepth);
    EXPECT_TRUE(NestingCheck::jsonFits(open + close));
    // The surrounding object adds one level to maxDepth arrays, which is just too deep.
    EXPECT_FALSE(NestingCheck::jsonFits("{\"a\":" + open + close + "}"));
    // The escaped quote does not end the string. If it did, the second run of brackets would count
    // and exceed the limit.
    EXPECT_TRUE(NestingCheck::jsonFits("{\"a\":\"" + open + "\\\"" + open + "\"}"));
}

TEST(FileLock, ALockIsHeldUntilItsHolderLetsGoAndNeverTakenThroughALink)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.lock"));
    {
        std::optional<FileLock> first = FileLock::lockFile(path);
        ASSERT_TRUE(first && first->isHeld());
        // The refusal comes within the same process, so the lock also excludes a second holder in
        // this program.
        EXPECT_FALSE(FileLock::lockFile(path));
        std::optional<FileLock> moved = std::move(first);
        // Moving hands the lock over without a gap; it ends when the inner scope destroys its
        // holder.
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
    // The link leads to this user's own temporary directory, so being a link is reason enough for
    // refusal.
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath(QStringLiteral("linked"))));
    EXPECT_FALSE(preparePrivateFolder(dir.filePath(QStringLiteral("linked"))));
}

TEST(FileLock, TheRuntimeFolderIsAbsoluteAlsoWhenTheSystemHasNone)
{
    // Without XDG_RUNTIME_DIR Qt falls back to "runtime-<user>" in the temporary folder, and answers
    // nothing when that folder belongs to someone else.
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_TRUE(user);
    QTemporaryDir temporary;
    const QString taken = temporary.filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(user->pw_name));
    ASSERT_TRUE(QDir().mkdir(taken));
    // The skip comes before the environment is touched, so nothing needs restoring on this path.
    if (::chown(QFile::encodeName(taken).constData(), 65534, 65534) != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    // A null array means the variable was not set, so it is removed again instead of being left
    // set but empty.
    const auto restore = [](const char* name, const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    const QByteArray runtime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") ? qgetenv("XDG_RUNTIME_DIR") : QByteArray();
    const QByteArray tmp = qEnvironmentVariableIsSet("TMPDIR") ? qgetenv("TMPDIR") : QByteArray();
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    const QString folder = runtimeFolder();
    // Both variables are restored before the expectations, so a failed check cannot leak the
    // changed environment into later tests.
    restore("TMPDIR", tmp);
    restore("XDG_RUNTIME_DIR", runtime);
    EXPECT_TRUE(QDir::isAbsolutePath(folder)) << folder.toStdString();
    EXPECT_TRUE(folder.startsWith(temporary.path())) << folder.toStdString();
}

} // namespace
