/*
 * Runs the feedback attachment code from staged report to finished zip and checks what comes back,
 * what is logged and what stays on disk. Each test fills a Steps value with gather and zip
 * callables plus a temporary directory, then hands it to run, which waits for the task and returns
 * the optional attachment. Most tests use a stub zip so they can set the archive size or force a
 * failure, while the last one uses the real collector and reads the archive back.
 */
#include "Lumaveil/App/Launch/WallpaperDiagnosticsAttachment.h"

#include "Lumaveil/App/Diagnostics/WallpaperDiagnosticsCollector.h"

#include "Platform/Log/LogSink.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

using namespace lumaveil;
namespace Attachment = WallpaperDiagnosticsAttachment;

namespace {

// Steps whose "zip" writes an archive of exactly `size` bytes.
Attachment::Steps stepsWritingArchiveOf(qint64 size, const QString& temporaryDirectory)
{
    // The stub archive is just a run of 'z' bytes, so tests using it can check size and cleanup
    // but never zip contents.
    return Attachment::Steps{
        .gather =
            [](const QString& folder) {
                QFile copy(QDir(folder).filePath(QStringLiteral("Index.plist")));
                copy.open(QIODevice::WriteOnly);
                copy.write("plist");
                return nlohmann::json{{"wallpaperRoots", nlohmann::json::array({"/home/user/Library"})}, {"aerialGeneration", "legacy"}};
            },
        .zip =
            [size](const QString&, const QString& zipPath) {
                QFile file(zipPath);
                file.open(QIODevice::WriteOnly);
                file.write(QByteArray(size, 'z'));
            },
        .temporaryDirectory = temporaryDirectory,
    };
}

// Takes the steps by value, so a caller can pass a named Steps and still keep it. A failed step
// shows up here as an empty optional.
std::optional<FeedbackUploadAttachment> run(Attachment::Steps steps)
{
    auto task = Attachment::makeFeedbackAttachment(std::move(steps));
    return tovrani::waitFor(std::move(task));
}

// Matches by name prefix, so other entries a test puts in the same directory are not counted.
QStringList leftovers(const QString& folder)
{
    return QDir(folder).entryList({Attachment::folderPrefix + QStringLiteral("*")}, QDir::AllEntries | QDir::NoDotAndDotDot);
}

} // namespace

TEST(LaunchDiagnosticsAttachment, TheUploadLimitIsInclusiveAndNoFolderIsLeft)
{
    QTemporaryDir temporary;
    const auto fits = run(stepsWritingArchiveOf(8'000'000, temporary.path()));
    ASSERT_TRUE(fits.has_value());
    EXPECT_EQ(fits->filename, QStringLiteral("wallpaper-diagnostics.zip"));
    EXPECT_EQ(fits->contentType, QStringLiteral("application/zip"));
    EXPECT_EQ(fits->data.size(), 8'000'000);
    EXPECT_TRUE(leftovers(temporary.path()).isEmpty());

    // Capturing starts after the accepted run, so the warning looked for below belongs to the
    // archive that is one byte over the limit.
    platform::ScopedLogCapture capture;
    EXPECT_FALSE(run(stepsWritingArchiveOf(8'000'001, temporary.path())).has_value());
    EXPECT_TRUE(leftovers(temporary.path()).isEmpty());
    bool warned = false;
    for (const auto& record : capture.records())
        warned = warned || record.message.contains(QStringLiteral("Wallpaper diagnostics zip too large for feedback upload: 8000001 bytes"));
    EXPECT_TRUE(warned);
}

TEST(LaunchDiagnosticsAttachment, AFailingStepLogsAndLeavesNothing)
{
    QTemporaryDir temporary;
    auto failingZip = stepsWritingArchiveOf(10, temporary.path());
    failingZip.zip = [](const QString&, const QString&) { throw std::runtime_error("zip failed with status 9"); };
    // Only the path is stored here. The next statement creates a regular file at that path before
    // the run, so no staging folder can be made beneath it.
    auto unwritable = stepsWritingArchiveOf(10, temporary.filePath(QStringLiteral("file")));
    QFile(temporary.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly);

    platform::ScopedLogCapture capture;
    EXPECT_FALSE(run(failingZip).has_value());
    EXPECT_FALSE(run(unwritable).has_value());
    EXPECT_TRUE(leftovers(temporary.path()).isEmpty());
    // Each matching record adds 1, so the two failing runs must give exactly two messages between
    // them.
    int failures = 0;
    for (const auto& record : capture.records())
        failures += record.message.contains(QStringLiteral("Unable to collect wallpaper diagnostics: "));
    EXPECT_EQ(failures, 2);
}

TEST(LaunchDiagnosticsAttachment, TheMainLoopKeepsServingWhileItRuns)
{
    QTemporaryDir temporary;
    std::atomic<bool> release = false;
    auto steps = stepsWritingArchiveOf(100, temporary.path());
    const Qt::HANDLE mainThread = QThread::currentThreadId();
    std::atomic<bool> gatheredOffMain = false;
    // Holds the gather step until the timer on the test's thread has fired three times. If waiting
    // stopped that thread's event loop, release would never be set and the test would hang. The
    // thread check comes before the spin, and both flags are atomic because two threads use them.
    steps.gather = [&](const QString&) {
        gatheredOffMain = QThread::currentThreadId() != mainThread;
        while (!release)
            QThread::yieldCurrentThread();
        return nlohmann::json::object();
    };
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 3)
            release = true;
    });
    timer.start(1);
    const auto attachment = run(steps);
    EXPECT_TRUE(attachment.has_value());
    // The timer keeps firing until the run ends, so the count may pass 3.
    EXPECT_GE(ticks, 3);
    EXPECT_TRUE(gatheredOffMain);
}

TEST(LaunchDiagnosticsAttachment, TheStagedReportAndItsArchiveEntriesAreTheUsersAlone)
{
    QTemporaryDir temporary;
    const QString root = temporary.filePath(QStringLiteral("system"));
    const QString store = root + QStringLiteral("/Library/Application Support/Lumaveil/Wallpaper Store/Index.plist");
    QDir().mkpath(QFileInfo(store).path());
    QFile index(store);
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>");
    // Closing flushes the buffered bytes, so the collector finds the complete store file.
    index.close();

    WallpaperDiagnosticsCollector::Inputs inputs;
    inputs.systemRoot = platform::SystemRoot(root, QStringLiteral("/home/ana"));
    inputs.userName = QStringLiteral("ana");
    inputs.homeDirectory = QStringLiteral("/home/ana");
    inputs.nsHomeDirectory = QStringLiteral("/home/ana");
    QStringList looseEntries;
    // Inputs are captured by value, but looseEntries by reference, which works because run returns
    // before the list is read.
    Attachment::Steps steps{
        .gather = [inputs](const QString& folder) { return WallpaperDiagnosticsCollector::collectReport(folder, inputs); },
        .zip =
            [&looseEntries](const QString& folder, const QString& zipPath) {
                // What other users could reach while the report is staged.
                for (QString path = folder; path.startsWith(QDir::tempPath()) && path != QDir::tempPath(); path = QFileInfo(path).path()) {
                    struct stat info {};
                    // The mask 077 keeps the group and other bits: 0755 leaves 055 and is
                    // recorded, while 0700 leaves 0 and passes.
                    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && (info.st_mode & 077) != 0)
                        looseEntries << path;
                }
                WallpaperDiagnosticsCollector::zipDirectory(folder, zipPath);
            },
        .temporaryDirectory = temporary.path(),
    };
    const auto attachment = run(steps);
    ASSERT_TRUE(attachment.has_value());
    EXPECT_TRUE(looseEntries.isEmpty()) << looseEntries.join(QStringLiteral(", ")).toStdString();

    archive* reader = archive_read_new();
    archive_read_support_format_zip(reader);
    // The reader works directly on the attachment's bytes, so the attachment must outlive it.
    ASSERT_EQ(archive_read_open_memory(reader, attachment->data.constData(), size_t(attachment->data.size())), ARCHIVE_OK);
    archive_entry* entry = nullptr;
    int files = 0;
    int folders = 0;
    while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
        const mode_t mode = archive_entry_mode(entry);
        const std::string name = archive_entry_pathname(entry);
        if (S_ISDIR(mode)) {
            ++folders;
            // The mask 07777 drops the file type but keeps the setuid, setgid and sticky bits, so
            // 040700 becomes 0700 and any extra bit fails.
            EXPECT_EQ(mode & 07777, 0700u) << name;
        } else {
            ++files;
            EXPECT_EQ(mode & 07777, 0600u) << name;
        }
    }
    archive_read_free(reader);
    // Without these minimum counts, an archive with no readable entries would skip the loop and
    // pass unchecked.
    EXPECT_GE(folders, 3) << "the report folder with raw and parsed";
    EXPECT_GE(files, 2) << "the summary and the copied store";
}
