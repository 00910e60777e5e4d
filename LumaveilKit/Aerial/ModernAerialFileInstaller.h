#pragma once

#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace lumaveil {

class AerialManager;

// Media go into a store as a hidden, checked copy beside the destination, then one rename.
struct ModernAerialFileInstaller {
    struct PreparedReplacement {
        QString temporaryPath;
        QString destinationPath;
        bool operator==(const PreparedReplacement&) const = default;
    };

    // Nothing when the destination already holds the same bytes. Throws AerialFileError or
    // AerialError.invalidManifest ("Prepared media file is empty: ..."); never leaves the copy behind.
    static std::optional<PreparedReplacement> prepareReplacement(
        const QString& sourcePath, const QString& destinationPath, bool advancingModificationDate, tovrani::Clock& clock = tovrani::Clock::system());
    static void install(const PreparedReplacement& replacement);
    static void discardPreparedReplacements(const std::vector<PreparedReplacement>& replacements);
    // Byte comparison (sizes first).
    static bool contentsEqual(const QString& first, const QString& second);
};

// Stages media and a manifest together under an asset refresh marker, then refreshes the services (an empty
// marker path: neither).
struct AerialStagingTransaction {
    struct MediaFile {
        QString sourcePath;
        QString destinationPath;
    };
    static constexpr const char* markerContent = "pending";

    static tovrani::Task<> apply(std::vector<MediaFile> mediaFiles, QByteArray manifestData, QString manifestPath,
        std::vector<QString> obsoleteMediaPaths, QString markerPath, AerialManager& manager);
};

} // namespace lumaveil
