// Install benchmark (bench/library-install.sh runs it): one large video downloaded from the embedded
// record store and installed into the library by CatalogManager::startDownload, against `cp` of the same
// file into Library/Assets. Prints the bytes each wrote (the kernel's write_bytes, /proc/self/io for the
// download and the reaped child's block output for cp), their ratio, the download's wall time and the
// longest gap between ticks of a 1 ms timer on the main thread while the download ran.
//   LibraryInstallBench --work DIR [--size-mb N]
#include "Lumaveil/Store/CatalogManager.h"
#include "Lumaveil/Store/Library.h"

#include "LumaveilKit/Records/CatalogStructureRecords.h"
#include "LumaveilKit/tests/LocalCloudContainer.h"
#include "Platform/Cloud/EmbeddedCloudDatabase.h"
#include "Platform/Defaults/UserDefaults.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lumaveil;

namespace {

// No account: the install stays local and nothing waits on a profile.
struct NoProfile : DownloadProfileServices, LibraryIntentOutbox {
    // An empty context stands for being signed out.
    DownloadProfileContext downloadProfileContext() override { return {}; }
    tovrani::Task<> addToLibrary(QString, UserProfileIdentity) override { co_return; }
    // This is a plain function, not a coroutine, so it throws at the call itself, before there is
    // a task to await.
    tovrani::Task<UserProfileIdentity> currentIdentity(UserProfileAccountSession) override { throw tovrani::Error(QStringLiteral("no account")); }
    bool isIdentityChanged(std::exception_ptr) const override { return false; }
    std::any enqueueLibraryAddition(const QString&, const UserProfileIdentity&) override { return {}; }
    void completeLibraryAddition(const QString&, const UserProfileIdentity&) override {}
    void rollbackLibraryIntent(const std::any&) override {}
};

// Reads this process's running total, so a caller subtracts two readings to get the cost of a
// step. Returns -1 when the file or the line cannot be found.
long long writeBytes()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        // The prefix is 12 characters long, which is where mid starts. The separate
        // cancelled_write_bytes line does not begin with it and is passed over.
        if (line.startsWith("write_bytes:"))
            return line.mid(12).trimmed().toLongLong();
    }
    return -1;
}

// RUSAGE_CHILDREN covers only children that have ended and been waited for, so the second reading
// must come after waitpid. Blocks count 512 bytes: 2048 of them are 1 MiB.
long long childrenWriteBytes()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<long long>(usage.ru_oublock) * 512;
}

// Writes whole 1 MiB blocks and returns the SHA-256 of the file as lower-case hex. A size that is
// not a multiple of 1 MiB is rounded up; main passes exact multiples, which its final size check
// relies on.
QString writeVideo(const QString& path, long long bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, Qt::Uninitialized);
    // A fixed seed gives the same bytes, and so the same checksum, on every run of a given size.
    // It must not be zero, because the shifts and xors below would then yield only zeros.
    quint32 state = 2463534242u;
    for (char& c : block) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = char(state);
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // One block is repeated for the whole file, and it is hashed as it is written, so the file
    // need not be read back.
    for (long long written = 0; written < bytes; written += block.size()) {
        file.write(block);
        hash.addData(block);
    }
    file.close();
    return QString::fromLatin1(hash.result().toHex());
}

void save(platform::EmbeddedCloudDatabase& database, std::vector<platform::RecordPtr> records)
{
    platform::ModifyRecordsOperation op;
    op.recordsToSave = std::move(records);
    op.savePolicy = platform::ModifyRecordsOperation::SavePolicy::allKeys;
    // The result block fills this local by reference, and it is read straight after run returns,
    // so the block must have been called by then.
    std::exception_ptr failure;
    op.modifyRecordsResultBlock = [&](std::exception_ptr e) { failure = e; };
    database.run(op);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString work;
    long long sizeMB = 500;
    const QStringList arguments = app.arguments();
    // Arguments are read in pairs of flag and value. A last flag without a value is ignored, and
    // so is a pair with an unknown name.
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--work"))
            work = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--size-mb"))
            sizeMB = arguments[i + 1].toLongLong();
    }
    if (work.isEmpty()) {
        std::fprintf(stderr, "usage: LibraryInstallBench --work DIR [--size-mb N]\n");
        return 2;
    }
    QDir().mkpath(work + QStringLiteral("/media"));
    const QString source = work + QStringLiteral("/media/bench.mov");
    std::printf("preparing a %lld MB video...\n", sizeMB);
    std::fflush(stdout);
    // The shift turns megabytes into bytes: 500 becomes 524288000. The sync after it pushes the
    // new file's dirty pages out before the cp measurement begins.
    const QString checksum = writeVideo(source, sizeMB << 20);
    ::sync();

    // cp of the same file into a library's Assets folder.
    const QString cpTarget = work + QStringLiteral("/cp-root/Library/Assets/bench.mov");
    QDir().mkpath(QFileInfo(cpTarget).absolutePath());
    QElapsedTimer cpTimer;
    // The time covers fork, exec and the wait for the child as well as the copying.
    cpTimer.start();
    const long long cpBefore = childrenWriteBytes();
    if (const pid_t child = fork(); child == 0) {
        execl("/bin/cp", "cp", QFile::encodeName(source).constData(), QFile::encodeName(cpTarget).constData(), static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and stdio buffers inherited
        // from the parent, and 127 makes the status check below report the failure.
        _exit(127);
    } else {
        int status = 0;
        // Besides giving the exit status, reaping the child is what adds its block output to
        // childrenWriteBytes.
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "cp failed\n");
            return 1;
        }
    }
    const long long cpBytes = childrenWriteBytes() - cpBefore;
    const qint64 cpMs = cpTimer.elapsed();

    auto container = std::make_shared<LocalCloudContainer>(work + QStringLiteral("/cloud"));
    // The lambda holds its own shared_ptr, so the container lives at least as long as the
    // provider.
    CloudKitManager cloud([container] { return container; });
    ThumbnailRecord thumb(platform::makeRecord(ThumbnailRecord::recordType, platform::RecordID(QStringLiteral("bench-thumb"))));
    QFile thumbFile(work + QStringLiteral("/media/bench-thumb.heic"));
    thumbFile.open(QIODevice::WriteOnly);
    // The thumbnail is placeholder text, not an image; only the video has a realistic size.
    thumbFile.write("thumbnail");
    thumbFile.close();
    thumb.setImage(platform::CloudAsset{thumbFile.fileName()});
    AssetRecord asset(platform::makeRecord(AssetRecord::recordType, platform::RecordID(QStringLiteral("bench-video"))));
    asset.setResource(platform::CloudAsset{source});
    LumaveilRecord lumaveil(platform::makeRecord(LumaveilRecord::recordType, platform::RecordID(QStringLiteral("bench"))));
    // The lumaveil record points at the other two by record ID, and all three are saved in one
    // operation below.
    lumaveil.setThumbnail(platform::Reference{thumb.recordID()});
    lumaveil.setAsset(platform::Reference{asset.recordID()});
    // The checksum is that of the file the asset record points to, as computed while it was
    // written.
    lumaveil.setChecksum(checksum);
    lumaveil.setAppVersion(QStringLiteral("3"));
    lumaveil.setType(QStringLiteral("video"));
    save(*container->database, {thumb.record(), asset.record(), lumaveil.record()});
    ::sync();

    platform::UserDefaults suite(MainSettings::suiteName, work + QStringLiteral("/config"));
    MainSettings settings(suite);
    DataStore store(DataStore::StorageOption::custom(work + QStringLiteral("/root")), QStringLiteral("Lumaveil"));
    Library::Services services;
    services.settings = &settings;
    // No-op callables are used because calling an empty std::function would throw.
    services.analytics = StoreAnalytics{[](const QString&, const QVariantMap&) {}, [](const QVariantMap&) {}};
    services.removeFromPlaylists = [](const QString&) {};
    Library library(store, services);
    NoProfile profile;
    CatalogManager::Services managerServices;
    managerServices.cloud = &cloud;
    managerServices.startsInitialLoad = false;
    // NoProfile implements both interfaces, so one object serves as profile services and as
    // outbox.
    CatalogManager manager(library, profile, profile, managerServices);

    // The longest wait between two ticks of a 1 ms timer while the download runs.
    QElapsedTimer tick;
    qint64 longestGapNs = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    // A busy main thread cannot deliver timeouts, so a 40 ms block shows up at the next tick as a
    // gap of at least 40 ms.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, tick.nsecsElapsed());
        tick.restart();
    });
    bool done = false;
    QElapsedTimer downloadTimer;
    // The baseline is read after all the setup, so preparing the records and the library is not
    // charged to the download.
    const long long before = writeBytes();
    downloadTimer.start();
    tick.start();
    ticker.start();
    // The lambda needs a name that outlives the task: the coroutine reaches its captures through
    // the lambda object, which a temporary would destroy too early.
    auto body = [&]() -> tovrani::Task<> {
        auto download = manager.startDownload(QStringLiteral("bench"));
        co_await std::move(download);
        done = true;
        app.quit();
    };
    // The task is kept in a variable while the event loop runs. If it finished at once, quit was
    // called before exec and would have no effect, so the check on `done` prevents an endless
    // wait.
    auto running = body();
    if (!done)
        app.exec();
    ticker.stop();
    const qint64 downloadMs = downloadTimer.elapsed();
    const long long downloadBytes = writeBytes() - before;
    // Guards the figures: without an installed file of exactly the source's size, the byte count
    // and time would describe something other than a full install.
    const QFileInfo installed(library.assetURL(QStringLiteral("bench")));
    if (!installed.exists() || installed.size() != (sizeMB << 20)) {
        std::fprintf(stderr, "the video was not installed\n");
        return 1;
    }
    std::printf("cp into Library/Assets:      %lld bytes written, %lld ms\n", cpBytes, static_cast<long long>(cpMs));
    std::printf("startDownload (install):     %lld bytes written, %lld ms\n", downloadBytes, static_cast<long long>(downloadMs));
    // A download that wrote 534773760 bytes against 524288000 for cp prints 1.020. When cp is
    // counted as writing nothing, 0.000 is printed in place of a division by zero.
    std::printf("bytes written ratio:         %.3f (target <= 1.05)\n", cpBytes > 0 ? double(downloadBytes) / double(cpBytes) : 0.0);
    // Nanoseconds become milliseconds: 12500000 prints as 12.5. The targets are only printed;
    // missing one does not change the exit code.
    std::printf("longest main-thread gap:     %.1f ms (target < 16 ms)\n", double(longestGapNs) / 1e6);
    return 0;
}
