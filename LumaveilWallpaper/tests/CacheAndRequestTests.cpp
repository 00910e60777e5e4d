/*
 * Tests the video cache, the desktop snapshots, termination requests, the fixture options and the
 * performance figures. Cache tests work in temporary folders and can swap the copy step and the
 * video check for their own; a named pipe holds a copy open for as long as a test needs. Snapshot
 * tests use desktop services that record, block or refuse, and wait on signals and log lines
 * because the work finishes on other threads. Tests that need ffmpeg, a tmpfs or a session bus
 * skip themselves when it is not there.
 */
#include "AgentTestSupport.h"

#include "LumaveilWallpaper/AppDelegate.h"
#include "LumaveilWallpaper/CacheManager.h"
#include "LumaveilKit/VideoPlaybackPreparation.h"
#include "LumaveilWallpaper/PerformanceMonitor.h"
#include "LumaveilWallpaper/SnapshotManager.h"
#include "Platform/Log/LogSink.h"
#include "Platform/System/TerminationRequests.h"
#include "TovraniFoundation/SimpleError.h"
#include "Testing/FullDisk.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

using namespace lumaveil;
using namespace agenttest;

namespace {

// Runs a task to its end on the event loop; rethrows its error (QCoro::waitFor hangs on a throwing task).
template <typename T>
T run(tovrani::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr failure;
    bool done = false;
    // The lambda captures nothing and gets everything as parameters, because a coroutine keeps its
    // parameters in its own frame while captures would stay behind in the lambda object.
    auto body = [](tovrani::Task<T> inner, std::optional<T>* out, std::exception_ptr* error, bool* finished) -> tovrani::Task<> {
        try {
            *out = co_await std::move(inner);
        } catch (...) {
            *error = std::current_exception();
        }
        *finished = true;
    };
    auto runner = body(std::move(task), &result, &failure, &done);
    // The copy runs on a worker thread: wait for it in time, not in turns of an idle event loop.
    (void)QTest::qWaitFor([&done] { return done; }, 30000);
    if (failure)
        std::rethrow_exception(failure);
    // Reached without a result when the 30 seconds ran out, so a stuck task fails the test with an
    // error instead of returning an empty value.
    if (!result)
        throw std::runtime_error("the task did not finish");
    return *result;
}

QString write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(data);
    return path;
}

// Hidden files are listed too, so a leftover under a dot name would also show up. Sorting by name
// lets tests compare the whole list.
QStringList cacheFiles(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A library file whose copy stays under way until the test feeds its content through a named pipe
// beside it ("<path>.fifo"); the cache copies it with pipedCopy.
QString makePipe(const QString& path)
{
    // The library file itself is an empty regular file, since the cache refuses to copy from a
    // pipe. The pipe sits beside it and is opened by pipedCopy alone.
    write(path, {});
    ::mkfifo(QFile::encodeName(path + QStringLiteral(".fifo")).constData(), 0600);
    return path;
}

// Reads the pipe to its end into the library file, then copies as the agent does.
void pipedCopy(const QUrl& source, const QUrl& destination, const tovrani::CancellationToken& token)
{
    // Opening a pipe for reading blocks until a writer opens it, and readAll ends when that writer
    // closes. This is what holds the copy under way until feed is called, so it must not run on
    // the main thread.
    QFile pipe(source.toLocalFile() + QStringLiteral(".fifo"));
    QByteArray data;
    if (pipe.open(QIODevice::ReadOnly))
        data = pipe.readAll();
    write(source.toLocalFile(), data);
    VideoPlaybackPreparation::prepare(source, destination, token);
}

// Waits until a copy has the pipe open, runs `whileCopying`, then writes `data` and closes the pipe,
// which ends the copy. False when no copy opened the pipe.
bool feed(const QString& path, const QByteArray& data, const std::function<void()>& whileCopying = {})
{
    const QByteArray pipe = QFile::encodeName(path + QStringLiteral(".fifo"));
    QDeadlineTimer deadline(10000);
    int fd = -1;
    while (fd < 0 && !deadline.hasExpired()) {
        // A non-blocking open for writing fails as long as nobody has the pipe open for reading.
        // Success therefore proves that a copy has begun, and a copy that is never started ends in
        // the deadline instead of a hang.
        fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (fd < 0)
        return false;
    // The copy is still blocked reading at this point, because the pipe is open but holds no data,
    // so it cannot finish while the callback runs.
    if (whileCopying)
        whileCopying();
    ::fcntl(fd, F_SETFL, 0);
    // The non-blocking flag has just been cleared, so a write larger than the pipe's free space
    // waits for the reader instead of coming up short.
    const bool written = ::write(fd, data.constData(), size_t(data.size())) == data.size();
    ::close(fd);
    return written;
}

// Takes any file for a video (the fixtures' files hold a few bytes of text).
void acceptAnyFile(const QString&) {}

// The cache over `dir`'s "cache" folder, copying from anywhere in `dir`.
CacheManager::Sources sourcesIn(const QTemporaryDir& dir, CacheManager::Copy copy = {}, CacheManager::Probe probe = &acceptAnyFile)
{
    // The fields are the source folders, the size bound, the copy step and the video check. The
    // bound is taken from a default Sources so that these tests keep the usual limit.
    return CacheManager::Sources{{dir.path()}, CacheManager::Sources().maxBytes, std::move(copy), std::move(probe)};
}

// A one-second clip made by ffmpeg (its index at the end, as ffmpeg writes it); empty without ffmpeg.
QByteArray realClip(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("made.mov");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x64:rate=10", "-t", "1", "-c:v", "libx264", "-pix_fmt", "yuv420p", path});
    // A program that could not be started also makes waitForFinished return false, so a machine
    // without ffmpeg gives an empty result and the caller can skip.
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
        return {};
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray data = file.readAll();
    // Only the bytes are wanted; each test writes them to the place and name it needs.
    QFile::remove(path);
    return data;
}

} // namespace

TEST(CacheManagerTest, CopiesOnceAndAnswersWithTheCopyAfterTheLibraryFileIsGone)
{
    QTemporaryDir dir;
    const QString library = write(dir.filePath("library/clip.mov"), "video-v1");
    CacheManager cache(dir.filePath("cache"), sourcesIn(dir));
    const QUrl first = run(cache.cachedURL(item("0F8E1C2A-1111-4222-8333-444455556666", library)));
    // With the source gone, the second answer can come only from the copy made by the first.
    QFile::remove(library);
    const QUrl second = run(cache.cachedURL(item("0F8E1C2A-1111-4222-8333-444455556666", library)));
    EXPECT_EQ(first, second);
    QFile copy(first.toLocalFile());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("video-v1"));
    // One file means that neither a second copy nor a temporary one is left in the folder.
    EXPECT_EQ(cacheFiles(dir.filePath("cache")).size(), 1);
}

TEST(CacheManagerTest, AMissingLibraryFileIsAssetNotFoundAndWritesNothing)
{
    QTemporaryDir dir;
    CacheManager cache(dir.filePath("cache"));
    try {
        run(cache.cachedURL(item("ABC", dir.filePath("nowhere.mov"))));
        FAIL() << "no error";
    } catch (const CacheError& error) {
        EXPECT_EQ(error.kind(), CacheError::Kind::assetNotFound);
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("Asset not found: ") + dir.filePath("nowhere.mov"));
    }
    EXPECT_TRUE(cacheFiles(dir.filePath("cache")).isEmpty());
}

TEST(CacheManagerTest, HostileIdentifiersStayInsideTheCacheFolderAndANewVersionMakesANewCopy)
{
    QTemporaryDir dir;
    const QString library = write(dir.filePath("library/clip.mov"), "video");
    const QString folder = QDir(dir.filePath("cache")).absolutePath();
    CacheManager cache(folder, sourcesIn(dir));
    // Identifiers that would leave the folder, name a subfolder, look like a temporary copy
    // through the _temp_ marker or carry a line feed. None may be used as a file name directly;
    // they get a name that starts with id- instead.
    for (const QString& id : {QStringLiteral("../../escape"), QStringLiteral("/etc/passwd"), QStringLiteral("a/b"), QStringLiteral(".."),
             QStringLiteral(""), QStringLiteral("x_temp_y"), QStringLiteral("LUMA-1\n")}) {
        const QUrl url = run(cache.cachedURL(item(id, library)));
        EXPECT_EQ(QFileInfo(url.toLocalFile()).absolutePath(), folder) << id.toStdString();
        EXPECT_TRUE(CacheManager::cacheFileName(item(id)).startsWith(QLatin1String("id-"))) << id.toStdString();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("escape.mov")));

    PlaylistItem v1 = item("LUMA-1", library);
    PlaylistItem v2 = v1;
    v2.checksum = QStringLiteral("abc123");
    // The same identifier with another checksum gets another cache file, so a changed video is not
    // answered with the old copy.
    EXPECT_NE(run(cache.cachedURL(v1)), run(cache.cachedURL(v2)));
}

TEST(CacheManagerTest, OnlyRegularFilesOfBoundedSizeInsideTheLibraryFoldersAreCopied)
{
    QTemporaryDir dir;
    const QString library = dir.filePath("data/Lumaveil/Library/Assets");
    write(library + "/fits.mov", QByteArray(100, 'v'));
    write(library + "/large.mov", QByteArray(101, 'v'));
    const QString outside = write(dir.filePath("elsewhere/private.mov"), "someone's file");
    ::mkfifo(QFile::encodeName(library + "/pipe.mov").constData(), 0600);
    ASSERT_TRUE(QFile::link(outside, library + "/link.mov"));
    ASSERT_TRUE(QFile::link(library, dir.filePath("linked-library")));
    // The bound is 100 bytes and is inclusive: fits.mov has exactly 100 and is copied, large.mov
    // has 101 and is refused. The check accepts any file, so a refusal below must come from the
    // path, the file type or the size.
    CacheManager cache(dir.filePath("cache"), CacheManager::Sources{{library}, 100, {}, &acceptAnyFile});

    const struct {
        const char* name;
        QString path;
    } refused[] = {
        {"a device", QStringLiteral("/dev/zero")},
        {"a file outside the library", outside},
        {"a link from the library to outside it", library + "/link.mov"},
        {"a pipe", library + "/pipe.mov"},
        {"a file over the size bound", library + "/large.mov"},
        {"a path climbing out of the library", library + "/../../../../elsewhere/private.mov"},
    };
    // The climbing path goes up four folders from Assets, over Library, Lumaveil and data, back to
    // the temporary folder and then down into elsewhere, so it names a file that really exists and
    // is refused for its place.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        try {
            // The library holds no LUMA-X.mov, so the lookup by identifier cannot step in with
            // another file for the refused path.
            run(cache.cachedURL(item(QStringLiteral("LUMA-X"), c.path)));
            ADD_FAILURE() << "copied";
        } catch (const CacheError& error) {
            EXPECT_EQ(error.kind(), CacheError::Kind::preparationFailed);
        }
        EXPECT_TRUE(cacheFiles(dir.filePath("cache")).isEmpty());
    }

    // A library reached through a link still counts as the library.
    const QUrl copy = run(cache.cachedURL(item(QStringLiteral("LUMA-1"), dir.filePath("linked-library/fits.mov"))));
    EXPECT_EQ(QFileInfo(copy.toLocalFile()).size(), 100);

    // By default the library is the main application's, under the user's data folder.
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    // The library made above lies at Lumaveil/Library/Assets under this data folder, which is why
    // it is the expected default. The variable is put back before the check, so a failure does not
    // carry over into later tests.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
    const QStringList folders = CacheManager::defaultSourceFolders();
    qputenv("XDG_DATA_HOME", QFile::encodeName(home));
    EXPECT_EQ(folders, QStringList{library});
}

TEST(CacheManagerTest, ADamagedVideoIsNamedSoAndNeverKeptInTheCache)
{
    QTemporaryDir dir;
    const QByteArray clip = realClip(dir);
    if (clip.isEmpty())
        GTEST_SKIP() << "needs ffmpeg";
    const QString library = dir.filePath("library");
    const QString cacheFolder = dir.filePath("cache");
    // The copy step and the check are left empty here, so the cache uses its own. With
    // acceptAnyFile the damaged files would pass.
    CacheManager cache(cacheFolder, CacheManager::Sources{{library}, CacheManager::Sources().maxBytes, {}, {}});
    const struct {
        const char* name;
        QByteArray data;
    } damaged[] = {
        {"an empty file", {}},
        {"a file cut before its index", clip.left(clip.size() / 2)},
        {"a file that is no video", "just some text, no container"},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        // Each round overwrites the same library file under the same identifier, so a damaged copy
        // kept from one round would show in the next one's folder check too.
        const QString path = write(library + "/LUMA-D.mov", c.data);
        try {
            run(cache.cachedURL(item(QStringLiteral("LUMA-D"), path)));
            ADD_FAILURE() << "resolved";
        } catch (const CacheError& error) {
            EXPECT_EQ(error.kind(), CacheError::Kind::damaged);
            EXPECT_TRUE(error.localizedDescription().startsWith(QStringLiteral("The video file is damaged: ") + path))
                << error.localizedDescription().toStdString();
        }
        EXPECT_TRUE(cacheFiles(cacheFolder).isEmpty());
    }

    // A copy an earlier run left empty is dropped and made again from the sound library file.
    const QString sound = write(library + "/LUMA-S.mov", clip);
    // The variable hides the helper of the same name from its own declaration onwards, hence the
    // qualified call.
    const PlaylistItem item = agenttest::item(QStringLiteral("LUMA-S"), sound);
    // An empty file under exactly the name the cache would look for. Answering with it would leave
    // the item unplayable for good, although the library file is sound.
    write(QDir(cacheFolder).filePath(CacheManager::cacheFileName(item)), {});
    const QUrl copy = run(cache.cachedURL(item));
    EXPECT_EQ(QFileInfo(copy.toLocalFile()).size(), clip.size());
    EXPECT_EQ(cacheFiles(cacheFolder), QStringList{CacheManager::cacheFileName(item)});
}

TEST(CacheManagerTest, AnItemOfAMovedLibraryIsFoundByItsIdInTheCurrentLibrary)
{
    QTemporaryDir dir;
    const QString library = dir.filePath("data/Lumaveil/Library/Assets");
    write(library + "/LUMA-1.mov", "the library's video");
    const QString elsewhere = write(dir.filePath("elsewhere/LUMA-1.mov"), "someone's file");
    CacheManager cache(dir.filePath("cache"), CacheManager::Sources{{library}, CacheManager::Sources().maxBytes, {}, &acceptAnyFile});
    const struct {
        const char* name;
        QString url;
    } moved[] = {
        {"the folder it named is gone", QStringLiteral("/old/home/.local/share/Lumaveil/Library/Assets/LUMA-1.mov")},
        {"it names a file outside the library", elsewhere},
    };
    for (const auto& c : moved) {
        SCOPED_TRACE(c.name);
        // The cache name does not follow the path an item gives, so the copy from the round before
        // would answer this one and the lookup in the library would not be tested.
        QFile::remove(dir.filePath("cache/") + CacheManager::cacheFileName(item(QStringLiteral("LUMA-1"))));
        const QUrl copy = run(cache.cachedURL(item(QStringLiteral("LUMA-1"), c.url)));
        QFile file(copy.toLocalFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The content tells the two files apart: someone's file has the same name, LUMA-1.mov, but
        // lies outside the library and must not be the one copied.
        EXPECT_EQ(file.readAll(), QByteArray("the library's video"));
    }

    // An id that is no library file name, or that the library does not hold, is not found.
    for (const QString& id : {QStringLiteral("../Assets/LUMA-1"), QStringLiteral("LUMA-2")})
        EXPECT_THROW(run(cache.cachedURL(item(id, QStringLiteral("/old/home/Library/Assets/") + id + QStringLiteral(".mov")))), CacheError)
            << id.toStdString();
}

TEST(CacheManagerTest, OnAFullDiskTheLibraryFilePlaysUntilACopyFits)
{
    tovrani::testing::FullDisk disk("1m");
    if (!disk.isMounted())
        GTEST_SKIP() << "needs a tmpfs: " << disk.unavailableReason().toStdString();
    QTemporaryDir dir;
    // 256 KiB fits easily on the empty 1 MiB disk, so the failed copy below is due to the filled
    // disk and not to the size of the file.
    const QString library = write(dir.filePath("library/LUMA-1.mov"), QByteArray(256 * 1024, 'v'));
    const QString cacheFolder = disk.path() + QStringLiteral("/cache");
    CacheManager cache(cacheFolder, sourcesIn(dir));
    disk.fill();
    const QUrl played = run(cache.cachedURL(item(QStringLiteral("LUMA-1"), library)));
    // The cache answers with the library file by its canonical path, which differs from the given
    // one when the temporary folder is reached through a link.
    EXPECT_EQ(played, QUrl::fromLocalFile(QFileInfo(library).canonicalFilePath()));
    EXPECT_FALSE(cache.isCacheFile(played));
    EXPECT_TRUE(cacheFiles(cacheFolder).isEmpty()) << "no half copy is left";

    disk.release();
    // The fallback is not remembered: the next request tries the copy again and, with room on the
    // disk, succeeds.
    const QUrl copy = run(cache.cachedURL(item(QStringLiteral("LUMA-1"), library)));
    EXPECT_TRUE(cache.isCacheFile(copy));
    EXPECT_EQ(QFileInfo(copy.toLocalFile()).size(), 256 * 1024);
}

TEST(CacheManagerTest, LeftoverTemporaryCopiesAreRemovedAtStart)
{
    QTemporaryDir dir;
    write(dir.filePath("cache/LUMA-1_temp_0F8E1C2A-1111-4222-8333-444455556666.mov"), "half");
    write(dir.filePath("cache/LUMA-2.mov"), "kept");
    // No video is requested, so the clean-up has to happen in the constructor. The _temp_ marker
    // followed by an identifier separates a half copy from a finished one, and LUMA-2.mov is kept.
    CacheManager cache(dir.filePath("cache"));
    EXPECT_EQ(cacheFiles(dir.filePath("cache")), QStringList{QStringLiteral("LUMA-2.mov")});
}

// Two players of one lumaveil ask at once: one copy is made (a 1 GB video is not copied twice side by
// side), and the second request waits for it and answers with the same file.
TEST(CacheManagerTest, TwoConcurrentResolvesMakeOneCopyAndShareIt)
{
    // Two library files for one lumaveil id, each a pipe: a copy of either stays under way until fed.
    QTemporaryDir dir;
    const QString first = makePipe(dir.filePath("first.mov"));
    const QString second = makePipe(dir.filePath("second.mov"));
    // Atomic because the copy step runs on a worker thread while the test reads the count on the
    // main thread.
    std::atomic<int> copies = 0;
    CacheManager cache(
        dir.filePath("cache"), sourcesIn(dir, [&copies](const QUrl& source, const QUrl& destination, const tovrani::CancellationToken& token) {
            ++copies;
            pipedCopy(source, destination, token);
        }));
    std::optional<QUrl> a;
    std::optional<QUrl> b;
    auto resolve = [&cache](QString library, std::optional<QUrl>* out) -> tovrani::Task<> {
        const auto wanted = item("LUMA-1", library);
        *out = co_await cache.cachedURL(wanted);
    };
    platform::ScopedLogCapture capture;
    // The order matters: only the first pipe is fed below, so the first request has to be the one
    // that starts the copy. A second copy would block on its own pipe and be counted.
    tovrani::spawn(resolve(first, &a));
    tovrani::spawn(resolve(second, &b));
    ASSERT_TRUE(feed(first, "first copy"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.has_value() && b.has_value(); }, 10000));
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(copies.load(), 1);
    EXPECT_EQ(cacheFiles(dir.filePath("cache")).size(), 1) << "no temporary copy is left";
    QFile copy(a->toLocalFile());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("first copy"));
    int preparing = 0;
    int reused = 0;
    // The log tells how each request was answered: one prepared the copy, the other found it
    // finished and reused it.
    for (const platform::LogRecord& record : capture.records()) {
        preparing += record.message.contains(QLatin1String("[CacheManager]: Preparing ")) ? 1 : 0;
        reused += record.message.contains(QLatin1String("[CacheManager]: Using existing cached file")) ? 1 : 0;
    }
    EXPECT_EQ(preparing, 1);
    EXPECT_EQ(reused, 1);
}

TEST(CacheManagerTest, ACancelledResolveThrowsTheCancellationAndLeavesNoFile)
{
    QTemporaryDir dir;
    const QString library = makePipe(dir.filePath("clip.mov"));
    CacheManager cache(dir.filePath("cache"), sourcesIn(dir, &pipedCopy));
    tovrani::CancellationToken token;
    // The copy has to start with this call and not when the task is awaited, because feed waits
    // for the pipe to be opened before run takes the task over.
    auto resolving = cache.cachedURL(item("LUMA-1", library), token);
    // The token is cancelled while the copy is blocked on the pipe. Only after the data has
    // arrived does pipedCopy hand the token to the real preparation step.
    ASSERT_TRUE(feed(library, "video", [&token] { token.cancel(); })) << "cancelled while the copy runs";
    EXPECT_THROW(run(std::move(resolving)), tovrani::CancellationError);
    EXPECT_TRUE(cacheFiles(dir.filePath("cache")).isEmpty());
}

TEST(SnapshotManagerTest, KeepsTheLastTwoFilesOfAScreenAndEndsAtTheNewestFrame)
{
    QTemporaryDir dir;
    const QString root = dir.filePath("root");
    auto recorder = std::make_unique<platform::RecordedDesktopPicture>(platform::SystemRoot(root, QStringLiteral("/home/ana")));
    // The path must be asked for now, because the recorder belongs to the manager from the next
    // line on.
    const QString record = recorder->recordPath(QUuid("{D0000000-0000-4000-8000-000000000004}"));
    SnapshotManager manager(dir.filePath("snapshots"), std::move(recorder));
    QDir().mkpath(dir.filePath("snapshots"));
    const auto screen = platform::FakeScreenProvider::makeScreen("Display", QUuid("{D0000000-0000-4000-8000-000000000004}"));
    QSignalSpy applied(&manager, &SnapshotManager::wallpaperApplied);
    for (int i = 0; i < 5; ++i) {
        QImage image(64, 36, QImage::Format_RGB32);
        // The frames are told apart by their red value: 0, 40, 80, 120 and 160. The newest is
        // therefore recognised by 4 * 40 = 160, read back from the saved file.
        image.fill(QColor(i * 40, 0, 0));
        manager.applySnapshot(image, screen);
    }
    // Frames between the first and the last may be skipped; the last one set is the newest frame.
    const auto newestShown = [&] {
        if (applied.isEmpty())
            return false;
        const QImage shown(applied.last().at(0).toUrl().toLocalFile());
        return !shown.isNull() && shown.pixelColor(0, 0).red() == 4 * 40;
    };
    ASSERT_TRUE(QTest::qWaitFor(newestShown, 10000));
    // Older files may be removed a little after the picture is announced, so the limit of two is
    // waited for and not checked at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QDir(dir.filePath("snapshots")).entryList(QDir::Files).size() <= 2; }, 10000));
    QFile recorded(record);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(recorded.readAll()), applied.last().at(0).toUrl().toString());

    // A screen without an identifier is refused by applySnapshot itself, in the caller's thread,
    // and not later through the log.
    const auto nameless = platform::FakeScreenProvider::makeScreen("Nameless", std::nullopt);
    try {
        manager.applySnapshot(QImage(4, 4, QImage::Format_RGB32), nameless);
        FAIL() << "no error";
    } catch (const tovrani::Error& error) {
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("Screen Nameless missing id"));
    }
}

TEST(SnapshotManagerTest, TheDesktopsToolsRunOffTheMainThreadAndAnOvertakenPictureIsNotSet)
{
    // A desktop whose tool takes as long as the test says.
    struct SlowDesktop : platform::DesktopPictureService {
        std::mutex mutex;
        std::condition_variable released;
        bool release = false;
        std::vector<QThread*> threads;
        QStringList pictures;
        void setDesktopImage(const QUrl& url, const platform::DesktopScreen&) override
        {
            std::unique_lock lock(mutex);
            // The call is recorded before the wait, so calls() already counts it while the tool is
            // still held.
            threads.push_back(QThread::currentThread());
            pictures << url.fileName();
            // The time limit lets the tool return even when an assertion fails and the test never
            // releases it. Once release is set, later calls pass straight through.
            released.wait_for(lock, std::chrono::seconds(10), [this] { return release; });
        }
        qsizetype calls()
        {
            const std::lock_guard lock(mutex);
            return pictures.size();
        }
    };
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("snapshots"));
    auto owned = std::make_unique<SlowDesktop>();
    // Ownership moves to the manager on the next line; the reference stays usable because the
    // manager keeps the service alive until the end of the test.
    SlowDesktop& desktop = *owned;
    SnapshotManager manager(dir.filePath("snapshots"), std::move(owned));
    const auto screen = platform::FakeScreenProvider::makeScreen("Display", QUuid("{D0000000-0000-4000-8000-000000000006}"));
    QSignalSpy applied(&manager, &SnapshotManager::wallpaperApplied);
    const auto frame = [](int shade) {
        QImage image(16, 9, QImage::Format_RGB32);
        image.fill(QColor(shade, 0, 0));
        return image;
    };
    platform::ScopedLogCapture capture;
    const auto saved = [&capture] {
        int n = 0;
        for (const platform::LogRecord& record : capture.records())
            n += record.message.contains(QLatin1String("Saved snapshot ")) ? 1 : 0;
        return n;
    };
    manager.applySnapshot(frame(1), screen);
    // The main thread goes on while the tool runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.calls() == 1; }, 10000));
    for (int shade = 2; shade <= 4; ++shade)
        manager.applySnapshot(frame(shade), screen);
    // All four frames are saved although the tool still holds the first, so saving must not wait
    // for the desktop. It also makes sure the later frames are there before the tool is let go.
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved() == 4; }, 10000));
    pump();
    {
        const std::lock_guard lock(desktop.mutex);
        desktop.release = true;
    }
    desktop.released.notify_all();
    // Two pictures are announced: the first frame, which the tool already had, and the fourth, the
    // newest one waiting. Frames two and three were overtaken.
    ASSERT_TRUE(QTest::qWaitFor([&] { return applied.size() == 2; }, 10000));
    EXPECT_EQ(desktop.calls(), 2) << "the frames overtaken while the tool ran are not set";
    for (QThread* thread : desktop.threads)
        EXPECT_NE(thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(applied.last().at(0).toUrl().fileName(), desktop.pictures.last());
}

TEST(SnapshotManagerTest, ADesktopThatKeepsRefusingIsAWarningOnceThenInfoLines)
{
    struct RefusingDesktop : platform::DesktopPictureService {
        // Atomic because the service is called away from the main thread while the test polls the
        // count.
        std::atomic<int> calls{0};
        void setDesktopImage(const QUrl&, const platform::DesktopScreen&) override
        {
            ++calls;
            throw tovrani::SimpleError::error(QStringLiteral("xfconf-query refused the desktop picture"));
        }
    };
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("snapshots"));
    auto owned = std::make_unique<RefusingDesktop>();
    RefusingDesktop& desktop = *owned;
    SnapshotManager manager(dir.filePath("snapshots"), std::move(owned));
    const auto screen = platform::FakeScreenProvider::makeScreen("Display", QUuid("{D0000000-0000-4000-8000-000000000007}"));
    platform::ScopedLogCapture capture;
    for (int i = 1; i <= 3; ++i) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(QColor(i, 0, 0));
        manager.applySnapshot(image, screen);
        // Each frame must reach the desktop before the next is sent. Otherwise a later frame could
        // overtake it, and there would be fewer than three refusals to count.
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.calls == i; }, 10000));
    }
    const auto said = [&](platform::LogPriority priority) {
        int n = 0;
        for (const platform::LogRecord& record : capture.records())
            n += record.priority == priority && record.message.contains(QLatin1String("Error setting desktop picture: xfconf-query refused"));
        return n;
    };
    // The log line follows the counted call, so the three lines are waited for as a sum. One of
    // them must be a warning, which leaves two at info level.
    ASSERT_TRUE(QTest::qWaitFor([&] { return said(platform::LogPriority::warning) + said(platform::LogPriority::info) == 3; }, 10000));
    EXPECT_EQ(said(platform::LogPriority::warning), 1);
}

TEST(SnapshotManagerTest, SettingUpTheFolderEmptiesWhatAnEarlierRunLeft)
{
    QTemporaryDir dir;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    const std::optional<QString> folder = SnapshotManager::setupSnapshotsDirectory();
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->startsWith(dir.path()));
    write(QDir(*folder).filePath("old.png"), "png");
    write(QDir(*folder).filePath(".hidden"), "x");
    write(QDir(*folder).filePath("sub/inner.png"), "png");
    // The second call must return the same folder and empty it, including the hidden file and the
    // subfolder with its content.
    EXPECT_EQ(SnapshotManager::setupSnapshotsDirectory(), folder);
    EXPECT_TRUE(QDir(*folder).exists());
    EXPECT_TRUE(QDir(*folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    // A null value means the variable was not set at all, which is not the same as set but empty,
    // so it is removed again in that case.
    if (previous.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previous);
}

TEST(SnapshotManagerTest, WithoutASnapshotsFolderEverySaveFailsAndTheDesktopIsLeftAlone)
{
    QTemporaryDir dir;
    auto recorder = std::make_unique<platform::RecordedDesktopPicture>(platform::SystemRoot(dir.path(), QStringLiteral("/home/ana")));
    const QUuid display("{D0000000-0000-4000-8000-000000000005}");
    const QString record = recorder->recordPath(display);
    // No folder is given, so every save has to fail. The failure is reported through the log;
    // applySnapshot itself does not throw here.
    SnapshotManager manager(std::nullopt, std::move(recorder));
    QSignalSpy applied(&manager, &SnapshotManager::wallpaperApplied);
    platform::ScopedLogCapture capture;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    manager.applySnapshot(image, platform::FakeScreenProvider::makeScreen("Display", display));
    const auto failures = [&capture] {
        int n = 0;
        for (const platform::LogRecord& record : capture.records())
            n += record.message.contains(QLatin1String("Failed to save snapshot: Snapshot directory not initialized")) ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return failures() == 1; }, 5000)) << failures();
    // Gives a wrongly sent signal the chance to arrive before the test states that there was none.
    pump();
    EXPECT_TRUE(applied.isEmpty());
    EXPECT_FALSE(QFile::exists(record));
}

TEST(DesktopPictureTest, OnePictureGoesToEveryScreenInOrderUntilTheFirstRefusal)
{
    struct ScriptedDesktop : platform::DesktopPictureService {
        QStringList screens;
        QString refused;
        void setDesktopImage(const QUrl&, const platform::DesktopScreen& screen) override
        {
            // The refusal comes before the append, so the list holds just the screens whose
            // picture was set.
            if (screen.name == refused)
                throw tovrani::SimpleError::error(QStringLiteral("refused"));
            screens.append(screen.name);
        }
    };
    const QList<platform::ScreenRef> screens = {platform::FakeScreenProvider::makeScreen("A", QUuid::createUuid()),
        platform::FakeScreenProvider::makeScreen("B", QUuid::createUuid()), platform::FakeScreenProvider::makeScreen("C", QUuid::createUuid())};
    const QUrl picture = QUrl::fromLocalFile(QStringLiteral("/pictures/frame.png"));
    ScriptedDesktop desktop;
    DesktopPicture::setOnAllScreens(picture, screens, desktop);
    EXPECT_EQ(desktop.screens, (QStringList{"A", "B", "C"}));

    ScriptedDesktop refusing;
    refusing.refused = QStringLiteral("B");
    // The error reaches the caller and ends the round: A is set, B refuses and C is not asked.
    EXPECT_THROW(DesktopPicture::setOnAllScreens(picture, screens, refusing), tovrani::Error);
    EXPECT_EQ(refusing.screens, QStringList{"A"}) << "the screens after the refusal keep their pictures";

    ScriptedDesktop untouched;
    // Having no screens is not an error, and the desktop is not called.
    EXPECT_NO_THROW(DesktopPicture::setOnAllScreens(picture, {}, untouched));
    EXPECT_TRUE(untouched.screens.isEmpty());
}

TEST(TerminationRequestTest, IdentifiersAreStrictDecimalPieces)
{
    struct Case {
        const char* text;
        std::vector<qint32> expected;
    };
    // A bad piece is dropped and does not spoil its neighbours: 123,abc,,456 gives 123 and 456. A
    // sign and leading zeros are allowed and duplicates are kept. 2147483648 is one above the
    // largest 32-bit signed number and is dropped, while 2147483647 stays.
    const std::vector<Case> cases = {
        {"123,abc,,456", {123, 456}},
        {" 456", {}},
        {"+456", {456}},
        {"-7,7", {-7, 7}},
        {"2147483648,2147483647", {2147483647}},
        {"456,456", {456, 456}},
        {"", {}},
        // A line feed, a tab or a space after the digits is not a decimal piece either.
        {"1,456\n", {1}},
        {"456\n,7", {7}},
        {"456\t", {}},
        {"456 ", {}},
        {"+", {}},
        {"0456", {456}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppDelegate::parseProcessIdentifiers(QString::fromLatin1(c.text)), c.expected) << c.text;

    AppDelegate delegate;
    EXPECT_TRUE(delegate.handleTerminationRequest(QStringLiteral("123,abc,,456"), 456));
    EXPECT_FALSE(delegate.handleTerminationRequest(QStringLiteral("123,abc,,456"), 789));
    // The line feed makes the second piece invalid, so the text yields only 1 and process 456 does
    // not feel addressed.
    EXPECT_FALSE(delegate.handleTerminationRequest(QStringLiteral("1,456\n"), 456));
    EXPECT_FALSE(delegate.handleTerminationRequest(QVariant(456), 456)) << "a number is not a request";
    EXPECT_FALSE(delegate.handleTerminationRequest(QVariant(), 456));
}

TEST(TerminationRequestTest, OnlyTheMainApplicationsProcessIsHeard)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus";
    const QString self = QCoreApplication::applicationFilePath();
    // The test sends the requests itself, so a listener that expects this program's path hears
    // them, and one that expects another executable must reject the same messages.
    platform::TerminationRequests allowed(self);
    platform::TerminationRequests other(QStringLiteral("/usr/bin/true"));
    QSignalSpy heard(&allowed, &platform::TerminationRequests::requestReceived);
    QSignalSpy ignored(&other, &platform::TerminationRequests::requestReceived);
    platform::ScopedLogCapture capture;
    ASSERT_TRUE(platform::TerminationRequests::send(QStringLiteral("1,2")));
    ASSERT_TRUE(platform::TerminationRequests::send(QStringLiteral("3")));
    // Each request's sender check is its own bus call, and the agent acts on every request alone, so the
    // order they are heard in is not promised.
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.count() == 2; }, 5000)) << heard.count();
    QStringList texts{heard.at(0).at(0).toString(), heard.at(1).at(0).toString()};
    // Sorted because the two requests may be heard in either order.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("1,2"), QStringLiteral("3")}));
    // The other listener rejects both once its checks are answered.
    auto rejections = [&capture] {
        int count = 0;
        for (const platform::LogRecord& record : capture.records())
            count += record.message.contains(QLatin1String("Ignoring termination request from process")) ? 1 : 0;
        return count;
    };
    // The rejections are waited for first. Without that, an empty spy could simply mean that the
    // sender checks had not been answered yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rejections() == 2; }, 5000)) << rejections();
    EXPECT_TRUE(ignored.isEmpty()) << "a sender that is not the allowed executable";
    // The main application is derived from the agent's own path: libexec/lumaveil and bin share
    // the prefix, here /opt/x.
    EXPECT_EQ(platform::TerminationRequests::mainApplicationExecutable(QStringLiteral("/opt/x/libexec/lumaveil/LumaveilWallpaper")),
        QStringLiteral("/opt/x/bin/Lumaveil"));
}

TEST(AgentProgramTest, FixtureOptionsEndTheProgramWithStatusTwo)
{
    const QString agent = QStringLiteral(LUMAVEIL_AGENT_PATH);
    if (!QFile::exists(agent))
        GTEST_SKIP() << "the agent is not built";
    // The option is matched by its beginning, so a form with a value and a longer word such as
    // --video-fixtures end the program as well.
    for (const char* argument : {"--video-fixture", "--video-fixture=clip", "--video-fixtures"}) {
        QProcess process;
        process.start(agent, {QString::fromLatin1(argument)});
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 2) << argument;
        EXPECT_EQ(process.readAllStandardError(), QByteArray("Video fixture options are available only in Debug builds.\n")) << argument;
    }
    // The first element is the program path and is skipped even though it reads like the option
    // here. The second, --video, is too short to match.
    EXPECT_EQ(AppDelegate::fixtureExitStatus({QStringLiteral("--video-fixture"), QStringLiteral("--video")}), std::nullopt)
        << "the program path is not examined";
    // A single dash is not the option, so the program would go on.
    EXPECT_EQ(AppDelegate::fixtureExitStatus({QStringLiteral("agent"), QStringLiteral("-video-fixture")}), std::nullopt);
}

TEST(PerformanceMonitorTest, CpuFigureNeedsTwoSamplesAndIsFormattedByMagnitude)
{
    double now = 10;
    double cpu = 1;
    // The monitor gets its readings from three functions: the time in seconds, the processor time
    // used so far in seconds, and the memory in bytes. The test moves the first two by hand.
    PerformanceMonitor monitor(
        {[&now] { return now; }, [&cpu] { return std::optional<double>(cpu); }, [] { return std::optional<std::uint64_t>(84'300'000); }});
    auto [first, memory] = monitor.sample();
    // The processor figure is a difference between two samples, so the first sample has none,
    // while the memory is known at once.
    EXPECT_FALSE(first);
    EXPECT_EQ(memory, std::optional<std::uint64_t>(84'300'000));
    now = 11;
    cpu = 1.042;
    // 0.042 s of processor time in 1 s of clock time is 4.2 %.
    EXPECT_EQ(PerformanceMonitor::cpuText(monitor.sample().first), QStringLiteral("CPU: 4.2%"));
    now = 12;
    cpu = 2.342;
    // The base is the sample before, not the first one: 2.342 - 1.042 = 1.3 s within 1 s. That is
    // 130 %, more than one core's worth, and is shown without a decimal.
    EXPECT_EQ(PerformanceMonitor::cpuText(monitor.sample().first), QStringLiteral("CPU: 130%"));
    EXPECT_EQ(PerformanceMonitor::cpuText(std::nullopt), QStringLiteral("CPU: --"));
    EXPECT_EQ(PerformanceMonitor::memoryText(std::nullopt), QStringLiteral("Memory: --"));
}

TEST(PerformanceMonitorTest, MemoryIsShownInBinaryMegabytesOrGigabytes)
{
    const QLocale previous;
    // The separators come from the default locale, so it is fixed for the expected texts and put
    // back at the end of the test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    constexpr std::uint64_t megabyte = 1024 * 1024;
    // 84,300,000 / 1,048,576 is 80.39, shown as 80.4. The unit changes at 1024 MB: 1,023.5 MB
    // still stays in megabytes. 1280.05 MB is 1.25005 GB and loses its last digits. The largest
    // unsigned value shows as 2^33 GB, which is 2^63 / 2^30, so it is held at the largest signed
    // 64-bit number.
    const std::vector<std::pair<std::uint64_t, const char*>> cases = {
        {84'300'000, "Memory: 80.4 MB"},
        {100 * megabyte, "Memory: 100 MB"},
        {1023 * megabyte + megabyte / 2, "Memory: 1,023.5 MB"},
        {1024 * megabyte, "Memory: 1 GB"},
        {1536 * megabyte, "Memory: 1.5 GB"},
        {1280 * megabyte + megabyte * 5 / 100, "Memory: 1.25 GB"},
        {std::numeric_limits<std::uint64_t>::max(), "Memory: 8,589,934,592 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(PerformanceMonitor::memoryText(bytes), QString::fromLatin1(text)) << bytes;
    QLocale::setDefault(previous);
}
