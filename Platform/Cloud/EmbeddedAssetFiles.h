#pragma once

// The asset files of the embedded cloud store: copies of callers' files kept under "Assets/" by stored
// name, and copies handed out when records are read. Each process hands its copies out of its own
// folder under "Downloads/", locked for as long as the process lives; a folder whose lock can be taken
// belongs to a process that has ended, and is removed when a store opens.

#include "Platform/Cloud/CloudError.h"
#include "Platform/Cloud/CloudRecord.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace platform::embedded {

class AssetFiles {
public:
    // Makes both folders below `root` and removes the copies that ended processes left in "Downloads/".
    explicit AssetFiles(const QString& root);
    ~AssetFiles();
    AssetFiles(const AssetFiles&) = delete;
    AssetFiles& operator=(const AssetFiles&) = delete;

    // Copies the caller's asset files of `value` into the store; the result holds the stored names, which
    // are added to `newFiles`. Throws CloudError (assetFileNotFound, assetFileModified, internalError).
    FieldValue store(const FieldValue& value, std::vector<QString>& newFiles);
    // `value` as a caller sees it: each stored asset as a fresh copy of its own; nothing for an asset
    // whose file is missing or not a regular file, or whose stored name is not one. Throws CloudError
    // (internalError) when a copy cannot be written, with the shortfall when the disk is full, and
    // (assetNotAvailable, saying so and how long a name may be) for a name too long to hand out; no
    // copy of `value` is left then.
    std::optional<FieldValue> handOut(const FieldValue& value);
    // Removes the copies in a value handOut() returned.
    static void discard(const FieldValue& handed);
    // A write batch notes each name it copies in "Batches/<UUID>", a file it keeps locked until
    // endBatch(): a batch that ended with its process left that note unlocked.
    void beginBatch();
    void endBatch();
    // Removes the copies of the batches whose process ended before they were done, save those
    // `isReferenced` says a record refers to (the batch was committed), and their notes.
    void recoverInterruptedBatches(const std::function<bool(const QString& name)>& isReferenced);

    // The stored names the fields refer to.
    static std::set<QString> namesIn(const std::map<QString, FieldValue>& fields);
    void remove(const std::set<QString>& names);
    void remove(const std::vector<QString>& names) { remove(std::set<QString>(names.begin(), names.end())); }

    // A name store() could have made: one path component, so that it stays inside "Assets/", short
    // enough that the copy handed out (a UUID and "-" before it) still fits in a file name.
    static bool isStoredName(const QString& name);
    // The error for a name longer than maximumStoredNameBytes.
    static CloudError nameTooLongError(const QString& name);
    // This process's folder for handed-out copies.
    const QString& downloadsFolder() const { return m_sessionPath; }

private:
    static bool isStoredNameOfAnyLength(const QString& name);
    static bool isTooLong(const QString& name);

    QString m_assetsPath;
    QString m_downloadsPath;
    QString m_sessionPath;
    QString m_batchesPath;
    QString m_batchPath;
    int m_batchFd = -1;
};

} // namespace platform::embedded
