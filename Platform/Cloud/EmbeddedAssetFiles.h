#pragma once

// The asset files of the embedded cloud store: copies of callers' files kept under "Assets/" by stored
// name, and copies handed out under "Downloads/" when records are read.

#include "Platform/Cloud/CloudRecord.h"

#include <QString>

#include <map>
#include <optional>
#include <set>
#include <vector>

namespace platform::embedded {

class AssetFiles {
public:
    // Makes both folders below `root`.
    explicit AssetFiles(const QString& root);

    // Copies the caller's asset files of `value` into the store; the result holds the stored names, which
    // are added to `newFiles`. Throws CloudError (assetFileNotFound, assetFileModified, internalError).
    FieldValue store(const FieldValue& value, std::vector<QString>& newFiles);
    // `value` as a caller sees it: each stored asset as a fresh copy of its own; nothing for an asset
    // whose file is missing.
    std::optional<FieldValue> handOut(const FieldValue& value);
    // The stored names the fields refer to.
    static std::set<QString> namesIn(const std::map<QString, FieldValue>& fields);
    void remove(const std::set<QString>& names);
    void remove(const std::vector<QString>& names) { remove(std::set<QString>(names.begin(), names.end())); }

private:
    QString m_assetsPath;
    QString m_downloadsPath;
};

} // namespace platform::embedded
