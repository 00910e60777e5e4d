#include "LumaveilDaemon/LegacyStorePermissions.h"

#include "LumaveilDaemon/LogThrottle.h"

#include "TovraniFoundation/AppLogger.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaveil {

namespace {

// A descriptor that closes itself.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

enum class Kind { directory, file };

struct Opened {
    Descriptor descriptor;
    bool missing = false;
    QString failure;
    uid_t owner = 0;
};

QString reason(int error)
{
    if (error == ELOOP)
        return QStringLiteral("refusing a symbolic link");
    if (error == ENOTDIR)
        return QStringLiteral("not a directory (or a symbolic link)");
    return QString::fromLocal8Bit(std::strerror(error));
}

Opened openEntry(int parent, const char* name, Kind kind)
{
    Opened opened;
    if (parent < 0) {
        opened.missing = true;
        return opened;
    }
    const int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | (kind == Kind::directory ? O_DIRECTORY : O_NONBLOCK);
    const int fd = ::openat(parent, name, flags);
    if (fd < 0) {
        if (errno == ENOENT)
            opened.missing = true;
        else
            opened.failure = reason(errno);
        return opened;
    }
    opened.descriptor = Descriptor(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        opened.failure = reason(errno);
        return opened;
    }
    opened.owner = info.st_uid;
    if (kind == Kind::directory && !S_ISDIR(info.st_mode)) {
        opened.failure = QStringLiteral("not a directory");
    } else if (kind == Kind::file && !S_ISREG(info.st_mode)) {
        opened.failure = QStringLiteral("not a regular file");
    } else if (kind == Kind::file && info.st_nlink != 1) {
        opened.failure = QStringLiteral("refusing a file with %1 hard links").arg(info.st_nlink);
    }
    return opened;
}

// The largest catalog taken for one: far above any store's, far below what would tire the helper.
constexpr off_t maxCatalogBytes = 64 << 20;

// Whether the open file is the store's own catalog: a JSON object with the top-level fields every
// entries.json has. Anything else at that name, whoever put it there, is not the store's to hand over.
QString catalogFailure(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return reason(errno);
    if (info.st_size > maxCatalogBytes)
        return QStringLiteral("refusing a file of %1 bytes: not an aerial catalog").arg(info.st_size);
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return reason(errno);
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const QJsonObject catalog = document.object();
    const bool isCatalog = error.error == QJsonParseError::NoError && document.isObject()
                           && catalog.value(QLatin1String("localizationVersion")).isString()
                           && catalog.value(QLatin1String("initialAssetCount")).isDouble() && catalog.value(QLatin1String("assets")).isArray()
                           && catalog.value(QLatin1String("categories")).isArray() && catalog.value(QLatin1String("version")).isDouble();
    if (!isCatalog)
        return QStringLiteral("refusing a file that is not an aerial catalog (JSON with assets and categories)");
    return {};
}

} // namespace

LegacyStorePermissions::LegacyStorePermissions(platform::SystemRoot systemRoot, uid_t ownerUid, gid_t ownerGid)
    : m_systemRoot(std::move(systemRoot))
    , m_ownerUid(ownerUid)
    , m_ownerGid(ownerGid)
{
}

LegacyStorePermissions LegacyStorePermissions::inHomeOf(const QString& homePath, uid_t ownerUid, gid_t ownerGid)
{
    LegacyStorePermissions permissions(platform::SystemRoot::forHome(homePath), ownerUid, ownerGid);
    permissions.m_homePath = QDir::cleanPath(homePath);
    return permissions;
}

bool LegacyStorePermissions::repair() const
{
    const QString store = storePath();
    LogThrottle& log = LogThrottle::shared();
    auto fail = [&](const QString& path, const QString& why) {
        log.error(m_ownerUid, "repairFailed", QStringLiteral("Failed to set permissions for ") + path + QStringLiteral(": ") + why);
        return false;
    };
    auto succeed = [&] {
        log.info(m_ownerUid, "repaired", QStringLiteral("Successfully fixed all legacy file permissions"));
        return true;
    };

    // A configured system root, or the user's home folder, is trusted as given; nothing below it is
    // followed. Between a home folder and the user's system root every folder must be the user's own, so
    // no one can point the helper at another user's tree.
    const QString trusted = m_homePath.isEmpty() ? m_systemRoot.rootPath() : m_homePath;
    Descriptor root(::open(QFile::encodeName(trusted).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.isOpen())
        return fail(trusted, reason(errno));
    Descriptor current = std::move(root);
    if (!m_homePath.isEmpty()) {
        for (const QByteArray& component : QByteArray(platform::SystemRoot::belowHome).split('/')) {
            Opened next = openEntry(current.get(), component.constData(), Kind::directory);
            if (next.missing) {
                return succeed();
            }
            if (next.failure.isEmpty()) {
                struct stat info {};
                if (::fstat(next.descriptor.get(), &info) != 0)
                    next.failure = reason(errno);
                else if (info.st_uid != m_ownerUid)
                    next.failure = QStringLiteral("%1 belongs to uid %2, not to the caller").arg(QString::fromUtf8(component)).arg(info.st_uid);
            }
            if (!next.failure.isEmpty())
                return fail(m_systemRoot.rootPath(), next.failure);
            current = std::move(next.descriptor);
        }
    }
    for (const char* component : {"Library", "Application Support"}) {
        Opened next = openEntry(current.get(), component, Kind::directory);
        if (next.missing) {
            return succeed();
        }
        if (!next.failure.isEmpty())
            return fail(store, next.failure);
        current = std::move(next.descriptor);
    }

    Opened storeEntry = openEntry(current.get(), "com.apple.idleassetsd", Kind::directory);
    Opened customer;
    Opened snapshots;
    Opened resolution;
    Opened catalog;

    auto apply = [&](Opened& entry, const QString& path, Kind kind) {
        if (entry.missing)
            return true;
        if (!entry.failure.isEmpty())
            return fail(path, entry.failure);
        // The caller's own entry, or one the system made for it; never another user's.
        if (entry.owner != m_ownerUid && entry.owner != 0)
            return fail(path, QStringLiteral("it belongs to uid %1, neither the caller nor root").arg(entry.owner));
        if (kind == Kind::file) {
            if (const QString failure = catalogFailure(entry.descriptor.get()); !failure.isEmpty())
                return fail(path, failure);
        }
        const mode_t mode = kind == Kind::directory ? 0755 : 0644;
        if (::fchown(entry.descriptor.get(), m_ownerUid, m_ownerGid) != 0)
            return fail(path, reason(errno));
        if (::fchmod(entry.descriptor.get(), mode) != 0)
            return fail(path, reason(errno));
        log.info(m_ownerUid, "fixed",
            QStringLiteral("Fixed permissions for ") + (kind == Kind::directory ? QStringLiteral("directory") : QStringLiteral("file"))
                + QStringLiteral(": ") + path + QStringLiteral(" (") + QString::number(mode, 8) + QLatin1Char(')'));
        return true;
    };

    if (!apply(storeEntry, store, Kind::directory))
        return false;
    customer = openEntry(storeEntry.descriptor.get(), "Customer", Kind::directory);
    if (!apply(customer, store + QStringLiteral("/Customer"), Kind::directory))
        return false;
    snapshots = openEntry(storeEntry.descriptor.get(), "snapshots", Kind::directory);
    if (!apply(snapshots, store + QStringLiteral("/snapshots"), Kind::directory))
        return false;
    resolution = openEntry(customer.descriptor.get(), "4KSDR240FPS", Kind::directory);
    if (!apply(resolution, store + QStringLiteral("/Customer/4KSDR240FPS"), Kind::directory))
        return false;
    catalog = openEntry(customer.descriptor.get(), "entries.json", Kind::file);
    if (!apply(catalog, store + QStringLiteral("/Customer/entries.json"), Kind::file))
        return false;
    return succeed();
}

} // namespace lumaveil
