// Installs into the library killed with SIGKILL at random points never leave a row without its files;
// a full disk under the settings suite or the library store fails the write, says so, and leaves the
// store as it was.

#include "Durability/tests/LibraryInstall.h"
#include "Durability/tests/WriterContent.h"

#include "Testing/FullDisk.h"
#include "Testing/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <csignal>
#include <iterator>

namespace {

using namespace lumaveil::durability;

constexpr int killedInstalls = 120;

QString helperPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/LumaveilWriterHelper");
}

// Runs the helper to its end; its exit code.
int runHelper(const QStringList& arguments)
{
    QProcess helper;
    helper.setProcessChannelMode(QProcess::ForwardedChannels);
    helper.start(helperPath(), arguments);
    if (!helper.waitForFinished(60000))
        return -1;
    return helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
}

QStringList temporaries(const QString& folder)
{
    QStringList found;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.endsWith(QLatin1String(".tmp")))
            found << name;
    return found;
}

// The steps of an install as seen from outside, in the order the install reaches them.
enum class Step { started, videoArriving, videoIn, thumbnailIn, lastFileIn, rowSaved };
constexpr Step steps[] = {Step::started, Step::videoArriving, Step::videoIn, Step::thumbnailIn, Step::lastFileIn, Step::rowSaved};

bool hasRow(const QString& directory, const QString& item)
{
    try {
        SQLite::Database database((directory + QStringLiteral("/Lumaveil.sqlite")).toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement query(database, "SELECT COUNT(*) FROM lumaveils WHERE identifier = ?");
        query.bind(1, item.toStdString());
        return query.executeStep() && query.getColumn(0).getInt() > 0;
    } catch (const SQLite::Exception&) {
        return false; // not made yet, or busy
    }
}

bool hasReached(Step step, const QString& directory, qint64 generation)
{
    const QString item = QStringLiteral("dl-%1").arg(generation);
    const QString library = directory + QStringLiteral("/Library/");
    switch (step) {
    case Step::started: return true;
    case Step::videoArriving:
        return !QDir(library + QStringLiteral("Assets"))
                    .entryList({QStringLiteral("*") + item + QStringLiteral(".mov*")}, QDir::Files | QDir::Hidden)
                    .isEmpty();
    case Step::videoIn: return QFileInfo::exists(library + QStringLiteral("Assets/") + item + QStringLiteral(".mov"));
    case Step::thumbnailIn: return QFileInfo::exists(library + QStringLiteral("Thumbnails/") + item + QStringLiteral(".heic"));
    case Step::lastFileIn: return QFileInfo::exists(library + QStringLiteral("Thumbnails/") + item + QStringLiteral("-preview-large.mov"));
    case Step::rowSaved: return hasRow(directory, item);
    }
    return false;
}

// Each round kills the installer as soon as its install has visibly reached one step (cycling through all
// of them); whatever survives must be no row or a row whose files are all there and whole.
TEST(KilledInstallTest, AKilledInstallLeavesNoRowOrARowWithAllItsFiles)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    // Downloads on a file system of their own, as on a tmpfs: the video is copied in, not renamed.
    const tovrani::testing::FullDisk downloadDisk("64m");
    const QString downloads = downloadDisk.isMounted() ? downloadDisk.path() : directory.filePath(QStringLiteral("Downloads"));
    qint64 next = 1;
    QList<qint64> installed;
    int interrupted = 0;
    for (int kill = 0; kill < killedInstalls; ++kill) {
        const Step step = steps[kill % std::size(steps)];
        SCOPED_TRACE(testing::Message() << "kill " << kill << " at step " << int(step));
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(helperPath(), {QStringLiteral("install"), directory.path(), downloads, QString::number(next)});
        ASSERT_TRUE(helper.waitForStarted());
        ASSERT_TRUE(helper.waitForReadyRead(30000));
        ASSERT_TRUE(helper.readLine().startsWith("ready"));
        // Watches the file system and the store, and kills the moment the step shows.
        while (!hasReached(step, directory.path(), next) && helper.state() == QProcess::Running && !helper.canReadLine())
            helper.waitForReadyRead(0);
        ::kill(pid_t(helper.processId()), SIGKILL);
        ASSERT_TRUE(helper.waitForFinished(30000));

        QList<qint64> survivors;
        try {
            survivors = installedGenerations(directory.path());
        } catch (const std::exception& error) {
            FAIL() << "after a kill: " << error.what();
        }
        for (const qint64 generation : installed)
            EXPECT_TRUE(survivors.contains(generation)) << "install " << generation << " finished but is gone";
        interrupted += survivors.contains(next) ? 0 : 1;
        installed = survivors;
        next = installed.contains(next + 1) ? next + 2 : next + 1;
    }
    // The kills before the row was saved interrupted the install.
    EXPECT_GT(interrupted, killedInstalls / 4);
}

// The settings suite and the library store, each on a file system with no space left.
TEST(FullDiskTest, TheSettingsSuiteKeepsItsFileAndTheWriterSaysItFailed)
{
    tovrani::testing::FullDisk disk;
    if (!disk.unavailableReason().isEmpty())
        GTEST_SKIP() << disk.unavailableReason().toStdString();
    const QString path = QDir(disk.path()).filePath(QString::fromLatin1(suiteName) + QStringLiteral(".plist"));
    ASSERT_EQ(runHelper({QStringLiteral("write"), storeName(Store::suite), disk.path(), QStringLiteral("1"), QStringLiteral("1")}), 0);
    const QByteArray stored = tovrani::testing::readFile(path);
    ASSERT_FALSE(stored.isEmpty());

    disk.fill();
    EXPECT_EQ(runHelper({QStringLiteral("write"), storeName(Store::suite), disk.path(), QStringLiteral("2"), QStringLiteral("1")}), 1);
    EXPECT_EQ(tovrani::testing::readFile(path), stored);
    EXPECT_EQ(temporaries(disk.path()), QStringList());

    disk.release();
    ASSERT_EQ(runHelper({QStringLiteral("write"), storeName(Store::suite), disk.path(), QStringLiteral("2"), QStringLiteral("1")}), 0);
    EXPECT_EQ(storedGeneration(Store::suite, disk.path()), 2);
}

TEST(FullDiskTest, AnInstallOnAFullLibraryStoreFailsAndLeavesTheStoreAndFoldersAsTheyWere)
{
    tovrani::testing::FullDisk disk("4m");
    if (!disk.unavailableReason().isEmpty())
        GTEST_SKIP() << disk.unavailableReason().toStdString();
    if (!disk.isMounted())
        GTEST_SKIP() << "the library store needs a real file system to fill: mounting a tmpfs is refused here";
    const QString root = disk.path();
    const QString downloads = root + QStringLiteral("/Downloads");
    ASSERT_EQ(runHelper({QStringLiteral("stage"), downloads, QStringLiteral("1")}), 0);
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(helperPath(), {QStringLiteral("install-staged"), root, downloads, QStringLiteral("1")});
    ASSERT_TRUE(first.waitForReadyRead(30000));
    first.write("go\n");
    ASSERT_TRUE(first.waitForFinished(30000));
    ASSERT_EQ(first.exitCode(), 0);
    ASSERT_EQ(installedGenerations(root), QList<qint64>{1});
    ASSERT_EQ(runHelper({QStringLiteral("stage"), downloads, QStringLiteral("2")}), 0);
    const QByteArray database = tovrani::testing::readFile(root + QStringLiteral("/Lumaveil.sqlite"));

    // The library is open when the disk fills, as in a running program.
    QProcess second;
    second.start(helperPath(), {QStringLiteral("install-staged"), root, downloads, QStringLiteral("2")});
    ASSERT_TRUE(second.waitForReadyRead(30000));
    ASSERT_TRUE(second.readLine().startsWith("open"));
    disk.fill();
    second.write("go\n");
    ASSERT_TRUE(second.waitForFinished(30000));
    const QString error = QString::fromUtf8(second.readAllStandardError());
    EXPECT_EQ(second.exitCode(), 1) << "the install on a full disk reported success";
    EXPECT_TRUE(error.contains(QStringLiteral("full"), Qt::CaseInsensitive)) << error.toStdString();

    disk.release();
    EXPECT_EQ(tovrani::testing::readFile(root + QStringLiteral("/Lumaveil.sqlite")), database);
    EXPECT_EQ(installedGenerations(root), QList<qint64>{1});
    EXPECT_EQ(unnamedLibraryFiles(root), QStringList());
}

} // namespace
