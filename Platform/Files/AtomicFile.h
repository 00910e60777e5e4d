#pragma once

#include "TovraniFoundation/Error.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <span>
#include <string_view>

namespace platform {

// A file could not be replaced. The file that was there before is untouched. Carries the POSIX error
// number of the step that failed.
class FileWriteError : public tovrani::Error {
public:
    FileWriteError(const QString& path, int posixCode);
    const QString& path() const { return m_path; }
    int posixCode() const { return m_posixCode; }
    QString typeName() const override { return QStringLiteral("FileWriteError"); }

private:
    QString m_path;
    int m_posixCode;
};

// Replaces the file at `path` so that a crash, a kill or a full disk leaves either the old content or the
// new one, never a mix or an empty file: the bytes go to a hidden temporary file in the same folder
// (".<name>.lumaveil-<UUID>.tmp", held locked while it is written), every write is checked, the file is
// flushed to disk, renamed over `path`, and the folder is flushed. On any failure the temporary file is
// removed, the reason is logged and FileWriteError is thrown.
//
// The new file gets `permissions` when given, else those of the file it replaces, else 0666 less the
// umask. Temporaries that killed writers left beside `path` (unlocked and untouched for a minute) are
// removed first.
//
// What a symbolic link at `path` means: the program's own files (caches, stores) replace the link itself
// and never write where it points; only a file that is the user's own, which they may keep elsewhere
// and link to, follows the link and replaces its target.
enum class SymbolicLinks { replaceLink, followLink };
void writeFileAtomically(const QString& path, const QByteArray& data, std::optional<unsigned> permissions = std::nullopt,
    SymbolicLinks links = SymbolicLinks::replaceLink);
// The same, writing `pieces` one after the other.
void writeFileAtomically(const QString& path, std::span<const std::string_view> pieces, std::optional<unsigned> permissions = std::nullopt,
    SymbolicLinks links = SymbolicLinks::replaceLink);

// The hidden temporary name beside `destination` that writeFileAtomically uses.
QString atomicTemporaryPath(const QString& destination);

} // namespace platform
