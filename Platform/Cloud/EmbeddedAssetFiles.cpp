#include "Platform/Cloud/EmbeddedAssetFiles.h"

#include "Platform/Cloud/CloudError.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/FileLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <sys/file.h>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::embedded {

namespace {

using Code = CloudError::Code;

const QString sweepLockName = QStringLiteral(".sweep.lock");
// A copy handed out is named a UUID, "-" and the stored name, and must fit in one file name.
constexpr qsizetype handOutPrefixBytes = 37;
constexpr qsizetype maximumStoredNameBytes = NAME_MAX - handOutPrefixBytes;
// Copies handed out loose in "Downloads/" by earlier versions, which had no per-process folder.
constexpr qint64 looseCopyAgeSeconds = 3600;

void collect(const FieldValue& value, std::set<QString>& names)
{
    if (auto* asset = value.get<CloudAsset>())
        names.insert(asset->fileURL);
    else if (auto* list = value.get<FieldList>())
        for (const auto& element : *list)
            collect(element, names);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

qint64 availableBytes(const QString& folder)
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return 0;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// The names the store gives what it keeps in "Downloads/": a process's folder is a UUID, and the loose
// copies of earlier versions were a UUID, "-" and the stored name.
bool isSessionFolderName(const QString& name)
{
    return !QUuid::fromString(name).isNull() && name.size() == 36;
}

bool isLooseCopyName(const QString& name)
{
    return name.size() > 37 && name.at(36) == QLatin1Char('-') && isSessionFolderName(name.left(36));
}

// Removes everything inside the open folder `folder` (which it closes), walking by descriptor: links
// are removed as links, never followed.
bool removeContents(int folder)
{
    DIR* listing = ::fdopendir(folder);
    if (!listing) {
        ::close(folder);
        return false;
    }
    bool removed = true;
    while (const dirent* entry = ::readdir(listing)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat info {};
        if (::fstatat(::dirfd(listing), name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            removed = false;
        } else if (S_ISDIR(info.st_mode)) {
            const int inner = ::openat(::dirfd(listing), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            removed = inner >= 0 && removeContents(inner) && ::unlinkat(::dirfd(listing), name, AT_REMOVEDIR) == 0 && removed;
        } else if (::unlinkat(::dirfd(listing), name, 0) != 0) {
            removed = false;
        }
    }
    ::closedir(listing);
    return removed;
}

// Removes what ended processes left in the open folder `downloads`: their folders whose lock is free now,
// and loose copies of earlier versions once they are old. Only entries in the store's own naming are
// touched, and no link is followed. Runs under the sweep lock, which a process also holds while it
// makes and locks its own folder, so a folder is never seen between the two.
void removeStaleCopies(int downloads, const QString& path)
{
    const int listingFd = ::dup(downloads);
    DIR* listing = listingFd >= 0 ? ::fdopendir(listingFd) : nullptr;
    if (!listing) {
        if (listingFd >= 0)
            ::close(listingFd);
        return;
    }
    const time_t now = ::time(nullptr);
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(listing))
        names.emplace_back(entry->d_name);
    ::closedir(listing);
    for (const QByteArray& name : names) {
        const QString fileName = QFile::decodeName(name);
        struct stat info {};
        if (::fstatat(downloads, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(info.st_mode) && isSessionFolderName(fileName)) {
            Descriptor folder(::openat(downloads, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (folder.get() < 0 || ::flock(folder.get(), LOCK_EX | LOCK_NB) != 0)
                continue; // a live process's copies
            const int contents = ::dup(folder.get());
            if (contents >= 0 && removeContents(contents) && ::unlinkat(downloads, name.constData(), AT_REMOVEDIR) == 0)
                tovrani::logInfo(QStringLiteral("Removed the cloud downloads of an ended process: %1").arg(fileName));
            else
                tovrani::logWarn(QStringLiteral("Could not remove the stale cloud downloads in %1/%2").arg(path, fileName));
        } else if (S_ISREG(info.st_mode) && isLooseCopyName(fileName) && now - info.st_mtime > looseCopyAgeSeconds) {
            ::unlinkat(downloads, name.constData(), 0);
        }
    }
}

// A private folder for this process's copies when "Downloads/" is not the store's own folder: one for
// every refused location, made when first needed (again should it be removed) and removed with what
// it holds when the process exits. The caller holds the sessions' lock.
QString fallbackSessionFolder()
{
    static struct Fallback {
        QString path;
        ~Fallback()
        {
            if (!path.isEmpty())
                QDir(path).removeRecursively(); // links inside are removed, never followed
        }
    } fallback;
    if (!fallback.path.isEmpty() && QFileInfo(fallback.path).isDir())
        return fallback.path;
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/lumaveil-downloads-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        return QDir::tempPath();
    fallback.path = QFile::decodeName(pattern);
    return fallback.path;
}

// Sweeps `downloads`, then gives this process's folder there, made and locked once and kept while it
// exists; other stores over the same folder in this process share it. A "Downloads/" that is a link,
// not a folder or not this user's is left untouched, and copies go to a private temporary folder.
QString sessionFolder(const QString& downloads)
{
    struct Session {
        QString path;
        std::optional<tovrani::FileLock> lock;
    };
    static std::mutex mutex;
    static std::map<QString, Session> sessions;
    std::lock_guard guard(mutex);
    // Folders removed meanwhile (a store under a temporary folder) give their locks back.
    for (auto it = sessions.begin(); it != sessions.end();)
        it = QFileInfo(it->second.path).isDir() ? std::next(it) : sessions.erase(it);
    if (auto found = sessions.find(downloads); found != sessions.end() && !found->second.lock)
        return found->second.path;

    Descriptor folder(::open(QFile::encodeName(downloads).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (folder.get() < 0 || ::fstat(folder.get(), &info) != 0 || info.st_uid != ::geteuid()) {
        const QString fallback = fallbackSessionFolder();
        tovrani::logWarn(QStringLiteral("Cloud downloads: %1 is not a folder of the store (a link or another user's); it is left alone and "
                                        "copies go to %2")
                             .arg(downloads, fallback));
        sessions[downloads] = Session{fallback, std::nullopt};
        return fallback;
    }
    std::optional<tovrani::FileLock> sweep = tovrani::FileLock::lockFile(QDir(downloads).filePath(sweepLockName), true);
    if (!sweep)
        tovrani::logWarn(QStringLiteral("Cloud downloads: the lock of %1 cannot be taken").arg(downloads));
    // Every store that opens sweeps; this process's own folder is locked and stays.
    removeStaleCopies(folder.get(), downloads);
    if (auto found = sessions.find(downloads); found != sessions.end())
        return found->second.path;
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString session = QDir(downloads).filePath(name);
    std::optional<tovrani::FileLock> lock;
    if (::mkdirat(folder.get(), QFile::encodeName(name).constData(), 0700) == 0)
        lock = tovrani::FileLock::lockFolder(session);
    if (!lock) {
        // Copies still work; they are only not removed should the process end before their owner takes them.
        tovrani::logWarn(QStringLiteral("Cloud downloads: cannot make and lock %1; copies go to %2").arg(session, downloads));
        return downloads;
    }
    sessions[downloads] = Session{session, std::move(lock)};
    return session;
}

enum class CopyResult { copied, sourceMissing, sourceNotRegular };

// Copies `source` to the new file `target`, every write, the flush to disk and the close checked: a
// full disk shows at any of them. On failure nothing is left at `target`.
CopyResult copyFile(const QString& source, const QString& target)
{
    // Not blocking: a FIFO planted under the name is refused below instead of waiting for a writer.
    Descriptor input(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat info {};
    if (input.get() < 0 || ::fstat(input.get(), &info) != 0)
        return CopyResult::sourceMissing;
    if (!S_ISREG(info.st_mode))
        return CopyResult::sourceNotRegular;
    const QByteArray targetName = QFile::encodeName(target);
    Descriptor output(::open(targetName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (output.get() < 0)
        throw CloudError(Code::internalError, QStringLiteral("The asset could not be copied to %1: %2").arg(target, systemError(errno)));
    auto fail = [&](int error) {
        ::close(output.release());
        ::unlink(targetName.constData());
        if (error == ENOSPC || error == EDQUOT) {
            CloudError full(Code::internalError, QStringLiteral("There is not enough disk space for %1.").arg(target));
            full.setUnderlyingErrorDescription(systemError(error));
            full.setDiskSpaceShortfall(CloudError::DiskSpaceShortfall{qint64(info.st_size), availableBytes(QFileInfo(target).path())});
            throw full;
        }
        throw CloudError(Code::internalError, QStringLiteral("The asset could not be copied to %1: %2").arg(target, systemError(error)));
    };
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t count = ::read(input.get(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            fail(errno);
        if (count == 0)
            break;
        for (ssize_t written = 0; written < count;) {
            const ssize_t step = ::write(output.get(), buffer.data() + written, size_t(count - written));
            if (step < 0 && errno == EINTR)
                continue;
            if (step < 0)
                fail(errno);
            written += step;
        }
    }
    if (::fdatasync(output.get()) != 0)
        fail(errno);
    if (::close(output.release()) != 0)
        fail(errno);
    return CopyResult::copied;
}

} // namespace

AssetFiles::AssetFiles(const QString& root)
    : m_assetsPath(root + QStringLiteral("/Assets"))
    , m_downloadsPath(root + QStringLiteral("/Downloads"))
    , m_batchesPath(root + QStringLiteral("/Batches"))
{
    QDir().mkpath(m_assetsPath);
    // Made only when missing: whatever else is there (a link too) is never followed to make it.
    ::mkdir(QFile::encodeName(m_downloadsPath).constData(), 0700);
    m_sessionPath = sessionFolder(m_downloadsPath);
}

AssetFiles::~AssetFiles()
{
    endBatch();
}

void AssetFiles::beginBatch()
{
    endBatch();
    ::mkdir(QFile::encodeName(m_batchesPath).constData(), 0700);
    const QString path = m_batchesPath + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        tovrani::logWarn(QStringLiteral("Cannot note the cloud assets of a write in %1: %2").arg(path, systemError(errno)));
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        ::unlink(QFile::encodeName(path).constData());
        return;
    }
    m_batchFd = fd;
    m_batchPath = path;
}

void AssetFiles::endBatch()
{
    if (m_batchFd < 0)
        return;
    ::unlink(QFile::encodeName(m_batchPath).constData());
    ::close(m_batchFd);
    m_batchFd = -1;
    m_batchPath.clear();
}

void AssetFiles::recoverInterruptedBatches(const std::function<bool(const QString& name)>& isReferenced)
{
    // A note names at most the copies of one batch; a larger one is no note of this store's.
    constexpr qint64 noteLimit = 16 * 1024 * 1024;
    const QDir folder(m_batchesPath);
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!isSessionFolderName(entry))
            continue;
        const QString path = folder.filePath(entry);
        Descriptor note(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (note.get() < 0 || ::fstat(note.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
            || ::flock(note.get(), LOCK_EX | LOCK_NB) != 0)
            continue; // a running batch's, or none of ours
        QByteArray text;
        if (info.st_size <= noteLimit) {
            text.resize(qsizetype(info.st_size));
            qsizetype done = 0;
            while (done < text.size()) {
                const ssize_t count = ::read(note.get(), text.data() + done, size_t(text.size() - done));
                if (count < 0 && errno == EINTR)
                    continue;
                if (count <= 0)
                    break;
                done += count;
            }
            text.truncate(done);
        }
        int removed = 0;
        for (const QByteArray& line : text.split('\n')) {
            const QString name = QFile::decodeName(line);
            if (!isStoredName(name) || isReferenced(name))
                continue;
            const QString target = m_assetsPath + QLatin1Char('/') + name;
            removed += QFile::remove(target) ? 1 : 0;
            QFile::remove(target + QStringLiteral(".partial"));
        }
        ::unlink(QFile::encodeName(path).constData());
        if (removed > 0)
            tovrani::logInfo(QStringLiteral("Removed %1 cloud asset files that an interrupted write left in %2").arg(removed).arg(m_assetsPath));
    }
}

bool AssetFiles::isStoredName(const QString& name)
{
    return isStoredNameOfAnyLength(name) && !isTooLong(name);
}

bool AssetFiles::isStoredNameOfAnyLength(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'))
           && !name.contains(QChar(0));
}

bool AssetFiles::isTooLong(const QString& name)
{
    return QFile::encodeName(name).size() > maximumStoredNameBytes;
}

CloudError AssetFiles::nameTooLongError(const QString& name)
{
    return CloudError(Code::assetNotAvailable, QStringLiteral("The asset’s file name is too long: it has %1 bytes, and a name may have at most %2.")
                                                   .arg(QFile::encodeName(name).size())
                                                   .arg(maximumStoredNameBytes));
}

FieldValue AssetFiles::store(const FieldValue& value, std::vector<QString>& newFiles)
{
    if (auto* asset = value.get<CloudAsset>()) {
        const QFileInfo source(asset->fileURL);
        if (!source.isFile())
            throw CloudError(Code::assetFileNotFound, QStringLiteral("The asset file %1 does not exist.").arg(asset->fileURL));
        QString suffix = source.suffix().isEmpty() ? QString() : QLatin1Char('.') + source.suffix();
        if (QFile::encodeName(suffix).size() > maximumStoredNameBytes - 36)
            suffix.clear(); // the name of the copy handed out would not fit
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + suffix;
        const QString target = m_assetsPath + QLatin1Char('/') + name;
        const QString partial = target + QStringLiteral(".partial");
        if (m_batchFd >= 0) {
            const QByteArray line = QFile::encodeName(name) + '\n';
            if (::write(m_batchFd, line.constData(), size_t(line.size())) != ssize_t(line.size()))
                throw CloudError(Code::internalError, QStringLiteral("The asset could not be noted in %1: %2").arg(m_batchPath, systemError(errno)));
        }
        const qint64 sizeBefore = source.size();
        if (!QFile::copy(asset->fileURL, partial)) {
            QFile::remove(partial);
            throw CloudError(Code::assetFileNotFound, QStringLiteral("The asset file %1 cannot be read.").arg(asset->fileURL));
        }
        if (QFileInfo(partial).size() != sizeBefore || QFileInfo(asset->fileURL).size() != sizeBefore) {
            QFile::remove(partial);
            throw CloudError(Code::assetFileModified);
        }
        if (!QFile::rename(partial, target)) {
            QFile::remove(partial);
            throw CloudError(Code::internalError, QStringLiteral("The asset could not be stored."));
        }
        newFiles.push_back(name);
        return FieldValue(CloudAsset{name});
    }
    if (auto* list = value.get<FieldList>()) {
        FieldList out;
        for (const auto& element : *list)
            out.push_back(store(element, newFiles));
        return FieldValue(std::move(out));
    }
    return value;
}

std::optional<FieldValue> AssetFiles::handOut(const FieldValue& value)
{
    if (auto* asset = value.get<CloudAsset>()) {
        if (!isStoredNameOfAnyLength(asset->fileURL)) {
            tovrani::logWarn(QStringLiteral("Cloud asset name \"%1\" is not a stored name; the asset is left out").arg(asset->fileURL));
            return std::nullopt;
        }
        // A name this long cannot be handed out; the reader learns why instead of finding no asset.
        if (isTooLong(asset->fileURL)) {
            const CloudError error = nameTooLongError(asset->fileURL);
            tovrani::logWarn(QStringLiteral("Cloud asset name \"%1\" is too long (%2 bytes, at most %3)")
                                 .arg(asset->fileURL)
                                 .arg(QFile::encodeName(asset->fileURL).size())
                                 .arg(maximumStoredNameBytes));
            throw error;
        }
        const QString source = m_assetsPath + QLatin1Char('/') + asset->fileURL;
        const QString target =
            m_sessionPath + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('-') + asset->fileURL;
        switch (copyFile(source, target)) {
        case CopyResult::copied: break;
        case CopyResult::sourceMissing:
            tovrani::logWarn(QStringLiteral("Cloud asset %1 is missing from the store").arg(asset->fileURL));
            return std::nullopt;
        case CopyResult::sourceNotRegular:
            tovrani::logWarn(QStringLiteral("Cloud asset %1 is not a regular file; the asset is left out").arg(asset->fileURL));
            return std::nullopt;
        }
        return FieldValue(CloudAsset{target});
    }
    if (auto* list = value.get<FieldList>()) {
        FieldList out;
        try {
            for (const auto& element : *list) {
                if (auto handed = handOut(element))
                    out.push_back(std::move(*handed));
            }
        } catch (...) {
            discard(FieldValue(out));
            throw;
        }
        return FieldValue(std::move(out));
    }
    return value;
}

void AssetFiles::discard(const FieldValue& handed)
{
    std::set<QString> paths;
    collect(handed, paths);
    for (const QString& path : paths)
        QFile::remove(path);
}

std::set<QString> AssetFiles::namesIn(const std::map<QString, FieldValue>& fields)
{
    std::set<QString> names;
    for (const auto& [key, value] : fields)
        collect(value, names);
    return names;
}

void AssetFiles::remove(const std::set<QString>& names)
{
    for (const auto& name : names) {
        if (!isStoredName(name)) {
            tovrani::logWarn(QStringLiteral("Cloud asset name \"%1\" is not a stored name; nothing is removed for it").arg(name));
            continue;
        }
        QFile::remove(m_assetsPath + QLatin1Char('/') + name);
    }
}

} // namespace platform::embedded
