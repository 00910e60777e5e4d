// The trusted catalog generation, the rebase of the modern catalog, its recovery from the vendor's
// archive, and the guarded commit.
#include "LumaveilKit/Aerial/AerialManager.h"

#include "Platform/Defaults/UserDefaults.h"

#include "LumaveilKit/Aerial/AerialError.h"
#include "LumaveilKit/Aerial/AerialFiles.h"
#include "LumaveilKit/Aerial/AerialLog.h"
#include "Platform/Defaults/PlistString.h"
#include "TovraniFoundation/AppLogger.h"
#include "Platform/Defaults/PlistNesting.h"
#include "Platform/Defaults/UserDefaults.h"

#include <QStringList>

#include <cstdlib>

#include <plist/plist.h>

namespace lumaveil {

namespace log = aerialLog;
using Editor = ModernAerialManifestEditor;

namespace {

const QString customID()
{
    return QLatin1String(AerialConstants::customCategoryID);
}

AerialError oneGenerationError()
{
    return AerialError::invalidManifest(
        QStringLiteral("Could not identify one trusted aerial resource generation in the system's installed aerial extension"));
}

// An absent value stays absent instead of becoming empty text, so a file that vanished still
// compares unequal to a blank one. Callers compare manifest.source through this, which keeps a
// trailing newline from counting as a change.
std::optional<QString> trimmedText(const std::optional<QString>& text)
{
    return text ? std::optional(text->trimmed()) : std::nullopt;
}

} // namespace

// Returns the raw advertised text, neither trimmed nor checked as a URL. recoverModernCatalog
// compares this text before and after its download, so a difference outside the path counts as a
// change too. A value that is missing or not a string gives nullopt.
std::optional<QString> AerialManager::systemRemoteResourceText() const
{
    std::optional<QString> text;
    if (AerialFiles::exists(m_paths.aerialPreferencesPath)) {
        // The file is read directly; whatever is wrong with it gives no URL, without asking the suite.
        const auto data = AerialFiles::readIfPossible(m_paths.aerialPreferencesPath);
        // The nesting check works on the raw bytes and must come before parsing, so that data
        // outside storedPlistLimits never reaches plist_from_memory.
        if (!data || platform::plistNestingProblem(*data, platform::storedPlistLimits))
            return std::nullopt;
        plist_t root = nullptr;
        plist_from_memory(data->constData(), uint32_t(data->size()), &root);
        if (!root)
            return std::nullopt;
        if (PLIST_IS_DICT(root)) {
            // The item belongs to root, so its text has to be taken out before plist_free releases
            // the whole tree.
            plist_t value = plist_dict_get_item(root, "remoteResourceURL");
            if (value && plist_get_node_type(value) == PLIST_STRING)
                text = platform::plistStringText(value);
        }
        plist_free(root);
    } else {
        const platform::UserDefaults suite(QStringLiteral("com.apple.wallpaper.aerial"), m_defaultsDirectory);
        const QVariant value = suite.value(QStringLiteral("remoteResourceURL"));
        // The stored type must be a string. Without this test, toString would turn a stored number
        // into text that looks like an advertised value.
        if (value.typeId() == QMetaType::QString)
            text = value.toString();
    }
    return text;
}

// Absent, malformed and incomplete values all give nullopt. Strict mode stops QUrl from repairing
// bad text, and both a scheme and a path are required: a bare path fails for lack of a scheme, and
// a scheme with only a host fails for lack of a path. The path is the part that callers compare
// with manifest.source.
std::optional<QUrl> AerialManager::systemRemoteResourceURL() const
{
    const auto text = systemRemoteResourceText();
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.path().isEmpty())
        return std::nullopt;
    return url;
}

// Scans the extension's executable for resource paths and answers only when there is exactly one.
// An unreadable file, no path and two paths all give nullopt, which suits
// shouldUseHardenedModernStaging, where not knowing simply means no.
std::optional<QString> AerialManager::extensionSource() const
{
    const auto data = AerialFiles::readIfPossible(m_paths.aerialsExtensionExecutablePath);
    if (!data)
        return std::nullopt;
    const auto paths = Editor::resourcePaths(*data);
    if (paths.size() != 1)
        return std::nullopt;
    return *paths.begin();
}

// Applies the same exactly-one rule as extensionSource, but for callers that cannot go on without
// the bundled generation: zero or several paths end in an error instead of an empty result.
QString AerialManager::extensionSourceOrThrow() const
{
    const QByteArray data = AerialFiles::read(m_paths.aerialsExtensionExecutablePath);
    const auto paths = Editor::resourcePaths(data);
    if (paths.size() != 1)
        throw oneGenerationError();
    return *paths.begin();
}

bool AerialManager::shouldUseHardenedModernStaging() const
{
    if (isModernSystem())
        return true;
    if (!AerialFiles::isFile(m_paths.aerialsExtensionManifestPath) || !AerialFiles::isFile(m_paths.aerialsExtensionExecutablePath))
        return false;
    const auto installed = AerialFiles::readTextIfPossible(m_paths.modernManifestSourcePath);
    const bool marker = AerialFiles::exists(m_paths.serviceRefreshMarkerPath);
    const auto url = systemRemoteResourceURL();
    const auto bundled = extensionSource();
    // The marker decides by itself, even when one of the three sources is missing or they already
    // agree, so it must be tested before the comparison below.
    if (marker)
        return true;
    if (!installed || !url || !bundled)
        return false;
    const QString advertised = url->path().trimmed();
    if (installed->trimmed() == advertised)
        return false;
    return bundled->trimmed() == advertised;
}

// Collects the installed, advertised and bundled generations and lets decideCatalogBase pick the
// bytes to edit. The bundled manifest and a single bundled generation are required even when the
// local catalog ends up as the base. prepareModernManifestUpdate calls this first without a
// download; recoverModernCatalog calls it again with one.
AerialManager::ModernManifestContext AerialManager::makeModernManifestContext(
    const std::optional<QByteArray>& localData, const std::optional<QByteArray>& downloadedData, const std::optional<QUrl>& downloadedURL) const
{
    const QByteArray bundledData = AerialFiles::read(m_paths.aerialsExtensionManifestPath);
    const auto installed = AerialFiles::readTextIfPossible(m_paths.modernManifestSourcePath);
    std::optional<QString> advertised;
    if (const auto url = systemRemoteResourceURL())
        advertised = url->path();
    const QString bundledSource = extensionSourceOrThrow();
    const auto decision = Editor::decideCatalogBase(localData, bundledData, installed, advertised, bundledSource, customID(), downloadedData,
        downloadedURL ? std::optional(downloadedURL->path()) : std::nullopt);
    ModernManifestContext context;
    context.installedSource = installed;
    context.bundledSource = bundledSource;
    context.decision = decision;
    switch (decision.base) {
    // The dereferences here and in the downloaded case rely on decideCatalogBase choosing a base
    // only if its data was passed in.
    case Editor::CatalogBase::local: context.baseData = *localData; break;
    case Editor::CatalogBase::bundled: context.baseData = bundledData; break;
    case Editor::CatalogBase::downloaded:
        context.baseData = *downloadedData;
        // Set for a downloaded base only. Its presence later makes verifyModernCatalogUnchanged
        // compare the entire URL and not just the path.
        context.downloadedURL = downloadedURL;
        break;
    }
    return context;
}

// Runs after makeModernManifestContext has failed on the files at hand. It first decides whether a
// download could help, then takes the catalog from the cache or the network, confirms that nothing
// moved meanwhile, and builds the context again. The arguments are taken by value because the
// coroutine still needs them after its suspension.
tovrani::Task<AerialManager::ModernManifestContext> AerialManager::recoverModernCatalog(
    std::exception_ptr contextError, std::optional<QByteArray> observedLocalData)
{
    const auto advertised = systemRemoteResourceURL();
    if (!advertised)
        std::rethrow_exception(contextError);
    const QString extension = extensionSourceOrThrow();
    // Only a result of exactly 1 for advertised against extension leads to a download. Otherwise
    // the caller gets the original error back, which says why the files at hand could not be used.
    if (Editor::compareResourceGenerations(advertised->path().trimmed(), extension.trimmed()) != 1)
        std::rethrow_exception(contextError);
    const QString advertisedText = systemRemoteResourceText().value_or(QString());
    // Validation stands ahead of the cache lookup as well as the download, so a cached catalog is
    // not used for a URL that the current host setting rejects.
    ModernAerialCatalogRecovery::validateArchiveURL(advertisedText, m_catalogSettings.allowedArchiveHost);
    const QUrl recoveryURL = *advertised;
    // These snapshots are taken before the download suspends, and the checks after it compare
    // against them. Reading them later would hide a system update that happened in between.
    const auto snapshotInstalled = AerialFiles::readTextIfPossible(m_paths.modernManifestSourcePath);
    const QString snapshotExtension = extensionSourceOrThrow();

    QByteArray catalog;
    // A cached catalog for this same URL skips both the cooldown and the network, but not the
    // change checks further down.
    if (const auto cached = m_modernCatalogRecovery.cachedManifest(recoveryURL)) {
        setDiagnosticStep(Step::catalogResolution);
        throwIfCancelled();
        catalog = *cached;
    } else {
        const auto& failure = m_modernCatalogRecovery.failure;
        // The cooldown is tied to the URL, so a newly advertised archive is tried at once. The
        // comparison is strict: with a cooldown of 60000 ms, a failure 59999 ms old still blocks
        // and one 60000 ms old does not.
        if (failure && failure->url == recoveryURL && failure->date.msecsTo(m_clock->currentDateTime()) < recoveryCooldown.count()) {
            setDiagnosticStep(Step::downloadCooldown);
            throw AerialError::invalidManifest(QStringLiteral("The system's aerial catalog download failed recently; waiting before retrying"));
        }
        setDiagnosticStep(Step::catalogDownload);
        log::info(QStringLiteral("Recovering missing or invalid aerial catalog from Apple's advertised archive: ") + recoveryURL.path());
        std::exception_ptr fetchError;
        try {
            auto awaited28 = ModernAerialCatalogDownload::fetchManifest(advertisedText, m_catalogSettings, m_token, m_clock);
            catalog = co_await std::move(awaited28);
        } catch (...) {
            fetchError = std::current_exception();
        }
        if (fetchError) {
            // A cancelled fetch is not recorded as a failure; otherwise the next attempt would
            // have to sit out the cooldown although nothing was wrong with the archive.
            if (!m_token.isCancelled())
                m_modernCatalogRecovery.failure = ModernAerialCatalogRecovery::Failure{recoveryURL, m_clock->currentDateTime()};
            std::rethrow_exception(fetchError);
        }
        // The result is cached before the cancellation check below, so cancelling at this point
        // does not throw the finished download away.
        m_modernCatalogRecovery.cached = ModernAerialCatalogRecovery::Cached{recoveryURL, catalog};
        m_modernCatalogRecovery.failure.reset();
        setDiagnosticStep(Step::catalogResolution);
        throwIfCancelled();
    }

    const auto changed = [] {
        return AerialError::invalidManifest(QStringLiteral("The system's aerial catalog changed during recovery; retrying with the current state"));
    };
    // The system may have changed its files while the download was suspended, so all four inputs
    // are read again. The advertised text and the local manifest must match exactly, while
    // manifest.source may differ in surrounding whitespace. A mismatch leaves the cache filled, so
    // a retry for the same URL needs no second download.
    if (systemRemoteResourceText() != advertisedText)
        throw changed();
    if (extensionSourceOrThrow() != snapshotExtension)
        throw changed();
    if (trimmedText(AerialFiles::readTextIfPossible(m_paths.modernManifestSourcePath)) != trimmedText(snapshotInstalled))
        throw changed();
    if (AerialFiles::readIfPossible(m_paths.modernManifestPath) != observedLocalData)
        throw changed();
    co_return makeModernManifestContext(observedLocalData, catalog, recoveryURL);
}

// Builds the new catalog in memory and checks it; neither catalog file is written here. The
// returned update also carries the state that was observed, which verifyModernCatalogUnchanged and
// commitModernManifestUpdate compare with the disk later.
tovrani::Task<AerialManager::ModernManifestUpdate> AerialManager::prepareModernManifestUpdate(Definitions definitions)
{
    // Read once and used throughout, so the earlier IDs, the choice of base and the later change
    // check all refer to the same bytes.
    const auto observedLocal = AerialFiles::readIfPossible(m_paths.modernManifestPath);
    AerialIdentifierSet previous;
    if (observedLocal) {
        try {
            previous = Editor::summary(*observedLocal, customID()).lumaveilAssetIDs;
        } catch (const std::exception& error) {
            tovrani::logWarn(QStringLiteral("The local modern manifest is unreadable; no earlier lumaveil assets are known: ")
                             + tovrani::AppLogger::errorText(error));
        }
    }
    std::optional<ModernManifestContext> context;
    // The error is kept and dealt with after the handler because C++ does not allow co_await
    // inside a catch block, and the recovery has to be awaited.
    std::exception_ptr contextError;
    try {
        context = makeModernManifestContext(observedLocal, std::nullopt, std::nullopt);
    } catch (...) {
        contextError = std::current_exception();
    }
    if (!context) {
        auto awaited29 = recoverModernCatalog(contextError, observedLocal);
        context = co_await std::move(awaited29);
    }

    const auto& decision = context->decision;
    if (decision.base != Editor::CatalogBase::local)
        log::warning(
            QStringLiteral("Rebasing modern aerial catalog from the system's %1 generation: installedSource=%2, bundledSource=%3, "
                           "expectedSource=%4")
                .arg(Editor::baseName(decision.base), context->installedSource ? context->installedSource->trimmed() : QStringLiteral("missing"),
                    context->bundledSource, decision.expectedSource));
    std::vector<AerialAsset> customAssets;
    // The index is passed along with each definition, so the order of the definitions reaches the
    // assets.
    for (size_t k = 0; k < definitions.size(); ++k)
        customAssets.push_back(modernCustomAsset(definitions[k], std::int64_t(k)));
    std::optional<AerialCategory> category;
    // front() needs a non-empty list, hence the guard. With no definitions the category stays
    // unset, and the check further down insists that the result has none either.
    if (!definitions.empty())
        category = AerialCategory::lumaveil(isModernSystem() ? 1 : 0, customAssets.front().previewImage, definitions.front().lumaveilId);
    const QByteArray data = Editor::updatedManifest(context->baseData, customAssets, category, customID());
    // The summary is taken from the generated bytes, so the checks below judge what would be
    // written and not what was asked for.
    const auto summary = Editor::summary(data, customID());
    AerialIdentifierSet desired;
    for (const auto& definition : definitions)
        desired.insert(definition.lumaveilId);
    if (summary.systemCategoryIDs.empty())
        throw AerialError::invalidManifest(QStringLiteral("Manifest would have no system categories after update"));
    // The set folds repeated IDs together, so a smaller size reveals them: three definitions of
    // which two share an ID give 2 against 3 and throw.
    if (desired.size() != definitions.size())
        throw AerialError::invalidManifest(QStringLiteral("Duplicate Lumaveil IDs were supplied for modern staging"));
    // Equality works in both directions: it catches a requested asset that is missing as well as
    // an old one left over from the base catalog.
    if (summary.lumaveilAssetIDs != desired)
        throw AerialError::invalidManifest(QStringLiteral("Prepared manifest did not contain exactly the desired Lumaveil IDs"));
    if (summary.hasLumaveilCategory != !definitions.empty())
        throw AerialError::invalidManifest(QStringLiteral("Prepared manifest Lumaveil category did not match the desired state"));
    log::info(QStringLiteral("Prepared lossless modern manifest update: rebased=%1, finalAssets=%2, finalCategories=%3, "
                             "finalLumaveilAssets=%4, desiredIDs=%5")
                  .arg(boolText(decision.base != Editor::CatalogBase::local))
                  .arg(summary.assetCount)
                  .arg(summary.categoryCount)
                  .arg(summary.lumaveilAssetCount)
                  .arg(describeIDs(desired)));
    ModernManifestUpdate update;
    update.data = data;
    update.expectedSource = decision.expectedSource;
    update.bundledSource = context->bundledSource;
    update.observedInstalledSource = context->installedSource;
    update.observedLocalData = observedLocal;
    update.shouldWriteSource = decision.shouldWriteSource;
    update.rebased = decision.base != Editor::CatalogBase::local;
    update.previousLumaveilIDs = previous;
    update.desiredLumaveilIDs = desired;
    update.downloadedURL = context->downloadedURL;
    co_return update;
}

// Prepares the video and thumbnail of each definition, all or nothing. If the third definition
// fails, whatever was prepared for the first two is discarded before the error goes on. After a
// normal return, the caller is responsible for the prepared replacements. A file for which
// prepareReplacement returns nothing adds no entry.
std::vector<ModernAerialFileInstaller::PreparedReplacement> AerialManager::prepareModernMediaReplacements(const Definitions& definitions)
{
    std::vector<ModernAerialFileInstaller::PreparedReplacement> prepared;
    try {
        for (const auto& definition : definitions) {
            const auto [video, thumbnail] = m_paths.stagedMedia(definition.lumaveilId, true);
            if (auto replacement = ModernAerialFileInstaller::prepareReplacement(definition.videoURL.toLocalFile(), video, true, *m_clock))
                prepared.push_back(*replacement);
            if (auto replacement = ModernAerialFileInstaller::prepareReplacement(definition.thumbnailURL.toLocalFile(), thumbnail, false, *m_clock))
                prepared.push_back(*replacement);
        }
    } catch (...) {
        ModernAerialFileInstaller::discardPreparedReplacements(prepared);
        throw;
    }
    return prepared;
}

// Compares the disk with what prepareModernManifestUpdate saw and throws on the first difference,
// so returning normally means that no difference was found. It writes nothing.
void AerialManager::verifyModernCatalogUnchanged(const ModernManifestUpdate& update) const
{
    throwIfCancelled();
    const auto advertised = systemRemoteResourceURL();
    // With a downloaded base the entire URL must still match, so the same path on another host
    // fails here although it would pass the path check below.
    if (update.downloadedURL && advertised != update.downloadedURL)
        throw AerialError::invalidManifest(QStringLiteral("The system's aerial download URL changed while Lumaveil was preparing media"));
    if (!advertised || advertised->path() != update.expectedSource)
        throw AerialError::invalidManifest(
            QStringLiteral("The system's aerial resource URL changed while Lumaveil was preparing media; retrying after the system update settles"));
    // The extension is read again only for a rebased update. With a local base, a changed
    // extension does not stop the update at this point.
    if (update.rebased && extensionSourceOrThrow() != update.bundledSource)
        throw AerialError::invalidManifest(QStringLiteral("The system's installed aerial extension changed while Lumaveil was preparing media"));
    if (trimmedText(AerialFiles::readTextIfPossible(m_paths.modernManifestSourcePath)) != trimmedText(update.observedInstalledSource))
        throw AerialError::invalidManifest(
            QStringLiteral("The system updated manifest.source while Lumaveil was preparing media; retrying with the new catalog"));
    // The optional values are compared, so a manifest that appeared where there was none, or
    // disappeared, counts as a change just as different bytes do.
    if (AerialFiles::readIfPossible(m_paths.modernManifestPath) != update.observedLocalData)
        throw AerialError::invalidManifest(
            QStringLiteral("The system updated entries.json while Lumaveil was preparing media; retrying with the new catalog"));
}

void AerialManager::commitModernManifestUpdate(const ModernManifestUpdate& update)
{
    // The generation checks come before any write, so a failed check leaves both files as they were.
    QByteArray sourceBytes;
    // The generation is checked again here because time can pass between verification and commit.
    // It matters when manifest.source is about to be rewritten, since that file would otherwise
    // name a generation the system has already left.
    if (update.shouldWriteSource) {
        const auto advertised = systemRemoteResourceURL();
        const auto changed = [] {
            return AerialError::invalidManifest(QStringLiteral("The system's aerial generation changed while Lumaveil was committing the catalog"));
        };
        if (!advertised || advertised->path() != update.expectedSource)
            throw changed();
        if (extensionSourceOrThrow() != update.bundledSource)
            throw changed();
        sourceBytes = update.expectedSource.toUtf8();
        // The round trip catches text that UTF-8 cannot carry, such as a lone surrogate half,
        // which would come back as a different character.
        if (QString::fromUtf8(sourceBytes) != update.expectedSource)
            throw AerialError::invalidManifest(QStringLiteral("Could not encode the expected manifest source"));
    }
    // The entries go first and the source second, so manifest.source is not moved to a new
    // generation before the entries for it are in place.
    AerialFiles::writeAtomically(m_paths.modernManifestPath, update.data);
    if (update.shouldWriteSource)
        AerialFiles::writeAtomically(m_paths.modernManifestSourcePath, sourceBytes);
    // Read back from disk, so the checks cover what the write left there and not the bytes held in
    // memory.
    const auto written = Editor::summary(AerialFiles::read(m_paths.modernManifestPath), customID());
    if (written.systemCategoryIDs.empty())
        throw AerialError::invalidManifest(QStringLiteral("Written manifest has no system categories"));
    if (written.lumaveilAssetIDs != update.desiredLumaveilIDs)
        throw AerialError::invalidManifest(QStringLiteral("Written manifest did not contain exactly the desired Lumaveil IDs"));
    // This check also runs when the source was not rewritten: the file already there must then
    // name the expected generation, apart from surrounding whitespace.
    const QByteArray sourceData = AerialFiles::read(m_paths.modernManifestSourcePath);
    const QString source = QString::fromUtf8(sourceData).trimmed();
    if (source != update.expectedSource)
        throw AerialError::invalidManifest(QStringLiteral("Written manifest source did not match the system's current resource generation"));
    log::info(QStringLiteral("Committed modern manifest atomically: rebased=%1, source=%2").arg(boolText(update.rebased), source));
}

} // namespace lumaveil
