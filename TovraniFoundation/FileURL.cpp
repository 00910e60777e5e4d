/*
 * Turns QUrl values into std::filesystem paths and does the file work on them: replacing,
 * removing, creating and naming items, and finding the folders for the program's data. File system
 * calls report through error codes, which fail() turns into a thrown FileError; the functions that
 * create the program's own folders rewrap it as an AppSupportError. When a replacement has to
 * copy, the copy is built under a hidden sibling name and then renamed. The support folders build
 * on one another: data folder, bundle name, optional path.
 */
#include "TovraniFoundation/FileURL.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Bundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUuid>

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace tovrani {

namespace {

const QString missingBundleName = QStringLiteral("Missing Bundle identifier or support directory");

// A URL without the file scheme, such as one made from a bare "/tmp/a", falls back to its path
// part. The scheme is not rejected here, so an http URL also yields a path; isWebScheme is the
// test that tells them apart.
QString localPath(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

// encodeName gives the bytes Qt itself uses for file names, so std::filesystem and QFile refer to
// the same item. displayPath is the inverse, and the two must stay a matching pair.
fs::path fsPath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

fs::path fsPath(const QUrl& url)
{
    return fsPath(localPath(url));
}

QString displayPath(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

[[noreturn]] void fail(const QString& operation, const fs::path& path, const std::error_code& code)
{
    // The three-argument arg() fills its markers in one pass, so a path that itself contains "%3"
    // is shown unchanged.
    throw FileError(QStringLiteral("Could not %1 \u201C%2\u201D: %3").arg(operation, displayPath(path), QString::fromStdString(code.message())));
}

// Staying in the target's folder keeps the later rename on one file system. For "photo.jpg" and
// the purpose "copy" the name is ".photo.jpg.copy-" plus a UUID, which keeps parallel operations
// apart.
fs::path siblingTemporary(const fs::path& target, const char* purpose)
{
    const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return target.parent_path() / fsPath(QStringLiteral(".%1.%2-%3").arg(displayPath(target.filename()), QString::fromLatin1(purpose), unique));
}

// Renames `from` over `to`; a folder or an item of another kind in the way is moved aside first and
// removed once the new item is in place, so a failure leaves the old item where it was.
void moveIntoPlace(const fs::path& from, const fs::path& to)
{
    std::error_code code;
    fs::rename(from, to, code);
    if (!code)
        return;
    // These codes mean that the item at `to` blocks the rename, for example a folder that is not
    // empty. Other errors are thrown before anything has moved.
    if (code != std::errc::directory_not_empty && code != std::errc::file_exists && code != std::errc::is_a_directory
        && code != std::errc::not_a_directory)
        fail(QStringLiteral("move"), from, code);
    const fs::path aside = siblingTemporary(to, "replaced");
    fs::rename(to, aside, code);
    if (code)
        fail(QStringLiteral("replace"), to, code);
    fs::rename(from, to, code);
    if (code) {
        std::error_code ignored;
        // Puts the old item back. The outcome goes to a separate code so that the exception still
        // reports why the move failed.
        fs::rename(aside, to, ignored);
        fail(QStringLiteral("move"), from, code);
    }
    // The new item is already in place, so a leftover is logged and not thrown as a failed move.
    fs::remove_all(aside, code);
    if (code)
        logWarn(
            QStringLiteral("Could not remove the replaced item \u201C%1\u201D: %2").arg(displayPath(aside), QString::fromStdString(code.message())));
}

// Copies `from` to a temporary sibling of `to`, so that `to` never holds a partial copy.
fs::path copyBeside(const fs::path& from, const fs::path& to)
{
    const fs::path temporary = siblingTemporary(to, "copy");
    std::error_code code;
    // Links inside a copied folder are recreated as links, so their targets are not pulled into
    // the copy.
    fs::copy(from, temporary, fs::copy_options::recursive | fs::copy_options::copy_symlinks, code);
    if (code) {
        std::error_code ignored;
        fs::remove_all(temporary, ignored);
        fail(QStringLiteral("copy"), from, code);
    }
    return temporary;
}

QString dataHome()
{
    const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative value is ignored like an empty one, since the folder would otherwise depend on
    // the working directory.
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

QString appendComponent(const QString& base, const std::optional<QString>& component)
{
    if (!component || component->isEmpty())
        return base;
    return base + QLatin1Char('/') + *component;
}

} // namespace

namespace FileURL {

AppSupportError::AppSupportError(Kind kind, const QString& payload)
    : Error(kind == Kind::unableToCreateAppSupportDir ? QStringLiteral("Unable to create Application Support directory: ") + payload
                                                      : QStringLiteral("Directory not found: ") + payload)
    , m_kind(kind)
    , m_payload(payload)
{
}

QUrl fromPath(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

bool isWebScheme(const QUrl& url)
{
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp");
}

bool fileExists(const QUrl& url)
{
    const QString path = localPath(url);
    return !path.isEmpty() && QFileInfo::exists(path);
}

void replaceFile(const QUrl& destination, const QUrl& source)
{
    if (destination == source)
        return;
    const fs::path to = fsPath(destination);
    const fs::path from = fsPath(source);
    if (!fileExists(destination)) {
        moveIntoPlace(copyBeside(from, to), to);
        return;
    }
    std::error_code code;
    fs::rename(from, to, code);
    if (!code)
        return;
    // moveIntoPlace tries the rename again, then either moves a blocking item aside or throws.
    if (code != std::errc::cross_device_link) {
        moveIntoPlace(from, to);
        return;
    }
    // Another file system: copy beside the destination, swap it in, then drop the source.
    moveIntoPlace(copyBeside(from, to), to);
    // The source goes last: if removing it fails, the destination already holds the new item, and
    // the caller still gets a FileError.
    fs::remove_all(from, code);
    if (code)
        fail(QStringLiteral("remove"), from, code);
}

void removeAllFiles(const QUrl& folder)
{
    const fs::path path = fsPath(folder);
    std::error_code code;
    // The listing is finished before the first removal, so deleting does not disturb the iterator.
    std::vector<fs::path> items;
    fs::directory_iterator it(path, code);
    if (code)
        fail(QStringLiteral("list the folder"), path, code);
    // A failed increment sets the iterator to the end, so the check after the loop is what tells
    // an error from a complete listing.
    for (const fs::directory_iterator end; it != end; it.increment(code)) {
        items.push_back(it->path());
    }
    if (code)
        fail(QStringLiteral("list the folder"), path, code);
    for (const fs::path& item : items) {
        fs::remove_all(item, code);
        if (code)
            fail(QStringLiteral("remove"), item, code);
    }
}

void removeFile(const QUrl& url)
{
    if (!fileExists(url))
        return;
    const fs::path path = fsPath(url);
    std::error_code code;
    // For a symbolic link this removes the link and leaves its target alone.
    fs::remove_all(path, code);
    if (code)
        fail(QStringLiteral("remove"), path, code);
}

QUrl uniqueTempURL(const std::optional<QString>& folder)
{
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return fromPath(appendComponent(QDir::tempPath(), folder) + QLatin1Char('/') + name);
}

QUrl tempURL(const std::optional<QString>& folder)
{
    return fromPath(appendComponent(QDir::tempPath(), folder));
}

QString filenameWithoutExtension(const QUrl& url)
{
    QString path = localPath(url);
    // Lets a folder URL give the folder's name: "/a/b.d/" yields "b". The size test keeps a lone
    // "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString name = path.section(QLatin1Char('/'), -1);
    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // ".profile" (dot at 0) and "name." (dot at the end) come back whole, while "a.tar.gz" loses
    // just its last part and gives "a.tar".
    if (dot <= 0 || dot == name.size() - 1)
        return name;
    return name.left(dot);
}

bool isMediaFile(const QUrl& url)
{
    const QString path = localPath(url);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(path);
    if (!type.isValid())
        return false;
    // The ancestors count too, so a type with another prefix still passes when it derives from an
    // image or video type.
    QStringList names = type.allAncestors();
    names.prepend(type.name());
    for (const QString& name : names) {
        if (name.startsWith(QLatin1String("image/")) || name.startsWith(QLatin1String("video/")))
            return true;
    }
    return false;
}

void makeDirectory(const QUrl& url)
{
    // Returns for an item of any kind, so a plain file at the path raises no error. Callers that
    // need a folder check for it, as userCacheDirectory does.
    if (fileExists(url))
        return;
    const fs::path path = fsPath(url);
    std::error_code code;
    fs::create_directories(path, code);
    if (code)
        fail(QStringLiteral("create the folder"), path, code);
}

QUrl userCacheDirectory()
{
    const QString path = dataHome();
    const QUrl root = fromPath(path);
    makeDirectory(root);
    if (!QFileInfo(path).isDir())
        fail(QStringLiteral("use the folder"), fsPath(path), std::make_error_code(std::errc::not_a_directory));
    return root;
}

QUrl makeUserCacheDirectory(const std::optional<QString>&)
{
    // Checked before the data folder is touched, and outside the try blocks, so a missing name
    // reaches the caller as missingDir.
    const auto name = Bundle::main().name();
    if (!name)
        throw AppSupportError::missingDir(missingBundleName);
    QUrl root;
    try {
        root = userCacheDirectory();
    } catch (const Error& error) {
        throw AppSupportError::unableToCreateAppSupportDir(error.localizedDescription());
    }
    const QUrl folder = fromPath(appendComponent(localPath(root), *name));
    if (fileExists(folder))
        return folder;
    try {
        makeDirectory(folder);
    } catch (const Error& error) {
        throw AppSupportError::unableToCreateAppSupportDir(error.localizedDescription());
    }
    return folder;
}

QUrl userAppSupportDirectory(const std::optional<QString>& path)
{
    // Creates the data folder when it is missing; the parts below it are just joined to the path.
    const QUrl root = userCacheDirectory();
    const auto name = Bundle::main().name();
    if (!name)
        throw AppSupportError::missingDir(missingBundleName);
    return fromPath(appendComponent(appendComponent(localPath(root), *name), path));
}

QUrl makeUserAppSupportDirectory(const std::optional<QString>& path)
{
    try {
        const QUrl location = userAppSupportDirectory(path);
        makeDirectory(location);
        return location;
    } catch (const Error& error) {
        // AppSupportError is an Error too, so a missingDir thrown inside the try also arrives here
        // and becomes the reason text.
        throw AppSupportError::unableToCreateAppSupportDir(error.localizedDescription());
    }
}

} // namespace FileURL

} // namespace tovrani
