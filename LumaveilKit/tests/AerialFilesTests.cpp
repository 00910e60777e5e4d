#include "LumaveilKit/Aerial/AerialFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace lumaveil;

namespace {

QString temporaryName(const QString& target)
{
    return QStringLiteral(".") + target + QStringLiteral(".lumaveil-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
           + QStringLiteral(".tmp");
}

// A file in `dir` last changed `ageSeconds` ago.
QString leftover(const QTemporaryDir& dir, const QString& name, qint64 ageSeconds)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("half a manifest");
    file.flush();
    EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    file.close();
    return name;
}

} // namespace

// A writer killed between its temporary file and the rename leaves the temporary behind; the next
// write beside the same target removes it, but never one a live writer still holds or one of another
// target.
TEST(AerialFilesTest, AWriteRemovesTheTemporariesOfKilledWritersOfTheSameTarget)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("entries.json"));
    const QString stale = leftover(dir, temporaryName(QStringLiteral("entries.json")), 3600);
    const QString fresh = leftover(dir, temporaryName(QStringLiteral("entries.json")), 0);
    const QString held = leftover(dir, temporaryName(QStringLiteral("entries.json")), 3600);
    const QString otherTarget = leftover(dir, temporaryName(QStringLiteral("other.json")), 3600);
    const QString notOurs = leftover(dir, QStringLiteral(".entries.json.lumaveil-not-a-uuid.tmp"), 3600);

    // A slow writer still at work holds its temporary locked.
    const int holder = ::open(QFile::encodeName(dir.filePath(held)).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    AerialFiles::writeAtomically(target, "{\"assets\":[]}");
    ::close(holder);

    QStringList expected{fresh, held, otherTarget, notOurs, QStringLiteral("entries.json")};
    expected.sort();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected) << stale.toStdString() << " should be gone";
    EXPECT_EQ(AerialFiles::read(target), QByteArray("{\"assets\":[]}"));
}
