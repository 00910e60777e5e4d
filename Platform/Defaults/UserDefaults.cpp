#include "Platform/Defaults/UserDefaults.h"

#include "Platform/Defaults/DefaultsKey.h"

#include "Platform/Defaults/PropertyList.h"
#include "Platform/Files/AtomicFile.h"
#include "TovraniFoundation/AppLogger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QTimer>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

// A file touched this recently may have been replaced within the file system's timestamp granularity,
// so its identity alone does not prove it unchanged: its bytes are compared too.
constexpr qint64 recentWindowNs = 2'000'000'000;

// A refused file written this recently may still be being written (deleted and copied back, or saved
// in place): it is judged once it has been left alone this long.
constexpr qint64 settleWindowNs = 2'000'000'000;

// The file system's clock, to the nanosecond: a time rounded to the millisecond could be behind the
// last write's time stamp.
qint64 nowNs()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A time stamp within the last `windowNs`. One ahead of this clock (a time set by hand, a clock set back)
// is no sign of a write: the file system stamps writes with a clock that is not ahead of this one.
bool isWithin(qint64 stampNs, qint64 windowNs)
{
    const qint64 ageNs = nowNs() - stampNs;
    return ageNs >= 0 && ageNs < windowNs;
}

// Waits up to `timeoutNs` for an exclusive flock on `fd`. The wait blocks in the kernel, in a thread of
// its own, so that a holder that takes the lock again at once cannot starve it as polling would be. True
// with the lock held on `fd`; false when the wait ran out: `fd` then belongs to the waiting thread, which
// closes it (releasing the lock it may take later).
bool waitForLock(int fd, qint64 timeoutNs)
{
    struct Wait {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        bool abandoned = false;
        bool locked = false;
    };
    auto wait = std::make_shared<Wait>();
    try {
        std::thread([wait, fd] {
            int result;
            do {
                result = ::flock(fd, LOCK_EX);
            } while (result != 0 && errno == EINTR);
            std::lock_guard guard(wait->mutex);
            if (wait->abandoned) {
                ::close(fd);
                return;
            }
            wait->done = true;
            wait->locked = result == 0;
            wait->ended.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        ::close(fd);
        return false;
    }
    std::unique_lock guard(wait->mutex);
    if (!wait->ended.wait_for(guard, std::chrono::nanoseconds(timeoutNs), [&] { return wait->done; })) {
        wait->abandoned = true;
        return false;
    }
    if (!wait->locked)
        ::close(fd);
    return wait->locked;
}

// Pauses between tries to store what a write could not: doubling, and never longer than a minute.
constexpr int firstRetryDelayMs = 1000;
constexpr int longestRetryDelayMs = 60'000;

// How long a write waits for the lock another program holds before it keeps its change in memory.
constexpr qint64 lockWaitNs = 5'000'000'000;

// Sets a flag for the scope, and gives it back its value afterwards.
class FlagScope {
public:
    FlagScope(bool& flag, bool value) : m_flag(flag), m_saved(flag) { m_flag = value; }
    ~FlagScope() { m_flag = m_saved; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_saved;
};

bool isSame(const QVariant& a, const QVariant& b)
{
    return a.isValid() == b.isValid() && (!a.isValid() || a == b);
}

// `current` with what changed from `before` to `after` changed likewise: entry by entry where all three
// are dictionaries, and elsewhere only while `current` is still what `before` was (an absent entry is an
// invalid value).
QVariant patched(const QVariant& current, const QVariant& before, const QVariant& after)
{
    if (isSame(before, after))
        return current;
    const auto isMap = [](const QVariant& value) { return value.typeId() == QMetaType::QVariantMap; };
    if (!isMap(before) || !isMap(after) || !isMap(current))
        return isSame(current, before) ? after : current;
    QVariantMap result = current.toMap();
    const QVariantMap from = before.toMap();
    const QVariantMap to = after.toMap();
    QSet<QString> keys;
    for (auto it = from.keyBegin(); it != from.keyEnd(); ++it)
        keys.insert(*it);
    for (auto it = to.keyBegin(); it != to.keyEnd(); ++it)
        keys.insert(*it);
    for (const QString& key : std::as_const(keys)) {
        const QVariant next = patched(result.value(key), from.value(key), to.value(key));
        if (next.isValid())
            result.insert(key, next);
        else
            result.remove(key);
    }
    return result;
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Holds the suite's side lock file open and locked for the scope; `held`, when given, says so meanwhile.
class FileLock {
public:
    explicit FileLock(int fd, bool* held = nullptr) : m_fd(fd), m_held(held)
    {
        if (m_held && m_fd >= 0)
            *m_held = true;
    }
    ~FileLock()
    {
        if (m_fd >= 0) {
            if (m_held)
                *m_held = false;
            ::close(m_fd); // releases the flock
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd;
    bool* m_held;
};

// Far above any suite the reader accepts (PropertyList::maxBytes of texts and data plus the objects).
constexpr qint64 maxFileBytes = qint64(128) << 20;

enum class ReadResult { read, tooLarge, failed };

// Reads the file into `bytes`, at most maxFileBytes, or says in `failure` why not. Only a regular file is
// read: a FIFO or a device in its place would block the program or never end.
ReadResult readRegularFile(const QString& path, QByteArray& bytes, QString& failure)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failure = errnoText();
        return ReadResult::failed;
    }
    ReadResult result = ReadResult::read;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        failure = errnoText();
        result = ReadResult::failed;
    } else if (!S_ISREG(info.st_mode)) {
        failure = QStringLiteral("not a regular file");
        result = ReadResult::failed;
    } else if (qint64(info.st_size) > maxFileBytes) {
        failure = QStringLiteral("the file is larger than %1 bytes").arg(maxFileBytes);
        result = ReadResult::tooLarge;
    } else {
        char buffer[65536];
        for (;;) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0) {
                failure = errnoText();
                result = ReadResult::failed;
                break;
            }
            if (count == 0)
                break;
            if (bytes.size() + count > maxFileBytes) {
                failure = QStringLiteral("the file is larger than %1 bytes").arg(maxFileBytes);
                result = ReadResult::tooLarge;
                break;
            }
            bytes.append(buffer, qsizetype(count));
        }
    }
    ::close(fd);
    if (result != ReadResult::read)
        bytes.clear();
    return result;
}

QString tooLargeToCopy()
{
    return QStringLiteral("the file is larger than %1 bytes").arg(maxFileBytes);
}

// Copies the regular file `from` to the new file `to` (never replacing one), byte for byte and at most
// maxFileBytes; the reason when it could not.
QString copyToNewFile(const QString& from, const QString& to)
{
    const int source = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (source < 0)
        return errnoText();
    struct stat info {};
    if (::fstat(source, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(source);
        return QStringLiteral("not a regular file");
    }
    if (qint64(info.st_size) > maxFileBytes) {
        ::close(source);
        return tooLargeToCopy();
    }
    const int target = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (target < 0) {
        const QString reason = errnoText();
        ::close(source);
        return reason;
    }
    QString reason;
    qint64 copied = 0;
    char buffer[65536];
    for (;;) {
        ssize_t count = ::read(source, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            reason = errnoText();
            break;
        }
        if (count == 0)
            break;
        copied += count;
        if (copied > maxFileBytes) {
            reason = tooLargeToCopy();
            break;
        }
        for (ssize_t done = 0; done < count;) {
            const ssize_t written = ::write(target, buffer + done, size_t(count - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0) {
                reason = errnoText();
                break;
            }
            done += written;
        }
        if (!reason.isEmpty())
            break;
    }
    if (reason.isEmpty() && ::fsync(target) != 0)
        reason = errnoText();
    ::close(source);
    if (::close(target) != 0 && reason.isEmpty())
        reason = errnoText();
    if (!reason.isEmpty())
        ::unlink(QFile::encodeName(to).constData());
    return reason;
}

// Gives the file `from` (a link's target) the new name `to` as well, which costs no space whatever its
// size; a bounded copy where the folder cannot hold a second name. The reason when neither could be made.
QString keepUnderNewName(const QString& from, const QString& to)
{
    if (::linkat(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, QFile::encodeName(to).constData(), AT_SYMLINK_FOLLOW) == 0)
        return {};
    switch (errno) {
    case EXDEV:
    case EPERM:
    case EOPNOTSUPP:
    case EMLINK:
    case ENOSYS: return copyToNewFile(from, to);
    default: return errnoText();
    }
}

// "first; second", without the first's closing full stop.
QString joined(QString first, const QString& second)
{
    if (first.endsWith(QLatin1Char('.')))
        first.chop(1);
    return first + QStringLiteral("; ") + second;
}

} // namespace

UserDefaults::UserDefaults(const QString& suiteName, const QString& directory, QObject* parent)
    : QObject(parent)
    , m_suiteName(suiteName)
    , m_directory(directory.isEmpty() ? defaultDirectory() : directory)
{
    m_filePath = QDir(m_directory).filePath(m_suiteName + QStringLiteral(".plist"));
    m_lockPath = m_filePath + QStringLiteral(".lock");
    if (!QDir().mkpath(m_directory))
        tovrani::logError(QStringLiteral("[Defaults] Cannot create the settings folder %1").arg(m_directory));

    // Notices are delivered on the main thread, so the suite and its watcher live there.
    auto* app = QCoreApplication::instance();
    if (app) {
        m_watcher = new QFileSystemWatcher(this);
        if (!m_watcher->addPath(m_directory))
            tovrani::logWarn(QStringLiteral("[Defaults] Cannot watch %1; changes by other programs are seen at the next read").arg(m_directory));
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
            synchronize();
            // A change of the folder (its permissions, a mount, space freed) may let the file be written.
            if (hasUnsavedChanges())
                saveUnsavedChanges();
        });
        // Only the copy of a refused file is watched as a file.
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { checkKeptCopy(); });
        m_settleTimer = new QTimer(this);
        m_settleTimer->setSingleShot(true);
        connect(m_settleTimer, &QTimer::timeout, this, [this] {
            std::lock_guard guard(m_mutex);
            refreshLocked(true);
        });
        m_retryTimer = new QTimer(this);
        m_retryTimer->setSingleShot(true);
        connect(m_retryTimer, &QTimer::timeout, this, [this] {
            if (!saveUnsavedChanges())
                scheduleRetry();
        });
        // The last try at quit, while the program and its logger still run; the retries end there.
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            m_retryTimer->stop();
            m_settleTimer->stop();
            // Nothing is announced after quit; the watcher must not outlive the event loop it uses.
            delete m_watcher;
            m_watcher = nullptr;
            if (!storeBeforeQuit())
                tovrani::logError(QStringLiteral("[Defaults] Quitting with changes to %1 that could not be stored").arg(m_filePath));
        });
        if (!parent && thread() != app->thread())
            moveToThread(app->thread());
    }

    std::lock_guard guard(m_mutex);
    refreshLocked(true);
}

UserDefaults::~UserDefaults()
{
    // A change a full disk refused, or one held for a file being written, gets one more try before it is
    // gone with the process.
    storeBeforeQuit();
}

QString UserDefaults::defaultDirectory()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored: it would give each program a folder of its own.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/lumaveil");
}

bool UserDefaults::isPersistent() const
{
    std::lock_guard guard(m_mutex);
    return !m_isUnreadable;
}

QVariant UserDefaults::value(const QString& key) const
{
    std::lock_guard guard(m_mutex);
    refreshLocked(false);
    auto it = m_values.constFind(key);
    if (it != m_values.constEnd())
        return *it;
    return m_registered.value(key);
}

bool UserDefaults::setValue(const QString& key, const QVariant& value)
{
    std::lock_guard guard(m_mutex);
    m_refusedWrite = false;
    update(
        key,
        [value](QVariant& current) {
            current = value;
            return true;
        },
        Replay::setting);
    return !m_refusedWrite && !m_hasUnsavedChanges && !m_isUnreadable && !m_isSettling;
}

bool UserDefaults::removeValue(const QString& key)
{
    return setValue(key, QVariant());
}

bool UserDefaults::hasUnsavedChanges() const
{
    std::lock_guard guard(m_mutex);
    return hasUnsavedLocked();
}

bool UserDefaults::hasRefusedChanges() const
{
    std::lock_guard guard(m_mutex);
    return !m_hasUnsavedChanges && !m_refusedKeys.isEmpty();
}

QString UserDefaults::unsavedChangesReason() const
{
    std::lock_guard guard(m_mutex);
    if (m_hasUnsavedChanges)
        return m_unsavedReason;
    if (!m_refusedKeys.isEmpty())
        return m_refusedReason;
    return m_held.isEmpty() ? QString() : QStringLiteral("the settings file is being written; the change is stored once that is done");
}

bool UserDefaults::isWaitingForFile() const
{
    std::lock_guard guard(m_mutex);
    return isWaitingLocked();
}

QString UserDefaults::unreadableReason() const
{
    std::lock_guard guard(m_mutex);
    return m_isUnreadable ? m_unreadableReason : QString();
}

bool UserDefaults::saveUnsavedChanges()
{
    std::lock_guard guard(m_mutex);
    if (!needsStoringLocked() || m_transactionDepth > 0)
        return !hasUnsavedLocked();
    const int fd = lockFile();
    if (fd == lockBusy)
        return false; // tried again later
    FileLock lock(fd, &m_holdsFileLock);
    refreshLocked(true);
    if (needsStoringLocked())
        writeLocked(m_values);
    return !hasUnsavedLocked();
}

bool UserDefaults::storeBeforeQuit()
{
    std::lock_guard guard(m_mutex);
    // A file not yet judged is left to its writer unless a change of this program waits for it.
    if (m_transactionDepth > 0 || (!m_hasUnsavedChanges && m_held.isEmpty()))
        return !hasUnsavedLocked();
    // The last try waits for the lock again, however the last wait went.
    m_lockWaitRanOut = false;
    const int fd = lockFile();
    if (fd == lockBusy)
        return false;
    FileLock lock(fd, &m_holdsFileLock);
    m_judgesNow = true;
    refreshLocked(true);
    m_judgesNow = false;
    if (needsStoringLocked())
        writeLocked(m_values);
    return !hasUnsavedLocked();
}

void UserDefaults::transaction(const std::function<void()>& body)
{
    std::lock_guard guard(m_mutex);
    if (m_transactionDepth > 0) {
        body();
        return;
    }
    const int fd = lockFile();
    FileLock lock(fd, &m_holdsFileLock);
    const FlagScope busy(m_lockIsBusy, fd == lockBusy);
    refreshLocked(true);
    m_transactionWrites = false;
    m_transactionStart = m_values;
    m_transactionKeys.clear();
    m_transactionHeld.clear();
    ++m_transactionDepth;
    // What the body changed before it threw is stored too: memory already holds it. Updates the suite
    // would have no stored form with are all undone, so that memory holds only what can be written.
    struct Finish {
        UserDefaults& suite;
        ~Finish()
        {
            --suite.m_transactionDepth;
            Written written = Written::stored;
            if (suite.m_transactionWrites) {
                suite.m_transactionWrites = false;
                written = suite.writeLocked(suite.m_values);
            }
            if (written == Written::refused) {
                suite.replaceValuesLocked(suite.m_transactionStart);
                suite.m_refusedKeys.unite(suite.m_transactionKeys);
            } else {
                suite.m_refusedKeys.subtract(suite.m_transactionKeys);
                if (written == Written::inMemory) {
                    for (HeldChange& change : suite.m_transactionHeld)
                        holdChange(suite.m_held, std::move(change));
                }
            }
            suite.m_transactionStart.clear();
            suite.m_transactionKeys.clear();
            suite.m_transactionHeld.clear();
            suite.noteUnsavedLocked();
        }
    } finish{*this};
    body();
}

QVariant UserDefaults::update(const QString& key, const std::function<bool(QVariant& value)>& modify, Replay replay)
{
    std::lock_guard guard(m_mutex);
    // Inside a transaction the lock is held (or known to be busy) and the file was read at its start.
    const bool joinsTransaction = m_transactionDepth > 0;
    const int fd = joinsTransaction ? -1 : lockFile();
    FileLock lock(fd, &m_holdsFileLock);
    const FlagScope busy(m_lockIsBusy, joinsTransaction ? m_lockIsBusy : fd == lockBusy);
    if (!joinsTransaction)
        refreshLocked(true);
    const QVariant before = m_values.contains(key) ? m_values.value(key) : m_registered.value(key);
    QVariant value = before;
    if (modify(value)) {
        // Memory may not be what the file holds: the update is run again on the file's content once read.
        if ((m_isSettling || m_isUnreadable || m_lockIsBusy) && (replay == Replay::setting || !isSame(before, value))) {
            HeldChange held{key, {}, before, value};
            if (replay == Replay::setting)
                held.modify = modify;
            holdChange(joinsTransaction ? m_transactionHeld : m_held, std::move(held));
        }
        QVariantMap values = m_values;
        if (value.isValid())
            values.insert(key, value);
        else
            values.remove(key);
        Written written = Written::stored;
        if (values != m_values || (value.isValid() && !m_values.contains(key)) || needsStoringLocked())
            written = writeLocked(values);
        if (joinsTransaction) {
            m_transactionKeys.insert(key);
        } else {
            // A stored (or kept) value of the key replaces a change of it that was refused.
            if (written == Written::refused)
                m_refusedKeys.insert(key);
            else
                m_refusedKeys.remove(key);
            noteUnsavedLocked();
        }
    }
    return m_values.contains(key) ? m_values.value(key) : m_registered.value(key);
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    std::lock_guard guard(m_mutex);
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariantMap UserDefaults::persistentDomain() const
{
    std::lock_guard guard(m_mutex);
    refreshLocked(false);
    return m_values;
}

void UserDefaults::synchronize()
{
    std::lock_guard guard(m_mutex);
    refreshLocked(false);
}

UserDefaults::FileIdentity UserDefaults::statFile() const
{
    return statPath(m_filePath);
}

UserDefaults::FileIdentity UserDefaults::statPath(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    FileIdentity identity;
    identity.exists = true;
    identity.device = quint64(info.st_dev);
    identity.inode = quint64(info.st_ino);
    identity.size = qint64(info.st_size);
    identity.modifiedNs = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    identity.changedNs = qint64(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    return identity;
}

void UserDefaults::refreshLocked(bool force) const
{
    // A transaction holds the lock: nobody else writes, and memory holds its changes not yet stored.
    if (m_transactionDepth > 0)
        return;
    const FileIdentity identity = statFile();
    // A refused file that could not be set aside, unchanged but for its last status change (a try to keep
    // it aside, by this program or another): left as it is until it or its folders change, and then
    // judged again.
    if (m_isUnreadable && identity.exists && identity.hasSameContent(m_identity) && identity.hasSameContent(m_setAsideFailed)) {
        if (setAsideConditionsLocked(m_setAsideBytes) == m_setAsideConditions) {
            m_identity = identity;
            return;
        }
        force = true;
    }
    const bool isRecent = identity.exists && (isWithin(identity.modifiedNs, recentWindowNs) || isWithin(identity.changedNs, recentWindowNs));
    if (!force && identity == m_identity && !isRecent)
        return;

    if (!identity.exists) {
        m_isSettling = false;
        if (m_isUnreadable) {
            // The unreadable file went away; what memory holds is the best there is, and a change kept
            // meanwhile is stored by the next try.
            m_identity = identity;
            m_bytes.clear();
            markReadableLocked();
            return;
        }
        if (m_hasUnsavedChanges && !m_identity.exists)
            return; // still not created: memory holds what could not be stored
        m_identity = identity;
        m_bytes.clear();
        m_hasUnsavedChanges = false;
        // Deleted while it was being written: nothing but the changes held for it.
        QVariantMap values;
        const bool holdsChanges = !m_held.isEmpty() && applyHeldChangesLocked(values);
        noteUnsavedLocked();
        replaceValuesLocked(values);
        if (holdsChanges)
            storeHeldChangesSoonLocked();
        return;
    }

    QByteArray bytes;
    QString failure;
    const ReadResult read = readRegularFile(m_filePath, bytes, failure);
    if (read == ReadResult::read && m_identity.exists && !m_isUnreadable && !m_isSettling && bytes == m_bytes) {
        m_identity = identity;
        m_isSettling = false;
        return;
    }

    bool isDamaged = read == ReadResult::tooLarge;
    if (read == ReadResult::read) {
        try {
            adoptLocked(identity, bytes);
            return;
        } catch (const PropertyListError& error) {
            failure = error.localizedDescription();
            isDamaged = true;
        }
    }
    FileIdentity judged = identity;
    if (isDamaged && setAsideLocked(judged, failure) != Judged::failed)
        return;
    markUnreadableLocked(judged, bytes, failure);
}

void UserDefaults::markUnreadableLocked(const FileIdentity& identity, const QByteArray& bytes, const QString& reason) const
{
    m_isSettling = false;
    m_identity = identity;
    m_bytes = bytes;
    m_isUnreadable = true;
    m_unreadableReason = reason;
    if (!m_held.isEmpty() && !m_hasUnsavedChanges) {
        // What was held for the file is now simply unsaved, like the changes that follow.
        m_hasUnsavedChanges = true;
        m_unsavedReason = QStringLiteral("The settings file can\u2019t be read: %1").arg(reason);
        noteUnsavedLocked();
    }
    if (!identity.hasSameContent(m_reportedUnreadable) || reason != m_reportedReason) {
        m_reportedUnreadable = identity;
        m_reportedReason = reason;
        tovrani::logError(QStringLiteral("[Defaults] Cannot read the settings file %1 (%2); it is left untouched and settings are kept in memory")
                              .arg(m_filePath, reason));
    }
    noteUnreadableLocked();
}

void UserDefaults::markReadableLocked() const
{
    m_isSettling = false;
    m_isUnreadable = false;
    m_unreadableReason.clear();
    noteUnreadableLocked();
}

void UserDefaults::noteUnreadableLocked() const
{
    if (m_reportedUnreadableState == m_isUnreadable)
        return;
    m_reportedUnreadableState = m_isUnreadable;
    if (!QCoreApplication::instance())
        return;
    auto* self = const_cast<UserDefaults*>(this);
    const bool unreadable = m_isUnreadable;
    QMetaObject::invokeMethod(
        self, [self, unreadable] { Q_EMIT self->unreadableChanged(unreadable); }, Qt::QueuedConnection);
}

void UserDefaults::adoptLocked(const FileIdentity& identity, const QByteArray& bytes) const
{
    const QVariant root = PropertyList::parse(bytes);
    if (root.typeId() != QMetaType::QVariantMap)
        throw PropertyListError(QStringLiteral("The top level is not a dictionary."));
    // Another process replaced the file: its content wins over what this one could not store, except
    // for the updates made while the file could not be read, which are run again on it and stored.
    QVariantMap values = root.toMap();
    const bool holdsChanges = !m_held.isEmpty() && applyHeldChangesLocked(values);
    m_identity = identity;
    m_bytes = bytes;
    markReadableLocked();
    m_hasUnsavedChanges = false;
    replaceValuesLocked(values);
    noteUnsavedLocked();
    if (holdsChanges)
        storeHeldChangesSoonLocked();
}

void UserDefaults::holdChange(QList<HeldChange>& held, HeldChange change)
{
    if (!change.modify) {
        // Changes of a key that follow one another in memory are one change from the first's start.
        for (auto it = held.rbegin(); it != held.rend(); ++it) {
            if (it->key != change.key)
                continue;
            if (!it->modify && isSame(it->after, change.before)) {
                it->after = std::move(change.after);
                return;
            }
            break;
        }
    } else {
        held.removeIf([&](const HeldChange& earlier) { return earlier.key == change.key; });
    }
    held.append(std::move(change));
}

bool UserDefaults::applyHeldChangesLocked(QVariantMap& values) const
{
    QVariantMap merged = values;
    for (const HeldChange& change : std::as_const(m_held)) {
        QVariant value = merged.contains(change.key) ? merged.value(change.key) : m_registered.value(change.key);
        if (!change.modify)
            value = patched(value, change.before, change.after);
        else if (!change.modify(value))
            continue;
        if (value.isValid())
            merged.insert(change.key, value);
        else
            merged.remove(change.key);
    }
    if (PropertyList::expansion(QVariant(merged)).exceedsBounds()) {
        m_refusedReason =
            QStringLiteral("the settings would hold more than %1 values or %2 bytes").arg(PropertyList::maxValues).arg(PropertyList::maxBytes);
        tovrani::logError(
            QStringLiteral("[Defaults] Not storing the changes to %1 made while its file could not be read: %2").arg(m_suiteName, m_refusedReason));
        for (const HeldChange& change : std::as_const(m_held))
            m_refusedKeys.insert(change.key);
        m_held.clear();
        return false;
    }
    values = std::move(merged);
    return true;
}

void UserDefaults::storeHeldChangesSoonLocked() const
{
    // A caller holding the file's lock stores them itself; this try finds nothing left then.
    if (!QCoreApplication::instance())
        return; // stored by the next write, or when the suite is destroyed
    auto* self = const_cast<UserDefaults*>(this);
    QMetaObject::invokeMethod(
        self, [self] { self->saveUnsavedChanges(); }, Qt::QueuedConnection);
}

bool UserDefaults::isChangingNow(const FileIdentity& identity)
{
    // The time of the last write alone: renaming a finished file in, or changing its mode, is no write.
    // A time stamp a little ahead of this clock counts as now too.
    const qint64 ageNs = nowNs() - identity.modifiedNs;
    return ageNs > -settleWindowNs && ageNs < settleWindowNs;
}

void UserDefaults::settleLocked(const FileIdentity& identity, int delayMs) const
{
    m_isSettling = true;
    if (!QCoreApplication::instance())
        return; // judged again at the next read
    if (delayMs < 0) {
        const qint64 leftNs = settleWindowNs - (nowNs() - identity.modifiedNs);
        delayMs = int(std::clamp<qint64>(leftNs / 1'000'000, 0, settleWindowNs / 1'000'000)) + 50;
    }
    auto* self = const_cast<UserDefaults*>(this);
    QMetaObject::invokeMethod(
        self,
        [self, delayMs] {
            if (self->m_settleTimer)
                self->m_settleTimer->start(delayMs);
        },
        Qt::QueuedConnection);
}

QString UserDefaults::unreadableCopyPath() const
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = QDir(m_directory).filePath(m_suiteName + QStringLiteral(".unreadable-") + stamp);
    QString path = base + QStringLiteral(".plist");
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = base + QStringLiteral("-%1.plist").arg(n);
    return path;
}

UserDefaults::SetAsideConditions UserDefaults::setAsideConditionsLocked(qint64 neededBytes) const
{
    const auto stateOf = [neededBytes](const QString& folder) {
        FolderState state;
        const QByteArray path = QFile::encodeName(folder);
        struct stat info {};
        if (::stat(path.constData(), &info) != 0)
            return state;
        state.exists = true;
        state.device = quint64(info.st_dev);
        state.inode = quint64(info.st_ino);
        state.mode = quint32(info.st_mode & 07777);
        state.owner = quint32(info.st_uid);
        state.group = quint32(info.st_gid);
        struct statvfs space {};
        if (::statvfs(path.constData(), &space) == 0) {
            state.isReadOnly = (space.f_flag & ST_RDONLY) != 0;
            state.hasRoom = qint64(space.f_bavail) * qint64(space.f_frsize) >= neededBytes + qint64(space.f_frsize);
        }
        return state;
    };
    // A link's target is what a write replaces (see writeFileAtomically).
    const QFileInfo file(m_filePath);
    const QString fileFolder = file.isSymLink() ? QFileInfo(file.symLinkTarget()).path() : m_directory;
    return {stateOf(m_directory), stateOf(fileFolder)};
}

bool UserDefaults::wasTriedLocked(const FileIdentity& identity) const
{
    return m_setAsideFailed.exists && identity.hasSameContent(m_setAsideFailed) && setAsideConditionsLocked(m_setAsideBytes) == m_setAsideConditions;
}

UserDefaults::Judged UserDefaults::setAsideLocked(FileIdentity& seen, QString& reason) const
{
    // A file written a moment ago is given time. One try for each state of the file: a copy that could
    // not be made, or a file that could not be replaced, leaves it as it is (and settings in memory)
    // until it or its folders change. Its status change time is no part of that state: the try itself
    // changes it (a second name made and removed), and so does the other program's try.
    const auto notNow = [&](const FileIdentity& state) -> std::optional<Judged> {
        if (!m_judgesNow && isChangingNow(state)) {
            settleLocked(state);
            return Judged::settling;
        }
        if (wasTriedLocked(state)) {
            reason = joined(reason, m_setAsideProblem);
            return Judged::failed;
        }
        return std::nullopt;
    };
    if (const std::optional<Judged> judged = notNow(seen))
        return *judged;
    // Under the suite's lock, so that of two programs finding the same file only the first sets it aside.
    std::optional<FileLock> lock;
    if (!m_holdsFileLock) {
        const int fd = m_lockIsBusy ? lockBusy : lockFile();
        if (fd == lockBusy) {
            // Another program holds the lock (it may be setting this file aside): judged again in a while.
            m_identity = seen;
            settleLocked(seen, firstRetryDelayMs);
            return Judged::settling;
        }
        lock.emplace(fd, &m_holdsFileLock);
    }
    const FileIdentity identity = statFile();
    if (!identity.exists)
        return Judged::handled; // gone meanwhile: the next read finds it so
    seen = identity;
    QByteArray bytes;
    QString failure;
    const ReadResult read = readRegularFile(m_filePath, bytes, failure);
    if (read == ReadResult::failed) {
        reason = failure;
        return Judged::failed;
    }
    if (read == ReadResult::read) {
        try {
            adoptLocked(identity, bytes); // the other program has set it aside meanwhile
            return Judged::handled;
        } catch (const PropertyListError& error) {
            failure = error.localizedDescription();
        }
    }
    if (failure.isEmpty())
        failure = reason;
    reason = failure;
    if (const std::optional<Judged> judged = notNow(identity))
        return *judged;

    // What memory holds (nothing at start, so defaults apply) and where the copy is, never past what the
    // reader takes (or the other program would set this file aside in turn). Memory alone always fits.
    const QString copy = unreadableCopyPath();
    QVariantMap values = m_values;
    values.insert(unreadableCopyKey, copy);
    const bool namesCopy = !PropertyList::expansion(QVariant(values)).exceedsBounds();
    if (!namesCopy)
        values = m_values;
    QByteArray written;
    QString problem;
    try {
        written = PropertyList::toBinary(QVariant(values));
    } catch (const tovrani::Error& error) {
        problem = error.localizedDescription();
    }
    // What this try depends on, taken before it, so that a change made meanwhile brings one more.
    const SetAsideConditions conditions = setAsideConditionsLocked(written.size());
    const auto failed = [&](const QString& why) {
        m_setAsideFailed = identity;
        m_setAsideConditions = conditions;
        m_setAsideBytes = written.size();
        m_setAsideProblem = why;
        reason = joined(reason, why);
        return Judged::failed;
    };
    if (problem.isEmpty())
        problem = keepUnderNewName(m_filePath, copy);
    if (!problem.isEmpty()) {
        tovrani::logError(
            QStringLiteral("[Defaults] Cannot keep a copy of the unreadable settings file %1 as %2: %3").arg(m_filePath, copy, problem));
        return failed(QStringLiteral("it cannot be kept aside: %1").arg(problem));
    }
    try {
        writeFileAtomically(m_filePath, written, std::nullopt, SymbolicLinks::followLink);
    } catch (const tovrani::Error& error) {
        tovrani::logError(
            QStringLiteral("[Defaults] Cannot replace the unreadable settings file %1: %2").arg(m_filePath, error.localizedDescription()));
        QFile::remove(copy); // the file itself keeps the bytes
        return failed(QStringLiteral("it cannot be replaced: %1").arg(error.localizedDescription()));
    }
    tovrani::logError(QStringLiteral("[Defaults] The settings file %1 could not be read (%2); it is kept as %3 and settings start afresh")
                          .arg(m_filePath, failure, copy));
    if (!namesCopy)
        m_unnamedCopy = copy;
    // A second name of the refused file: its writer may only have paused, and go on writing it.
    const QString previous = m_keptCopy;
    const FileIdentity kept = statPath(copy);
    if (kept.exists && kept.device == identity.device && kept.inode == identity.inode) {
        m_keptCopy = copy;
        m_keptCopyState = kept;
        m_keptBase = values;
        m_keptBase.remove(unreadableCopyKey);
    } else {
        m_keptCopy.clear();
        m_keptBase.clear();
    }
    if (QCoreApplication::instance() && (previous != m_keptCopy)) {
        auto* self = const_cast<UserDefaults*>(this);
        QMetaObject::invokeMethod(
            self,
            [self, previous, copy = m_keptCopy] {
                if (!self->m_watcher)
                    return;
                if (!previous.isEmpty())
                    self->m_watcher->removePath(previous);
                if (!copy.isEmpty()) {
                    self->m_watcher->addPath(copy);
                    self->checkKeptCopy(); // written to before it was watched
                }
            },
            Qt::QueuedConnection);
    }
    m_identity = statFile();
    m_bytes = written;
    markReadableLocked();
    m_hasUnsavedChanges = false;
    m_held.clear();
    replaceValuesLocked(values);
    noteUnsavedLocked();
    return Judged::handled;
}

void UserDefaults::checkKeptCopy()
{
    std::lock_guard guard(m_mutex);
    if (m_keptCopy.isEmpty() || m_transactionDepth > 0)
        return;
    const QString copy = m_keptCopy;
    const FileIdentity state = statPath(copy);
    if (state.hasSameContent(m_keptCopyState))
        return;
    const auto stopWatching = [&] {
        m_keptCopy.clear();
        m_keptBase.clear();
        QMetaObject::invokeMethod(
            this,
            [this, copy] {
                if (m_watcher)
                    m_watcher->removePath(copy);
            },
            Qt::QueuedConnection);
    };
    if (!state.exists || state.device != m_keptCopyState.device || state.inode != m_keptCopyState.inode) {
        stopWatching(); // removed, or another file under its name
        return;
    }
    m_keptCopyState = state;
    // Still being written, or damaged after all: looked at again at its next change.
    QByteArray bytes;
    QString failure;
    if (readRegularFile(copy, bytes, failure) != ReadResult::read)
        return;
    QVariantMap taken;
    try {
        const QVariant root = PropertyList::parse(bytes);
        if (root.typeId() != QMetaType::QVariantMap)
            return;
        taken = root.toMap();
    } catch (const PropertyListError&) {
        return;
    }
    const int fd = lockFile();
    if (fd == lockBusy) {
        m_keptCopyState = {};
        QTimer::singleShot(firstRetryDelayMs, this, [this] { checkKeptCopy(); });
        return;
    }
    FileLock lock(fd, &m_holdsFileLock);
    refreshLocked(true);
    if (m_isSettling || m_isUnreadable) {
        m_keptCopyState = {}; // the suite's file is judged first; the copy is looked at again at its next change
        return;
    }
    // The copy's settings, but those changed since it was set aside stay as they are now. The entry
    // naming it goes (one naming a newer copy stays), so that nobody is told of it any more.
    QVariantMap values = taken;
    QSet<QString> keys;
    for (auto it = m_values.keyBegin(); it != m_values.keyEnd(); ++it)
        keys.insert(*it);
    for (auto it = m_keptBase.keyBegin(); it != m_keptBase.keyEnd(); ++it)
        keys.insert(*it);
    keys.remove(unreadableCopyKey);
    for (const QString& key : std::as_const(keys)) {
        if (isSame(m_values.value(key), m_keptBase.value(key)))
            continue;
        if (m_values.contains(key))
            values.insert(key, m_values.value(key));
        else
            values.remove(key);
    }
    values.remove(unreadableCopyKey);
    if (const QVariant named = m_values.value(unreadableCopyKey); named.typeId() == QMetaType::QString && named.toString() != copy)
        values.insert(unreadableCopyKey, named);
    if (writeLocked(values) == Written::refused)
        return;
    if (m_unnamedCopy == copy)
        m_unnamedCopy.clear();
    tovrani::logInfo(QStringLiteral("[Defaults] The copy %1 of the settings file %2 turned out whole; its settings are taken").arg(copy, m_filePath));
    stopWatching();
}

QString UserDefaults::unreadableCopy() const
{
    const QVariant copy = value(unreadableCopyKey);
    if (copy.typeId() == QMetaType::QString)
        return copy.toString();
    std::lock_guard guard(m_mutex);
    return m_unnamedCopy;
}

void UserDefaults::forgetUnreadableCopy(const QString& copy)
{
    {
        std::lock_guard guard(m_mutex);
        if (m_unnamedCopy == copy)
            m_unnamedCopy.clear();
    }
    update(
        unreadableCopyKey,
        [copy](QVariant& value) {
            if (value.typeId() != QMetaType::QString || value.toString() != copy)
                return false;
            value = QVariant();
            return true;
        },
        Replay::setting);
}

UserDefaults::Written UserDefaults::writeLocked(const QVariantMap& values)
{
    if (m_transactionDepth > 0) {
        m_transactionWrites = true;
        replaceValuesLocked(values);
        return Written::stored;
    }
    QByteArray bytes;
    try {
        // Never a file the reader would refuse as damaged: every later start would keep defaults. Counted
        // before writing, since a value sharing one list many times expands while it is written. Memory
        // never takes such a change either, so that whatever it holds can be written.
        if (PropertyList::expansion(QVariant(values)).exceedsBounds())
            throw PropertyListError(
                QStringLiteral("the settings would hold more than %1 values or %2 bytes").arg(PropertyList::maxValues).arg(PropertyList::maxBytes));
        bytes = PropertyList::toBinary(QVariant(values));
    } catch (const PropertyListError& error) {
        tovrani::logError(QStringLiteral("[Defaults] Not storing a change to %1: %2").arg(m_suiteName, error.localizedDescription()));
        m_refusedWrite = true;
        m_refusedReason = error.localizedDescription();
        return Written::refused;
    }
    if (m_lockIsBusy) {
        // Another program holds the lock and may be writing: replacing the file now could undo its write.
        replaceValuesLocked(values);
        m_hasUnsavedChanges = true;
        m_unsavedReason = QStringLiteral("another program has kept the settings file locked for more than 5 seconds");
        noteUnsavedLocked();
        return Written::inMemory;
    }
    if (m_isSettling) {
        // Another program is writing the file: replacing it now would lose what it writes. The change is
        // held until the file is taken (and the update run again on it) or set aside.
        replaceValuesLocked(values);
        noteUnsavedLocked();
        return Written::inMemory;
    }
    if (m_isUnreadable) {
        replaceValuesLocked(values);
        m_hasUnsavedChanges = true;
        m_unsavedReason = QStringLiteral("The settings file can\u2019t be read: %1").arg(m_unreadableReason);
        noteUnsavedLocked();
        return Written::inMemory;
    }
    try {
        // The user may keep the settings file elsewhere and link to it.
        writeFileAtomically(m_filePath, bytes, std::nullopt, SymbolicLinks::followLink);
    } catch (const FileWriteError& error) {
        // The file still holds what was last read or written (m_bytes), so the next read keeps memory
        // as it is and the next write stores this change too.
        tovrani::logError(QStringLiteral("[Defaults] Cannot write the settings file %1: %2; the change is kept in memory until it can be stored")
                              .arg(m_filePath, error.localizedDescription()));
        m_hasUnsavedChanges = true;
        m_unsavedReason = error.localizedDescription();
        replaceValuesLocked(values);
        noteUnsavedLocked();
        return Written::inMemory;
    }
    m_bytes = bytes;
    m_identity = statFile();
    m_hasUnsavedChanges = false;
    m_held.clear();
    replaceValuesLocked(values);
    noteUnsavedLocked();
    return Written::stored;
}

void UserDefaults::noteUnsavedLocked() const
{
    const bool unsaved = hasUnsavedLocked();
    const bool waiting = isWaitingLocked();
    // Changes held for a file being written that turn out not to be stored are told afresh.
    const bool stoppedWaiting = unsaved && m_reportedUnsaved && m_reportedWaiting && !waiting;
    m_reportedWaiting = waiting;
    if (m_reportedUnsaved == unsaved && !stoppedWaiting)
        return;
    m_reportedUnsaved = unsaved;
    if (!QCoreApplication::instance())
        return;
    auto* self = const_cast<UserDefaults*>(this);
    QMetaObject::invokeMethod(
        self,
        [self, unsaved] {
            if (unsaved) {
                self->m_retryDelayMs = 0;
                self->scheduleRetry();
            } else if (self->m_retryTimer) {
                self->m_retryTimer->stop();
            }
            Q_EMIT self->unsavedChangesChanged(unsaved);
        },
        Qt::QueuedConnection);
}

void UserDefaults::scheduleRetry()
{
    {
        // A change refused for want of a stored form is not tried again: nothing would store it.
        std::lock_guard guard(m_mutex);
        if (!m_retryTimer || !m_hasUnsavedChanges || QCoreApplication::closingDown())
            return;
    }
    m_retryDelayMs = m_retryDelayMs == 0 ? firstRetryDelayMs : std::min(longestRetryDelayMs, m_retryDelayMs * 2);
    m_retryTimer->start(m_retryDelayMs);
}

void UserDefaults::replaceValuesLocked(const QVariantMap& values) const
{
    QSet<QString> keys;
    for (auto it = m_values.keyBegin(); it != m_values.keyEnd(); ++it)
        keys.insert(*it);
    for (auto it = values.keyBegin(); it != values.keyEnd(); ++it)
        keys.insert(*it);
    QList<Change> changes;
    for (const QString& key : keys) {
        const QVariant before = m_values.contains(key) ? m_values.value(key) : m_registered.value(key);
        const QVariant after = values.contains(key) ? values.value(key) : m_registered.value(key);
        if (before.isValid() != after.isValid() || before != after)
            changes.append({key, before, after});
    }
    m_values = values;
    announce(std::move(changes));
}

void UserDefaults::announce(QList<Change> changes) const
{
    if (changes.isEmpty() || !QCoreApplication::instance())
        return;
    auto* self = const_cast<UserDefaults*>(this);
    QMetaObject::invokeMethod(
        self, [self, changes = std::move(changes)] { self->deliver(changes); }, Qt::QueuedConnection);
}

void UserDefaults::deliver(const QList<Change>& changes)
{
    for (const Change& change : changes) {
        m_changes.send(change);
        Q_EMIT valueChanged(change.key);
    }
}

int UserDefaults::lockFile() const
{
    const int fd = ::open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        tovrani::logWarn(QStringLiteral("[Defaults] Cannot open the lock file %1: %2").arg(m_lockPath, errnoText()));
        return -1;
    }
    // A holder that is stopped, or slow, must not stop this program: the lock is waited for a bounded
    // time, and not at all after a wait ran out, until a lock is taken again.
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_lockWaitRanOut = false;
            return fd;
        }
        if (errno != EINTR)
            break;
    }
    if (errno != EWOULDBLOCK) {
        tovrani::logWarn(QStringLiteral("[Defaults] Cannot lock %1: %2").arg(m_lockPath, errnoText()));
        return fd;
    }
    if (m_lockWaitRanOut) {
        ::close(fd);
        return lockBusy;
    }
    if (waitForLock(fd, lockWaitNs)) {
        m_lockWaitRanOut = false;
        return fd;
    }
    tovrani::logWarn(QStringLiteral("[Defaults] Another program has held %1 for more than 5 seconds; changes are kept in memory until it is free")
                         .arg(m_lockPath));
    m_lockWaitRanOut = true;
    return lockBusy;
}

void detail::warnUnstorable(const UserDefaults& suite, const QString& key)
{
    tovrani::logWarn(QStringLiteral("[Defaults] %1 in %2 has no stored form; the stored value is kept").arg(key, suite.suiteName()));
}

} // namespace platform
