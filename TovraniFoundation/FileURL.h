#pragma once

#include "TovraniFoundation/Error.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace tovrani {

// A file operation failed; the text names the operation, the path and the system's reason.
class FileError : public Error {
public:
    using Error::Error;
    QString typeName() const override { return QStringLiteral("FileError"); }
};

// Utilities on file URLs. Functions that act on a URL take it as their first argument.
namespace FileURL {

// An application-support folder could not be found or made.
class AppSupportError : public Error {
public:
    enum class Kind { unableToCreateAppSupportDir, missingDir };

    static AppSupportError unableToCreateAppSupportDir(const QString& reason) { return {Kind::unableToCreateAppSupportDir, reason}; }
    static AppSupportError missingDir(const QString& reason) { return {Kind::missingDir, reason}; }

    Kind kind() const { return m_kind; }
    const QString& payload() const { return m_payload; }
    QString typeName() const override { return QStringLiteral("AppSupportError"); }

private:
    AppSupportError(Kind kind, const QString& payload);
    Kind m_kind;
    QString m_payload;
};

// The URL for a local path.
QUrl fromPath(const QString& path);

// The scheme is exactly "http", "https" or "ftp". (QUrl stores schemes in lower case.)
bool isWebScheme(const QUrl& url);
// An item exists at the path (a symbolic link counts when its target exists).
bool fileExists(const QUrl& url);
// Puts `source` at `destination`: an existing destination is replaced by moving the source into its
// place; otherwise the source is copied and stays. Equal URLs do nothing.
void replaceFile(const QUrl& destination, const QUrl& source);
// Removes every item directly inside the folder, in listing order; stops at the first failure.
void removeAllFiles(const QUrl& folder);
// Removes the item (a folder with its contents) when one exists.
void removeFile(const QUrl& url);
// The temporary folder, the optional folder name, then a new upper-case UUID; nothing is created.
QUrl uniqueTempURL(const std::optional<QString>& folder = {});
// The temporary folder with the optional folder name appended; nothing is created.
QUrl tempURL(const std::optional<QString>& folder = {});
// The last path component without its extension.
QString filenameWithoutExtension(const QUrl& url);
// The item's content type is an image or a video; false when it cannot be read.
bool isMediaFile(const QUrl& url);
// Creates the folder with its intermediate folders when nothing exists at the path.
void makeDirectory(const QUrl& url);

// The user's data folder ($XDG_DATA_HOME, else ~/.local/share), created when missing.
QUrl userCacheDirectory();
// The program's folder inside it, named after the bundle name, created when missing.
QUrl makeUserCacheDirectory(const std::optional<QString>& unused = {});
// A location inside the program's folder; nothing is created.
QUrl userAppSupportDirectory(const std::optional<QString>& path = {});
// The same location, created when missing; every failure is an unableToCreateAppSupportDir.
QUrl makeUserAppSupportDirectory(const std::optional<QString>& path = {});

// Names other components use for the same operations.
inline QUrl applicationSupportDirectory(const std::optional<QString>& path = {})
{
    return makeUserAppSupportDirectory(path);
}
inline void createDirectoryIfNeeded(const QUrl& url)
{
    makeDirectory(url);
}
inline void replaceOrCopy(const QUrl& destination, const QUrl& source)
{
    replaceFile(destination, source);
}
inline QUrl temporaryURL(const std::optional<QString>& folder = {})
{
    return uniqueTempURL(folder);
}
inline void removeIfExists(const QUrl& url)
{
    removeFile(url);
}

} // namespace FileURL

} // namespace tovrani
