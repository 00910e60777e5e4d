// Staging checks, the compatibility manifest, the legacy route and both modern routes.
#include "LumaveilKit/Aerial/AerialManager.h"

#include "LumaveilKit/Aerial/AerialError.h"
#include "LumaveilKit/Aerial/AerialFiles.h"
#include "LumaveilKit/Aerial/AerialLog.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace lumaveil {

namespace log = aerialLog;

namespace {

// Items come out in the set's own iteration order; nothing is sorted here. An empty set gives an
// empty string, which is why a caller that wants a visible word for it has to supply one, as the
// "none" in the prepared-manifest log does.
QString sortedJoined(const AerialIdentifierSet& identifiers)
{
    return QStringList(identifiers.begin(), identifiers.end()).join(QStringLiteral(", "));
}

// Used for the mismatch log, where the brackets keep an empty set visible as [] instead of leaving
// a gap in the message.
QString bracketed(const AerialIdentifierSet& identifiers)
{
    return QLatin1Char('[') + sortedJoined(identifiers) + QLatin1Char(']');
}

// Duplicate identifiers collapse into one, so the result can be smaller than the definition list.
// Callers that need one entry per definition must compare the counts as well as the sets.
AerialIdentifierSet desiredIDs(const AerialManager::Definitions& definitions)
{
    AerialIdentifierSet ids;
    for (const auto& definition : definitions)
        ids.insert(definition.lumaveilId);
    return ids;
}

} // namespace

// The pair is the video path first and the thumbnail path second, and callers unpack it in that
// order. The layout follows the manager's own mode; code that is told the store explicitly calls
// m_paths.stagedMedia with its own flag instead.
std::pair<QString, QString> AerialManager::stagedMediaURLs(const QString& lumaveilId) const
{
    return m_paths.stagedMedia(lumaveilId, m_mode == AerialSystemMode::modern);
}

// Collects the identifiers of system and Lumaveil assets alike from the catalog of the current
// mode. A missing, unreadable or undecodable manifest is logged and gives an empty set rather than
// an exception, so a caller cannot tell that case from a catalog without assets except through the
// log.
AerialIdentifierSet AerialManager::currentManifestAerialIDs() const
{
    const QString path = m_mode == AerialSystemMode::modern ? m_paths.modernManifestPath : m_paths.legacyManifestPath;
    if (!AerialFiles::isFile(path)) {
        log::warning(QStringLiteral("Cannot load valid aerial IDs; manifest missing at ") + path);
        return {};
    }
    try {
        const QByteArray data = AerialFiles::read(path);
        AerialIdentifierSet ids;
        // The hardened route reads through the editor's summary, which reports system and Lumaveil
        // identifiers separately, so both have to be merged here to match what the full decode in
        // the other branch yields.
        if (m_mode == AerialSystemMode::modern && shouldUseHardenedModernStaging()) {
            const auto summary = ModernAerialManifestEditor::summary(data, QLatin1String(AerialConstants::customCategoryID));
            ids.insert(summary.systemAssetIDs.begin(), summary.systemAssetIDs.end());
            ids.insert(summary.lumaveilAssetIDs.begin(), summary.lumaveilAssetIDs.end());
        } else {
            for (const auto& asset : AerialManifest::decode(data).assets)
                ids.insert(asset.id);
        }
        log::info(QStringLiteral("Loaded %1 valid aerial IDs from %2 manifest").arg(ids.size()).arg(aerialModeName(m_mode)));
        return ids;
    } catch (const std::exception& error) {
        log::warning(QStringLiteral("Cannot load valid aerial IDs from ") + path + QStringLiteral(": ") + log::describe(error));
        return {};
    }
}

// Decides whether a staged file still stands for its source, going from cheap to costly:
// existence, size, date, and only then the bytes. Returning false makes areAerialAssetsStaged
// report the whole set as not staged, which leads to a new staging run.
bool AerialManager::stagedCopyIsCurrent(const QString& sourcePath, const QString& stagedPath) const
{
    struct stat source {};
    struct stat staged {};
    if (sourcePath.isEmpty() || ::stat(QFile::encodeName(sourcePath).constData(), &source) != 0)
        return true; // Nothing to compare against; a missing source cannot be restaged anyway.
    if (::stat(QFile::encodeName(stagedPath).constData(), &staged) != 0)
        return false;
    // Different sizes prove different contents, so a source of 900 bytes against a staged copy of
    // 800 is settled here without opening either file.
    if (source.st_size != staged.st_size)
        return false;
    const auto seconds = [](const struct stat& info) { return double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9; };
    // Equal dates count as current. That matters for the date copied further down: once the staged
    // file carries the source's own time, this comparison succeeds and the contents are not read
    // again.
    if (seconds(source) <= seconds(staged))
        return true;
    // The source was touched after staging: only a content difference counts. An identical copy takes the
    // source's date so that the next check is a stat again.
    if (!ModernAerialFileInstaller::contentsEqual(sourcePath, stagedPath))
        return false;
    // Entry 0 is the access time, which UTIME_OMIT leaves alone; entry 1 is the modification time.
    // The result is not checked because a failure costs only another content comparison on the
    // next call.
    struct timespec times[2] = {{0, UTIME_OMIT}, source.st_mtim};
    ::utimensat(AT_FDCWD, QFile::encodeName(stagedPath).constData(), times, 0);
    return true;
}

// Tells the staging routes whether the manifest and media on disk already match the definitions,
// so that they can skip the rewrite. The manifest is examined first and the media files last. Any
// failed check, including an exception while parsing, gives false, so doubt leads to staging again
// rather than to skipping it.
bool AerialManager::areAerialAssetsStaged(const Definitions& definitions, const QString& manifestPath, bool isModern) const
{
    if (!AerialFiles::isFile(manifestPath)) {
        log::info(QStringLiteral("Aerial manifest missing for existing-state check: ") + manifestPath);
        return false;
    }
    qsizetype bytes = 0;
    qsizetype assets = 0;
    qsizetype categories = 0;
    AerialIdentifierSet customIDs;
    bool hasCategory = false;
    try {
        const QByteArray data = AerialFiles::read(manifestPath);
        bytes = data.size();
        if (isModern && shouldUseHardenedModernStaging()) {
            const auto context = makeModernManifestContext(data, std::nullopt, std::nullopt);
            // Identifiers alone are not enough on this route: the manifest can list exactly the
            // right aerials and still rest on an outdated catalog. Any base other than local
            // therefore counts as not staged, and the next update gets to rebase it.
            if (context.decision.base != ModernAerialManifestEditor::CatalogBase::local) {
                log::info(QStringLiteral("Modern aerial catalog generation is stale - manifest must be rebased"));
                return false;
            }
            const auto summary = ModernAerialManifestEditor::summary(data, QLatin1String(AerialConstants::customCategoryID));
            assets = summary.assetCount;
            categories = summary.categoryCount;
            customIDs = summary.lumaveilAssetIDs;
            hasCategory = summary.hasLumaveilCategory;
        } else {
            const auto manifest = AerialManifest::decode(data);
            assets = qsizetype(manifest.assets.size());
            categories = qsizetype(manifest.categories.size());
            for (const auto& asset : manifest.assets) {
                if (asset.isCustom())
                    customIDs.insert(asset.id);
            }
            for (const auto& category : manifest.categories)
                hasCategory = hasCategory || category.isCustom();
        }
    } catch (const std::exception& error) {
        log::warning(QStringLiteral("Failed to check existing aerials: ") + log::describe(error));
        return false;
    }
    log::info(QStringLiteral("Existing %1 manifest check: bytes=%2, assets=%3, categories=%4, lumaveilAssets=%5, "
                             "lumaveilCategory=%6, requested=%7")
                  .arg(isModern ? QStringLiteral("modern") : QStringLiteral("legacy"))
                  .arg(bytes)
                  .arg(assets)
                  .arg(categories)
                  .arg(customIDs.size())
                  .arg(boolText(hasCategory), describeDefinitions(definitions)));
    // customIDs is a set, so repeated identifiers count once. Two definitions that share one
    // identifier give 1 against 2 and end here, before the set comparison, which would see both
    // sides as equal.
    if (customIDs.size() != definitions.size()) {
        log::info(QStringLiteral("Aerial count mismatch: existing=%1, desired=%2").arg(customIDs.size()).arg(definitions.size()));
        return false;
    }
    const auto desired = desiredIDs(definitions);
    if (desired != customIDs) {
        log::info(QStringLiteral("Aerial IDs mismatch: existing=") + bracketed(customIDs) + QStringLiteral(", desired=") + bracketed(desired));
        return false;
    }
    // With definitions present, assets without their category are not enough. An empty request
    // needs no category, so a catalog that has no Lumaveil assets passes for it.
    if (!definitions.empty() && !hasCategory) {
        log::info(QStringLiteral("Lumaveil category is missing from the manifest"));
        return false;
    }
    // A correct manifest can still point at media that was deleted, or whose source was edited
    // since. Both files of each definition must exist and be current; the first one that fails
    // ends the check.
    for (const auto& definition : definitions) {
        const auto [video, thumbnail] = m_paths.stagedMedia(definition.lumaveilId, isModern);
        if (!AerialFiles::isFile(video)) {
            log::info(QStringLiteral("Video file missing: ") + video);
            return false;
        }
        if (!AerialFiles::isFile(thumbnail)) {
            log::info(QStringLiteral("Thumbnail file missing: ") + thumbnail);
            return false;
        }
        if (!stagedCopyIsCurrent(definition.videoURL.toLocalFile(), video)) {
            log::info(QStringLiteral("Video file changed since staging: ") + video);
            return false;
        }
        if (!stagedCopyIsCurrent(definition.thumbnailURL.toLocalFile(), thumbnail)) {
            log::info(QStringLiteral("Thumbnail file changed since staging: ") + thumbnail);
            return false;
        }
    }
    return true;
}

// Builds the complete new manifest in memory and writes nothing. It keeps the system assets,
// replaces the custom ones with one entry per definition, adjusts the Lumaveil category, and then
// decodes its own output as a check. It can run twice in one staging: once before the media is
// copied and again under the lock if the catalog changed meanwhile. It throws when the input
// cannot be decoded or the result breaks a rule.
AerialManager::CompatibilityManifest AerialManager::prepareCompatibilityManifest(const Definitions& definitions, const QString& manifestPath) const
{
    const QString modeWord = aerialModeName(m_mode);
    // These two flags answer different questions and can differ. The mode picks the store's file
    // layout, while the system check decides the URL form, the category order and whether newer
    // asset keys are kept.
    const bool modernStore = m_mode == AerialSystemMode::modern;
    const bool modernSystem = isModernSystem();
    log::info(QStringLiteral("Loading ") + modeWord + QStringLiteral(" aerial manifest at ") + manifestPath);
    // Nothing on Linux makes the store's catalog: where there is none, Lumaveil starts one of its own.
    const bool startsCatalog = !AerialFiles::exists(manifestPath);
    if (startsCatalog)
        log::info(QStringLiteral("No %1 aerial manifest at %2; starting one that holds only Lumaveil's aerials").arg(modeWord, manifestPath));
    // The starter catalog is encoded and then decoded like a file read from disk, so the rest of
    // the method handles both in the same way. Only the system-category rule and the returned base
    // data treat it differently.
    const QByteArray data = startsCatalog ? AerialManifest{QStringLiteral("1"), 0, {}, {}, 1}.encode() : AerialFiles::read(manifestPath);
    AerialManifest manifest;
    try {
        manifest = AerialManifest::decode(data);
    } catch (const std::exception& error) {
        log::error(QStringLiteral("Failed to decode %1 aerial manifest before update: path=%2, bytes=%3, error=%4")
                       .arg(modeWord, manifestPath)
                       .arg(data.size())
                       .arg(log::describe(error)));
        throw;
    }
    // The rewrite works on the parsed text so that keys the model does not know survive in system entries.
    OrderedJSON root = parseJSON(data);
    const std::string customID = AerialConstants::customCategoryID;

    // Kept for two later uses: the commit works out from it which media has become obsolete, and
    // its count shows whether the catalog held any system asset.
    std::vector<AerialAsset> previousCustom;
    for (const auto& asset : manifest.assets) {
        if (asset.isCustom())
            previousCustom.push_back(asset);
    }
    bool hadCategory = false;
    qsizetype missingRepresentative = 0;
    for (const auto& category : manifest.categories) {
        hadCategory = hadCategory || category.isCustom();
        if (category.representativeAssetID.isEmpty())
            ++missingRepresentative;
    }
    log::info(QStringLiteral("Decoded %1 manifest: bytes=%2, assets=%3, categories=%4, lumaveilAssets=%5, lumaveilCategory=%6, "
                             "categoriesMissingRepresentativeAssetID=%7")
                  .arg(modeWord)
                  .arg(data.size())
                  .arg(manifest.assets.size())
                  .arg(manifest.categories.size())
                  .arg(previousCustom.size())
                  .arg(boolText(hadCategory))
                  .arg(missingRepresentative));

    OrderedJSON assets = OrderedJSON::array();
    // The model decides which entries are custom, but the copied entry comes from the parsed text.
    // The shared index k works only while decode returns one asset per JSON element in the same
    // order; if it skipped or reordered entries, the wrong ones would be copied.
    for (size_t k = 0; k < manifest.assets.size(); ++k) {
        if (!manifest.assets[k].isCustom())
            assets.push_back(root["assets"][k]);
    }
    // New custom assets follow the system ones in definition order, and k is handed on as their
    // position: the third definition gets 2. Previous custom entries are not reused, so a renamed
    // or reordered definition is written afresh.
    for (size_t k = 0; k < definitions.size(); ++k) {
        const auto& definition = definitions[k];
        const auto [video, thumbnail] = m_paths.stagedMedia(definition.lumaveilId, modernStore);
        AerialAsset asset = modernCustomAsset(definition, std::int64_t(k));
        asset.url4KSDR240FPS = aerialFileURLString(video, modernSystem);
        asset.previewImage = aerialFileURLString(thumbnail, modernSystem);
        assets.push_back(asset.toJSON());
    }

    OrderedJSON categories = OrderedJSON::array();
    // Works on raw JSON, so the type of each value is tested before it is read. An entry without a
    // string id counts as not custom and is kept.
    const auto isCustomCategory = [&](const OrderedJSON& category) {
        return category.is_object() && category.contains("id") && category["id"].is_string() && category["id"].get<std::string>() == customID;
    };
    // Without definitions the Lumaveil category is dropped and the others are copied over.
    // Otherwise the whole list is copied and the category is updated in place, which preserves its
    // position and any keys not set here.
    if (definitions.empty()) {
        for (const auto& category : root["categories"]) {
            if (!isCustomCategory(category))
                categories.push_back(category);
        }
        log::info(QStringLiteral("Removed Lumaveil category for empty aerial update: hadLumaveilCategory=") + boolText(hadCategory));
    } else {
        // The first definition stands for the whole category: its thumbnail becomes the preview
        // and its identifier the representative asset. Changing the order of the definitions
        // therefore changes both.
        const auto& first = definitions.front();
        const QString thumbnailURL = aerialFileURLString(m_paths.stagedMedia(first.lumaveilId, modernStore).second, modernSystem);
        const std::int64_t order = modernStore && modernSystem ? 1 : 0;
        categories = root["categories"];
        auto existing = std::find_if(categories.begin(), categories.end(), isCustomCategory);
        if (existing == categories.end()) {
            const auto category = AerialCategory::lumaveil(order, thumbnailURL, first.lumaveilId);
            categories.push_back(category.toJSON());
            log::info(QStringLiteral("Added Lumaveil category with representativeAssetID=") + first.lumaveilId);
        } else {
            auto& category = *existing;
            category["preferredOrder"] = order;
            category["previewImage"] = toStd(thumbnailURL);
            category["representativeAssetID"] = toStd(first.lumaveilId);
            bool subcategoryUpdated = false;
            if (category.contains("subcategories") && category["subcategories"].is_array()) {
                for (auto& sub : category["subcategories"]) {
                    // The Lumaveil subcategory repeats the preview and the representative, so it
                    // has to change together with its parent. Otherwise it could go on naming an
                    // aerial that this update removes.
                    if (sub.is_object() && sub.value("id", std::string()) == AerialConstants::customSubcategoryID) {
                        sub["previewImage"] = toStd(thumbnailURL);
                        sub["representativeAssetID"] = toStd(first.lumaveilId);
                        subcategoryUpdated = true;
                        break;
                    }
                }
            }
            log::info(QStringLiteral("Updated Lumaveil category representativeAssetID=") + first.lumaveilId + QStringLiteral(", subcategoryUpdated=")
                      + boolText(subcategoryUpdated));
        }
    }
    const bool hasSystemCategory =
        std::any_of(categories.begin(), categories.end(), [&](const OrderedJSON& category) { return !isCustomCategory(category); });
    // A catalog without a single system entry (the one Lumaveil started) has no system category to lose.
    const bool hasSystemEntries =
        previousCustom.size() != manifest.assets.size()
        || std::any_of(manifest.categories.begin(), manifest.categories.end(), [](const AerialCategory& category) { return !category.isCustom(); });
    // Guards against writing a catalog that has lost its system part. With five system assets but
    // only the Lumaveil category left, this throws; with five assets that are all custom and no
    // system category beforehand, hasSystemEntries is false and the update goes on.
    if (!hasSystemCategory && hasSystemEntries)
        throw AerialError::invalidManifest(QStringLiteral("Manifest would have no system categories after update"));

    const auto desired = desiredIDs(definitions);
    log::info(QStringLiteral("Prepared %1 manifest update: finalAssets=%2, finalCategories=%3, finalLumaveilAssets=%4, desiredIDs=%5")
                  .arg(modeWord)
                  .arg(assets.size())
                  .arg(categories.size())
                  .arg(definitions.size())
                  .arg(desired.empty() ? QStringLiteral("none") : sortedJoined(desired)));
    // Applies to the copied system entries as well as the custom ones, so on such a system these
    // two keys do not survive the rewrite even if the catalog had them.
    if (!modernSystem) {
        for (auto& asset : assets) {
            if (asset.is_object()) {
                asset.erase("variant");
                asset.erase("videoGravity");
            }
        }
    }
    root["assets"] = std::move(assets);
    root["categories"] = std::move(categories);
    const QByteArray output = serializeJSON(root);

    AerialIdentifierSet written;
    qsizetype writtenCount = 0;
    // Reads back the serialized bytes rather than the objects they came from, so an entry that
    // would not decode as intended is caught before anything is published.
    for (const auto& asset : AerialManifest::decode(output).assets) {
        if (asset.isCustom()) {
            written.insert(asset.id);
            ++writtenCount;
        }
    }
    // The set comparison finds missing or foreign identifiers and the counts find duplicates. For
    // two definitions with the same identifier A, both sets are {A} and match, but 1 differs from
    // 2 and the update is refused.
    if (written != desired || qsizetype(written.size()) != qsizetype(definitions.size()) || writtenCount != qsizetype(definitions.size()))
        throw AerialError::invalidManifest(QStringLiteral("Prepared manifest did not contain exactly the desired Lumaveil IDs"));
    // The last value records which bytes the update was built on, with nullopt meaning that there
    // was no catalog. The commit compares it with the file on disk to notice a change made in
    // between.
    return {output, previousCustom, startsCatalog ? std::nullopt : std::optional<QByteArray>(data)};
}

// Returns true once the manifest and media are in place and false when Lock Screen Support was
// turned off in the meantime; other failures arrive as exceptions. The parameters are taken by
// value because they must live in the coroutine's frame across the suspension, after the caller's
// own arguments may be gone.
tovrani::Task<bool> AerialManager::stageCompatibilityAssets(Definitions definitions, QString manifestPath, QString markerPath)
{
    const bool startsCatalog = !AerialFiles::exists(manifestPath);
    // Made first so that a catalog that cannot be updated fails the staging before any media is copied.
    auto prepared = std::make_shared<CompatibilityManifest>(prepareCompatibilityManifest(definitions, manifestPath));
    std::vector<AerialStagingTransaction::MediaFile> media;
    for (const auto& definition : definitions) {
        const auto [video, thumbnail] = stagedMediaURLs(definition.lumaveilId);
        media.push_back({definition.videoURL.toLocalFile(), video});
        media.push_back({definition.thumbnailURL.toLocalFile(), thumbnail});
    }
    // A store Lumaveil starts gets its folders too.
    if (startsCatalog) {
        QStringList folders{QFileInfo(manifestPath).path()};
        for (const auto& file : media)
            folders << QFileInfo(file.destinationPath).path();
        // Several files usually share a folder, so the same path can come up repeatedly and
        // makeDirectories has to accept one that exists already.
        for (const QString& folder : folders)
            AerialFiles::makeDirectories(folder);
    }
    // Under the store's lock: another process may have written the catalog since it was read.
    std::function<AerialStagingTransaction::Commit()> commitUnderLock = [this, definitions, manifestPath, prepared]() {
        // A catalog changed by someone else is never overwritten with a version built on older
        // bytes. The update is prepared again from the current file, which also refreshes the list
        // of previous custom assets used below.
        if (AerialFiles::readIfPossible(manifestPath) != prepared->baseData) {
            log::info(QStringLiteral("The %1 aerial manifest changed while staging; preparing it again").arg(aerialModeName(m_mode)));
            *prepared = prepareCompatibilityManifest(definitions, manifestPath);
        }
        const auto desired = desiredIDs(definitions);
        AerialStagingTransaction::Commit commit{prepared->data, {}};
        // Only media of aerials that were in the catalog and are no longer wanted is listed. With
        // A and B before and B and C now, the two files of A are obsolete; B is skipped and C was
        // never in the old list.
        for (const auto& asset : prepared->previousCustomAssets) {
            if (desired.contains(asset.id))
                continue;
            // The identifier comes from the manifest and becomes part of a file path, so one that
            // fails the check must not be turned into a deletion. The log shows at most 160
            // characters of it.
            if (!CustomAerialDefinition::isSafeIdentifier(asset.id)) {
                log::warning(QStringLiteral("Leaving the media of an unsafe custom aerial identifier in place: ") + asset.id.left(160));
                continue;
            }
            const auto [video, thumbnail] = stagedMediaURLs(asset.id);
            commit.obsoleteMediaPaths.push_back(video);
            commit.obsoleteMediaPaths.push_back(thumbnail);
        }
        return commit;
    };
    auto awaited21 =
        AerialStagingTransaction::apply(std::move(media), manifestPath, std::move(commitUnderLock), markerPath, !definitions.empty(), *this);
    // False means that the transaction wrote nothing, so the success log below must not be reached
    // and the caller learns that no staging took place.
    if (!co_await std::move(awaited21)) {
        log::info(QStringLiteral("Lock Screen Support was turned off while staging; nothing was written to the %1 aerial store")
                      .arg(aerialModeName(m_mode)));
        co_return false;
    }
    log::info(QStringLiteral("Staged %1 manifest and media with %2 custom aerials").arg(aerialModeName(m_mode)).arg(definitions.size()));
    co_return true;
}

// Accepts two arrangements: this user's own path with 0755 for a folder or 0644 for a file, or a
// path owned by root and group admin with 0777 or 0666. Anything else gives false with a log line
// that names the reason. A path that cannot be examined also gives false, so callers test for
// existence first.
bool AerialManager::isWorldWritable(const QString& path) const
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        log::error(QStringLiteral("Error reading permissions for ") + path + QStringLiteral(": ") + QString::fromUtf8(std::strerror(errno)));
        return false;
    }
    // The set-user, set-group and sticky bits are masked off, so a folder with mode 02755 is
    // judged as 0755.
    const unsigned bits = info.st_mode & 0777;
    // As the helper leaves the store: this user's, folders 0755 and files 0644.
    if (info.st_uid == ::geteuid() && bits == (S_ISDIR(info.st_mode) ? 0755u : 0644u))
        return true;
    if (S_ISDIR(info.st_mode) && bits != 0777) {
        // The base 8 argument makes the log readable as a mode: 0755 appears as 755, not as its
        // decimal value 493.
        log::info(QStringLiteral("Legacy directory permissions incorrect: %1 - expected 777, got %2").arg(path).arg(bits, 0, 8));
        return false;
    }
    if (!S_ISDIR(info.st_mode) && bits != 0666) {
        log::info(QStringLiteral("Legacy file permissions incorrect: %1 - expected 666, got %2").arg(path).arg(bits, 0, 8));
        return false;
    }
    // Either lookup returns null for an id without an entry, and the name then becomes "nil",
    // which cannot match below. The names are copied into strings at once because the returned
    // records may be overwritten by later lookups.
    const struct passwd* owner = ::getpwuid(info.st_uid);
    const struct group* group = ::getgrgid(info.st_gid);
    const QString ownerName = owner ? QString::fromUtf8(owner->pw_name) : QStringLiteral("nil");
    const QString groupName = group ? QString::fromUtf8(group->gr_name) : QStringLiteral("nil");
    if (ownerName == QStringLiteral("root") && groupName == QStringLiteral("admin"))
        return true;
    log::info(QStringLiteral("Legacy path ownership check failed: %1 - owner: %2, group: %3").arg(path, ownerName, groupName));
    return false;
}

// One list serves both the check and the repair of the modes, so a path added here is covered by
// both.
QStringList AerialManager::legacyWritePermissionPaths() const
{
    return {m_paths.idleassetsdPath, m_paths.legacyCustomerPath, m_paths.legacySnapshotsPath, m_paths.legacyManifestPath, m_paths.legacyVideosPath};
}

// Paths that do not exist are passed over, so a store that has not been created yet counts as
// writable. The first existing path that fails ends the check.
bool AerialManager::hasLegacyWritePermissions() const
{
    for (const QString& path : legacyWritePermissionPaths()) {
        if (AerialFiles::exists(path) && !isWorldWritable(path)) {
            log::info(QStringLiteral("Legacy path not world-writable: ") + path);
            return false;
        }
    }
    return true;
}

// Brings this user's own legacy paths to the modes that isWorldWritable accepts for them. It
// reports nothing to the caller: problems are logged, the next path is tried, and
// hasLegacyWritePermissions gives the verdict.
void AerialManager::setOwnLegacyModes() const
{
    for (const QString& path : legacyWritePermissionPaths()) {
        // By descriptor and without following a link in the last component: only this user's own
        // folders and files are changed; anything else is left to the permission check.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            if (errno != ENOENT)
                log::info(QStringLiteral("Cannot open legacy path to set its modes: ") + path + QStringLiteral(": ")
                          + QString::fromUtf8(std::strerror(errno)));
            continue;
        }
        struct stat info {};
        // Owner and type are read from the open descriptor, and fchmod uses the same one. The
        // object that was examined is thus the one that is changed, even if the path is replaced
        // in between.
        if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode))) {
            const mode_t wanted = S_ISDIR(info.st_mode) ? 0755 : 0644;
            if ((info.st_mode & 0777) != wanted) {
                // Only the lower nine permission bits are replaced. A folder with 02777 becomes
                // 02755, because the 07000 part is carried over.
                if (::fchmod(fd, (info.st_mode & 07000) | wanted) == 0)
                    log::info(
                        QStringLiteral("Set the modes of legacy path %1 from %2 to %3").arg(path).arg(info.st_mode & 0777, 0, 8).arg(wanted, 0, 8));
                else
                    log::warning(QStringLiteral("Could not set the modes of legacy path ") + path + QStringLiteral(": ")
                                 + QString::fromUtf8(std::strerror(errno)));
            }
        }
        ::close(fd);
    }
}

// MARK: - Modern routes

tovrani::Task<bool> AerialManager::stageCustomAerialsModernHardened(Definitions definitions)
{
    if (!AerialFiles::isFile(m_paths.aerialsExtensionManifestPath) || !AerialFiles::isFile(m_paths.aerialsExtensionExecutablePath)) {
        // Without the installed metadata the catalog cannot be checked against the system's own. A
        // modern system refuses the update altogether, while others fall back to the compatibility
        // route.
        if (isModernSystem())
            throw AerialError::invalidManifest(
                QStringLiteral("The system's installed aerial catalog metadata is unavailable; refusing an unverified catalog update"));
        log::warning(QStringLiteral("The system's installed aerial catalog metadata is unavailable; using the compatibility staging path"));
        auto awaited22 = stageCustomAerialsModernCompatibility(std::move(definitions));
        co_return co_await std::move(awaited22);
    }
    if (areAerialAssetsStaged(definitions, m_paths.modernManifestPath, true)) {
        // A marker left behind means that the catalog was published but the refresh after it did
        // not finish. The files need no work, so only the refresh is repeated. The marker is
        // cleared after it, so a refresh that throws leaves it for the next attempt.
        if (AerialFiles::exists(m_paths.serviceRefreshMarkerPath)) {
            log::warning(QStringLiteral("Modern assets are staged but a previous service refresh did not complete; retrying refresh"));
            auto awaited23 = refreshServicesForStagedAssets();
            co_await std::move(awaited23);
            clearServiceRefreshMarker();
            co_return true;
        }
        log::info(QStringLiteral("Aerial assets already staged in modern system - skipping manifest/file update"));
        co_return false;
    }
    for (const QString& folder : {m_paths.modernManifestFolderPath, m_paths.modernVideosPath, m_paths.modernThumbnailsPath}) {
        // Read before the folder is made, since afterwards the answer would be true in every case.
        const bool existed = AerialFiles::isDirectory(folder);
        AerialFiles::makeDirectories(folder);
        log::info(QStringLiteral("Ensured modern aerial directory exists: ") + folder + QStringLiteral(" existed=") + boolText(existed));
    }
    auto awaited24 = prepareModernManifestUpdate(definitions);
    const ModernManifestUpdate update = co_await std::move(awaited24);

    // Declared outside the try block so that the catch handler can still reach the prepared files
    // and discard them.
    std::vector<ModernAerialFileInstaller::PreparedReplacement> prepared;
    try {
        setDiagnosticStep(Step::mediaPreparation);
        prepared = prepareModernMediaReplacements(definitions);
        // The commit runs under the store's lock, after Lock Screen Support is read again (see
        // AerialStagingTransaction::apply).
        auto locking = lockStore(m_paths.modernManifestFolderPath);
        AerialStoreLock lock = co_await std::move(locking);
        // An empty request passes even with the setting off; otherwise turning the support off
        // would also block the removal of aerials staged earlier.
        if (!definitions.empty() && !isLockScreenSupportEnabled()) {
            log::info(QStringLiteral("Lock Screen Support was turned off while staging; nothing was written to the modern aerial store"));
            ModernAerialFileInstaller::discardPreparedReplacements(prepared);
            co_return false;
        }
        // The update was prepared before the lock was held, so the catalog may have moved on
        // since. Checking before the first install means that a stale update fails without
        // touching the published media.
        verifyModernCatalogUnchanged(update);
        setDiagnosticStep(Step::mediaPublication);
        for (const auto& replacement : prepared) {
            ModernAerialFileInstaller::install(replacement);
            log::info(QStringLiteral("Installed modern aerial file: ") + QFileInfo(replacement.destinationPath).fileName());
        }
        // Checked again because installing the media takes time and a writer that does not take
        // this lock could change the catalog meanwhile. This is the last check before the catalog
        // is replaced.
        verifyModernCatalogUnchanged(update);
        setDiagnosticStep(Step::catalogPublication);
        // Must come before the commit. If the process stopped between a commit and a later marker,
        // the next run would find everything staged and skip the refresh that is still owed.
        writeServiceRefreshMarker(update.expectedSource);
        commitModernManifestUpdate(update);
        AerialIdentifierSet obsolete;
        for (const auto& id : update.previousLumaveilIDs) {
            if (!update.desiredLumaveilIDs.contains(id))
                obsolete.insert(id);
        }
        // Runs after the commit, so the published catalog no longer names these files when they
        // disappear.
        cleanupModernAerialFiles(obsolete);
        // Given up before the refresh is awaited, so that other writers of the store do not wait
        // for the services. Nothing below touches the catalog or the media.
        lock.release();
        auto awaited25 = refreshServicesForStagedAssets();
        co_await std::move(awaited25);
        clearServiceRefreshMarker();
    } catch (...) {
        // A coroutine cannot await inside a catch handler, so this cleanup has to be synchronous.
        // It can run after some or all replacements were installed, as the call on the success
        // path does, so discarding must accept installed entries.
        ModernAerialFileInstaller::discardPreparedReplacements(prepared);
        throw;
    }
    log::info(QStringLiteral("Staged modern manifest with %1 aerials").arg(definitions.size()));
    ModernAerialFileInstaller::discardPreparedReplacements(prepared);
    co_return true;
}

// When everything is already staged, the result is whatever finishing a pending refresh reports.
// Otherwise the shared compatibility staging does the work, with the marker path telling it where
// to record the refresh.
tovrani::Task<bool> AerialManager::stageCustomAerialsModernCompatibility(Definitions definitions)
{
    const QString marker = m_paths.modernAssetRefreshMarkerPath;
    if (areAerialAssetsStaged(definitions, m_paths.modernManifestPath, true)) {
        auto awaited26 = completePendingAssetRefresh(marker);
        co_return co_await std::move(awaited26);
    }
    AerialFiles::makeDirectories(m_paths.modernVideosPath);
    AerialFiles::makeDirectories(m_paths.modernThumbnailsPath);
    auto awaited27 = stageCompatibilityAssets(std::move(definitions), m_paths.modernManifestPath, marker);
    co_return co_await std::move(awaited27);
}

// The marker may be absent, and then this does nothing. Call it only after a refresh has
// completed, because removing it earlier would lose the record that one is still due.
void AerialManager::clearServiceRefreshMarker()
{
    if (AerialFiles::exists(m_paths.serviceRefreshMarkerPath))
        AerialFiles::remove(m_paths.serviceRefreshMarkerPath);
}

// Deletes the video and thumbnail of each identifier as far as possible. The catalog is already
// committed at this point, so a failed removal is only logged: an exception would keep the caller
// from refreshing the services over a leftover file.
void AerialManager::cleanupModernAerialFiles(const AerialIdentifierSet& identifiers)
{
    for (const QString& id : identifiers) {
        if (!CustomAerialDefinition::isSafeIdentifier(id)) {
            log::warning(QStringLiteral("Leaving the media of an unsafe custom aerial identifier in place: ") + id.left(160));
            continue;
        }
        const auto [video, thumbnail] = m_paths.stagedMedia(id, true);
        // Each file has its own try block, so a video that cannot be removed does not keep its
        // thumbnail from being deleted. The name serves the log only; the path decides what is
        // removed.
        const auto removeOne = [&](const QString& path, const QString& name, const QString& what) {
            if (!AerialFiles::exists(path))
                return;
            try {
                AerialFiles::remove(path);
                log::info(QStringLiteral("Removed modern ") + what + QStringLiteral(" file: ") + name);
            } catch (const std::exception& error) {
                log::warning(QStringLiteral("Could not remove modern ") + what + QStringLiteral(" file: ") + name);
                log::error(error);
            }
        };
        removeOne(video, id + QStringLiteral(".mov"), QStringLiteral("video"));
        removeOne(thumbnail, id + QStringLiteral(".png"), QStringLiteral("thumbnail"));
    }
}

} // namespace lumaveil
