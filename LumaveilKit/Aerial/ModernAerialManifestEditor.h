/*
 * Declares stateless helpers that take catalogs as bytes and hand back summaries, decisions or new
 * bytes. A caller passes the catalogs and source URLs it has to decideCatalogBase, then gives the
 * bytes of the chosen base to updatedManifest. Neither step reads or writes files.
 */
#pragma once

#include "LumaveilKit/Aerial/AerialManifest.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <set>
#include <vector>

namespace lumaveil {

// Pure operations on raw modern catalogs: they summarise, compare generations, choose the base catalog
// and rebase the product's entries onto it while every other entry and key stays as it was.
class ModernAerialManifestEditor {
public:
    enum class CatalogBase { local, bundled, downloaded };
    static QString baseName(CatalogBase base);

    struct CatalogSummary {
        qsizetype assetCount = 0;
        qsizetype categoryCount = 0;
        // Counts entries, whereas the set below holds distinct ids.
        qsizetype lumaveilAssetCount = 0;
        std::set<QString> lumaveilAssetIDs;
        bool hasLumaveilCategory = false;
        std::set<QString> systemAssetIDs;
        std::set<QString> systemCategoryIDs;
        bool operator==(const CatalogSummary&) const = default;
    };

    // Names the base without carrying its bytes. `expectedSource` is the trimmed URL that the base
    // belongs to, and `shouldWriteSource` says that the installed source is missing or different.
    struct CatalogDecision {
        CatalogBase base = CatalogBase::local;
        QString expectedSource;
        bool shouldWriteSource = false;
        bool operator==(const CatalogDecision&) const = default;
    };

    static std::set<QString> resourcePaths(const QByteArray& bytes);
    static CatalogSummary summary(const QByteArray& manifest, const QString& customCategoryID);
    static std::optional<std::array<std::int64_t, 3>> resourceGeneration(const QString& path);
    // Empty when either path lacks exactly three usable numbers.
    static std::optional<int> compareResourceGenerations(const QString& first, const std::optional<QString>& second);
    // Not symmetric: extra system entries in `installed` are ignored, while those missing from it
    // count as a difference.
    static bool systemEntriesDiffer(const QByteArray& installed, const QByteArray& reference, const QString& customCategoryID);
    static CatalogDecision decideCatalogBase(const std::optional<QByteArray>& localData, const QByteArray& bundledData,
        const std::optional<QString>& installedSource, const std::optional<QString>& expectedSource, const std::optional<QString>& bundledSource,
        const QString& customCategoryID, const std::optional<QByteArray>& downloadedData, const std::optional<QString>& downloadedSource);
    static QByteArray updatedManifest(const QByteArray& base, const std::vector<AerialAsset>& customAssets,
        const std::optional<AerialCategory>& customCategory, const QString& customCategoryID);
};

} // namespace lumaveil
