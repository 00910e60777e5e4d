#include "LumaveilDaemon/LegacyStorePermissions.h"

#include "LumaveilDaemon/LogThrottle.h"

#include "TovraniFoundation/AppLogger.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>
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

// The largest catalog taken for one: several times a full store's (the system's assets and every item
// staged into it), far below what would tire the helper.
constexpr off_t maxCatalogBytes = 8 << 20;
// Nesting of the catalog's values; a real one is four deep.
constexpr int maxCatalogDepth = 64;
// The longest text or number: a catalog's are names, paths and links. The parser holds one whole token.
constexpr int maxCatalogTokenBytes = 64 << 10;

// The open file from its start, a piece at a time, never past maxCatalogBytes (the file may grow while it
// is read) and never a token longer than maxCatalogTokenBytes.
class CatalogStream : public std::streambuf {
public:
    explicit CatalogStream(int fd) : m_fd(fd), m_buffer(64 << 10) {}

    bool tooLarge() const { return m_tooLarge; }
    bool tokenTooLong() const { return m_tokenTooLong; }
    int error() const { return m_error; }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        for (;;) {
            // One byte past the limit tells a file at the limit from a longer one.
            const size_t wanted = size_t(std::min<off_t>(off_t(m_buffer.size()), maxCatalogBytes + 1 - m_offset));
            const ssize_t got = wanted > 0 ? ::pread(m_fd, m_buffer.data(), wanted, m_offset) : 0;
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                m_error = errno;
                return traits_type::eof();
            }
            if (got == 0)
                return traits_type::eof();
            m_offset += got;
            if (m_offset > maxCatalogBytes) {
                m_tooLarge = true;
                return traits_type::eof();
            }
            if (!tokensFit(m_buffer.data(), size_t(got))) {
                m_tokenTooLong = true;
                return traits_type::eof();
            }
            setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + got);
            return traits_type::to_int_type(*gptr());
        }
    }

private:
    // Follows texts (with their escapes) and the runs of other bytes between JSON's punctuation and
    // spaces across pieces: false once one is longer than maxCatalogTokenBytes.
    bool tokensFit(const char* bytes, size_t size)
    {
        for (size_t i = 0; i < size; ++i) {
            const char c = bytes[i];
            if (m_inText) {
                if (m_escaped) {
                    m_escaped = false;
                } else if (c == '\\') {
                    m_escaped = true;
                } else if (c == '"') {
                    m_inText = false;
                    m_run = 0;
                    continue;
                }
            } else if (c == '"') {
                m_inText = true;
                m_run = 0;
                continue;
            } else if (std::strchr("{}[],: \t\r\n", c) && c != '\0') {
                m_run = 0;
                continue;
            }
            if (++m_run > maxCatalogTokenBytes)
                return false;
        }
        return true;
    }

    int m_fd;
    off_t m_offset = 0;
    bool m_tooLarge = false;
    bool m_tokenTooLong = false;
    bool m_inText = false;
    bool m_escaped = false;
    int m_run = 0;
    int m_error = 0;
    std::vector<char> m_buffer;
};

// Follows the parse without building anything: notes the kind of each top-level field of the root
// object the check looks at (the last one of a name, as a parsed object keeps it) and stops past the
// nesting limit. It keeps nothing else, however many fields there are.
struct CatalogShape {
    enum class Value { none, text, number, array, object, other };
    static constexpr std::array<std::string_view, 5> names{"localizationVersion", "initialAssetCount", "assets", "categories", "version"};

    int depth = 0;
    bool rootIsObject = false;
    bool tooDeep = false;
    int field = -1; // the index in names of the field whose value comes next, if any
    std::array<Value, names.size()> fields{};

    bool value(Value kind)
    {
        if (depth == 1 && field >= 0)
            fields[size_t(field)] = kind;
        return true;
    }
    bool open(Value kind)
    {
        if (depth == 0)
            rootIsObject = kind == Value::object;
        else
            value(kind);
        if (++depth > maxCatalogDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    }

    bool null() { return value(Value::other); }
    bool boolean(bool) { return value(Value::other); }
    bool number_integer(nlohmann::json::number_integer_t) { return value(Value::number); }
    bool number_unsigned(nlohmann::json::number_unsigned_t) { return value(Value::number); }
    bool number_float(nlohmann::json::number_float_t, const std::string&) { return value(Value::number); }
    bool string(std::string&) { return value(Value::text); }
    bool binary(nlohmann::json::binary_t&) { return value(Value::other); }
    bool start_object(std::size_t) { return open(Value::object); }
    bool key(std::string& name)
    {
        if (depth == 1) {
            const auto found = std::find(names.begin(), names.end(), name);
            field = found == names.end() ? -1 : int(found - names.begin());
        }
        return true;
    }
    bool end_object()
    {
        --depth;
        return true;
    }
    bool start_array(std::size_t) { return open(Value::array); }
    bool end_array()
    {
        --depth;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    bool has(std::string_view name, Value kind) const
    {
        const auto found = std::find(names.begin(), names.end(), name);
        return found != names.end() && fields[size_t(found - names.begin())] == kind;
    }
};

// Whether the open file is the store's own catalog: a JSON object with the top-level fields every
// entries.json has. Anything else at that name is not the store's to hand over. The file is read as a
// stream and no tree is built, so the check costs a few pieces of the file whatever it holds.
QString catalogFailure(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return reason(errno);
    if (info.st_size > maxCatalogBytes)
        return QStringLiteral("refusing a file of %1 bytes: not an aerial catalog (at most %2)").arg(info.st_size).arg(maxCatalogBytes);
    CatalogStream stream(fd);
    std::istream input(&stream);
    CatalogShape shape;
    bool parsed = false;
    try {
        parsed = nlohmann::json::sax_parse(input, &shape);
    } catch (const std::exception&) {
        parsed = false;
    }
    if (stream.error() != 0)
        return reason(stream.error());
    if (stream.tooLarge())
        return QStringLiteral("refusing a file of more than %1 bytes: not an aerial catalog").arg(maxCatalogBytes);
    if (stream.tokenTooLong())
        return QStringLiteral("refusing a file with a text or number of more than %1 bytes: not an aerial catalog").arg(maxCatalogTokenBytes);
    if (shape.tooDeep)
        return QStringLiteral("refusing a file nested more than %1 levels deep: not an aerial catalog").arg(maxCatalogDepth);
    using Value = CatalogShape::Value;
    const bool isCatalog = parsed && shape.rootIsObject && shape.has("localizationVersion", Value::text)
                           && shape.has("initialAssetCount", Value::number) && shape.has("assets", Value::array)
                           && shape.has("categories", Value::array) && shape.has("version", Value::number);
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
        // Only what is the caller's already: the helper makes nothing in a store, so an entry of root's
        // there was put in place (a folder or file of root's renamed in), and so was another user's.
        if (entry.owner != m_ownerUid)
            return fail(path, QStringLiteral("it belongs to uid %1, not to the caller").arg(entry.owner));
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
