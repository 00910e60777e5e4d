#pragma once
// Zip archives of a folder (in place of the system's archiving tool): the folder itself is the single
// top-level entry, holding its folders and regular files; nothing else (no links, devices or extended
// attributes) goes in. The archive is written beside the target and renamed over it when complete.
#include "TovraniFoundation/Error.h"

#include <QString>

namespace platform {

class ZipArchiveError : public tovrani::Error {
public:
    ZipArchiveError(QString description, int code) : tovrani::Error(std::move(description)), m_code(code) {}
    // The errno (or archive errno) behind the failure; 0 when none is known.
    int code() const { return m_code; }
    QString typeName() const override { return QStringLiteral("ZipArchiveError"); }

private:
    int m_code;
};

namespace ZipArchive {
// Throws ZipArchiveError; a partial archive never remains. `compressionLevel` is the deflate level
// (0 to 9), or -1 for the packer's default.
void zipFolder(const QString& folder, const QString& zipPath, int compressionLevel = -1);
} // namespace ZipArchive

} // namespace platform
