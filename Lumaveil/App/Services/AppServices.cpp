/*
 * Builds the application's services in dependency order, connects them through callbacks and runs
 * the work that spans several of them: two start-up tasks, saving and publishing created drafts,
 * and the status cards for exports. A finished draft goes from the editor to handleCreatedDraft,
 * which saves it on the main thread and, if asked, queues publishSaved. Dependencies can replace
 * many of the live services and the calls to analytics or process exit. The coroutines keep a copy
 * of the shared m_alive flag, which the destructor sets to false, and test its value after an
 * await before they go on with the container.
 */
#include "Lumaveil/App/Services/AppServices.h"

#include "Analytics/Analytics.h"
#include "Lumaveil/App/Launch/StartUpFailure.h"
#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "Lumaveil/App/Routing/OnboardingManager.h"
#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/App/Services/ClientManager.h"
#include "Lumaveil/Playback/PlayerManager.h"
#include "Lumaveil/Playback/PreviewManager.h"
#include "Lumaveil/Store/BundledDefaultLumaveilSeeder.h"
#include "Lumaveil/Store/CatalogManager.h"
#include "LumaveilKit/Catalog/DemoCatalog.h"
#include "Platform/Cloud/EmbeddedCloudDatabase.h"
#include "TovraniFoundation/Concurrency/OffMain.h"
#include "Lumaveil/Store/DataStore.h"
#include "Lumaveil/Store/Library.h"
#include "Lumaveil/Store/MainSettings.h"
#include "Lumaveil/Store/ProfileLibrarySync.h"
#include "LumaveilEditor/LumaveilEditor.h"
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "LumaveilKit/Profile/ProfileManager.h"
#include "LumaveilKit/Profile/SubmissionService.h"
#include "LumaveilUI/Grid/StatusOverlay.h"
#include "TovraniCore/Links/LinkOpener.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/PublisherOperators.h"
#include "TovraniFoundation/SimpleError.h"
#include "TovraniProduct/Feedback/FeedbackManager.h"

#include <QThread>

#include <any>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace lumaveil {

namespace {

// A function-local static is created on first use, so the slot does not depend on the order in
// which globals are initialised. It is returned by reference so that installShared can replace its
// content.
std::unique_ptr<AppServices>& sharedSlot()
{
    static std::unique_ptr<AppServices> slot;
    return slot;
}

// Resumes on a later turn of the main loop, so that a task started in a constructor runs after it.
struct NextTurn {
    // Suspends even when already on the main thread; the posted call then resumes the coroutine
    // from the main loop.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        tovrani::runOnMain([handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

QString errorText(const std::exception& error)
{
    // The project's own errors carry a text meant for the user; for other exceptions what() is
    // read as UTF-8.
    if (const auto* known = dynamic_cast<const tovrani::Error*>(&error))
        return known->localizedDescription();
    return QString::fromUtf8(error.what());
}

void printLine(const QString& line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Flushed on each line, because stdout is usually block-buffered when it goes to a pipe or
    // file and the line would otherwise appear late.
    std::fflush(stdout);
}

// The submission service as the library's publishing uses it.
class SubmissionAdapter : public LibrarySubmissionService {
public:
    // Borrows the service. publishSaved keeps the adapter in its coroutine frame until the awaited
    // publish has ended, so both stay valid during the upload.
    explicit SubmissionAdapter(SubmissionService& service) : m_service(service) {}
    tovrani::Task<> validateChecksumDoesNotExist(QString checksum, std::optional<QString> sourceChecksum) override
    {
        return m_service.validateChecksumDoesNotExist(std::move(checksum), std::move(sourceChecksum));
    }
    tovrani::Task<> publish(SubmissionRecord record, QString assetUrl, QString thumbnailUrl, QString largeThumbnailUrl, QString previewUrl,
        QString largePreviewUrl, std::function<void(double)> onProgress) override
    {
        return m_service.publish(std::move(record), std::move(assetUrl), std::move(thumbnailUrl), std::move(largeThumbnailUrl), std::move(previewUrl),
            std::move(largePreviewUrl), std::move(onProgress));
    }

private:
    SubmissionService& m_service;
};

} // namespace

// The profile services as the catalog manager's downloads use them.
struct AppServices::CatalogAdapters : DownloadProfileServices, LibraryIntentOutbox {
    AppProfileService& profile;
    ProfileSyncOutbox& outbox;
    CatalogAdapters(AppProfileService& p, ProfileSyncOutbox& o) : profile(p), outbox(o) {}

    DownloadProfileContext downloadProfileContext() override
    {
        DownloadProfileContext context;
        context.accountSession = profile.currentAccountSession();
        // The last confirmed user serves as the owner, which lets a download get an identity
        // without awaiting anything. With no confirmed user the identity stays unset and only the
        // session is passed on.
        if (context.accountSession.previouslyConfirmedUserRecordName)
            context.identity = UserProfileIdentity{context.accountSession.containerIdentifier, context.accountSession.environmentIdentifier,
                *context.accountSession.previouslyConfirmedUserRecordName};
        return context;
    }
    tovrani::Task<> addToLibrary(QString lumaveilId, UserProfileIdentity owner) override
    {
        return profile.addLibraryItem(std::move(lumaveilId), std::move(owner));
    }
    tovrani::Task<UserProfileIdentity> currentIdentity(UserProfileAccountSession session) override
    {
        return profile.currentIdentity(std::move(session));
    }
    bool isIdentityChanged(std::exception_ptr error) const override
    {
        // An exception_ptr can be inspected only by rethrowing it, so the pointer must not be
        // null. Any other error type, or another case of the store error, gives false.
        try {
            std::rethrow_exception(error);
        } catch (const UserProfileStoreError& e) {
            return e.errorCase() == UserProfileStoreError::Case::identityChanged;
        } catch (...) {
            return false;
        }
    }
    std::any enqueueLibraryAddition(const QString& lumaveilId, const UserProfileIdentity& identity) override
    {
        // The rollback token travels through the caller as std::any, so the catalog side needs no
        // knowledge of the outbox's type. It must come back unchanged to rollbackLibraryIntent.
        return outbox.enqueueLibraryAddition(lumaveilId, identity);
    }
    void completeLibraryAddition(const QString& lumaveilId, const UserProfileIdentity& identity) override
    {
        outbox.clearPendingAddition(lumaveilId, identity);
    }
    void rollbackLibraryIntent(const std::any& token) override
    {
        // The pointer form of any_cast gives null for an empty or foreign token, so such a
        // rollback does nothing instead of throwing.
        if (const auto* t = std::any_cast<ProfileSyncOutbox::LibraryIntentRollbackToken>(&token))
            outbox.rollback(*t);
    }
};

AppServices& AppServices::shared()
{
    auto& slot = sharedSlot();
    // The slot is filled only after the constructor returns. Until then hasShared() is false, and
    // a call to shared() from inside the constructor would start building a second container.
    if (!slot)
        slot = std::make_unique<AppServices>();
    return *slot;
}

void AppServices::installShared(std::unique_ptr<AppServices> services)
{
    // Destroys the container that was installed before. Passing null empties the slot, and the
    // next shared() then builds a fresh one.
    sharedSlot() = std::move(services);
}

bool AppServices::hasShared()
{
    return sharedSlot() != nullptr;
}

namespace {

// The application's own container: every service live, and the demo catalog for an empty store.
AppServices::Dependencies applicationDependencies()
{
    AppServices::Dependencies dependencies;
    dependencies.seedsDemoCatalog = true;
    return dependencies;
}

} // namespace

AppServices::AppServices() : AppServices(applicationDependencies()) {}

tovrani::Task<> AppServices::seedDemoCatalogIfEmpty(std::shared_ptr<platform::CloudDatabase> database)
{
    // Only the embedded store has a catalog of its own to start from.
    const auto embedded = std::dynamic_pointer_cast<platform::EmbeddedCloudDatabase>(database);
    if (!embedded)
        co_return;
    // The root path and media folder are read here and copied into the closure, so the work off
    // the main thread does not touch the caller's database object; it opens its own on the same
    // root.
    auto preparing = tovrani::offMain([root = embedded->rootPath(), media = DemoCatalog::defaultMediaFolder()] {
        // Written as the catalog's own creator, not as the signed-in user.
        platform::EmbeddedCloudDatabase seeder(root, [] { return std::optional<QString>(DemoCatalog::creatorName); });
        return DemoCatalog::prepare(seeder, media, QDateTime::currentDateTimeUtc());
    });
    const QString done = co_await std::move(preparing);
    if (!done.isEmpty())
        tovrani::logInfo(done);
}

AppServices::AppServices(Dependencies dependencies, QObject* parent) : QObject(parent), m_dependencies(std::move(dependencies))
{
    tovrani::Clock& clock = m_dependencies.clock ? *m_dependencies.clock : tovrani::Clock::system();
    m_settings = m_dependencies.settings ? m_dependencies.settings : &MainSettings::standard();

    // 1–3: submission service, editor, status overlay.
    if (!m_dependencies.cloud)
        m_submissionService = std::make_unique<SubmissionService>();
    m_editor = std::make_unique<LumaveilEditor>(clock);
    m_statusOverlay = std::make_unique<StatusOverlay>(clock);

    // 5: the object store; the application cannot run without it. A store that cannot be used is shown
    // to the user, who can only quit: nothing is written to it.
    try {
        m_dataStore = std::make_unique<DataStore>(
            m_dependencies.storeFolder ? DataStore::StorageOption::custom(*m_dependencies.storeFolder) : DataStore::StorageOption::user(),
            QStringLiteral("Lumaveil"));
    } catch (const std::exception& error) {
        const QString text = errorText(error);
        // Adds the prefix only where it is missing: "disk full" becomes "Unable to initialize
        // DataStore: disk full", while a text that already starts that way is left as it is.
        const QString message =
            text.startsWith(QLatin1String("Unable to initialize DataStore: ")) ? text : QStringLiteral("Unable to initialize DataStore: ") + text;
        tovrani::logCritical(message);
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        // An error of another type is wrapped, so the alert and the final throw deal with a single
        // type.
        const auto* storeError = dynamic_cast<const DataStoreError*>(&error);
        const DataStoreError shown = storeError ? *storeError : DataStoreError(text);
        const auto openFolder = m_dependencies.openFolder
                                    ? m_dependencies.openFolder
                                    : std::function<void(const QUrl&)>([](const QUrl& file) { tovrani::LinkOpener::shared()->revealInFolder(file); });
        StartUpFailure::present(StartUpFailure::storeAlert(shown), shown.storePath(), openFolder);
        if (m_dependencies.exit)
            m_dependencies.exit(EXIT_FAILURE);
        else
            std::exit(EXIT_FAILURE);
        // Reached only when an injected exit returns. Throwing keeps the constructor from going on
        // without a store, which the library below dereferences.
        throw shown;
    }

    // 6–7: the outbox and the profile.
    m_outbox = m_dependencies.outbox
                   ? m_dependencies.outbox
                   : std::make_shared<ProfileSyncOutbox>(ProfileSyncOutbox::standardDefaults(), ProfileSyncOutbox::defaultStorageKey);
    // An injected profile leaves m_profileManager null; the playlists then get no profile manager
    // and Favorites is not connected further down.
    if (m_dependencies.profile) {
        m_profile = m_dependencies.profile;
    } else {
        m_profileManager = std::make_unique<ProfileManager>(m_outbox);
        // Styles chosen here while "pendingInterestsSync" is set stay shown over every record published.
        m_profileManager->pendingDeviceInterests = [settings = m_settings]() -> std::optional<std::set<LumaveilInterest>> {
            // No value means no override, which differs from an empty set: with the flag set and
            // no styles chosen, the empty choice itself is returned.
            if (!settings->pendingInterestsSync().value())
                return std::nullopt;
            return settings->interests().value();
        };
        m_profile = std::make_shared<ProfileManagerService>(*m_profileManager);
    }
    m_cloud = m_dependencies.cloud ? m_dependencies.cloud : std::make_shared<CloudKitService>(CloudKitManager::shared());

    // 8–9: library and catalog.
    Library::Services libraryServices;
    libraryServices.settings = m_settings;
    // The player is chosen only after the library exists, so the member is read when the function
    // is called. The library must not ask for a player before that step is done.
    libraryServices.playerManager = [this]() -> PlayerManager& { return *m_playerManager; };
    libraryServices.removeFromPlaylists = [](const QString& lumaveilId) { PlaylistManager::shared().removeItemsMatchingLumaveilId(lumaveilId); };
    m_library = std::make_unique<Library>(*m_dataStore, libraryServices);
    m_catalogAdapters = std::make_unique<CatalogAdapters>(*m_profile, *m_outbox);
    if (m_dependencies.makeCatalogManager) {
        CatalogManager::Services catalogServices;
        if (m_dependencies.seedsDemoCatalog)
            catalogServices.prepareStore = [] { return seedDemoCatalogIfEmpty(CloudKitManager::shared().databasePointer()); };
        // The adapters object is passed twice because it implements both interfaces the catalog
        // manager takes: the download's profile services and the outbox for library intents.
        m_catalogManager = std::make_unique<CatalogManager>(*m_library, *m_catalogAdapters, *m_catalogAdapters, std::move(catalogServices));
        // Catalog preview clips (the cards' hover previews, the inspector's) come from the catalog's media.
        PreviewManager::shared().setMediaService(m_catalogManager.get());
    }

    // 10–11: router and agent supervisor.
    std::weak_ptr<bool> alive = m_alive;
    // Router reports its first page from its constructor, so this callback already runs before
    // m_router is assigned. It may use only what is set by now; track needs nothing but
    // m_dependencies.
    m_router = std::make_unique<Router>(true, [this](const QString& page) {
        track(QStringLiteral("page_viewed"), QVariantMap{{QStringLiteral("page"), page}});
    });
    if (m_dependencies.superviseAgent)
        m_clientManager = std::make_unique<ClientManager>(m_library.get());

    // 12–14: player manager, onboarding, playlists.
    m_playerManager = m_dependencies.playerManager ? m_dependencies.playerManager : &PlayerManager::shared();
    m_onboardingManager = std::make_unique<OnboardingManager>(*m_settings);
    m_playlistManager = &PlaylistManager::shared();
    m_playlistManager->profileManager = m_profileManager.get();
    // The overlay is the context object, so Qt drops the connection when the overlay is destroyed,
    // although the playlist manager is shared and may live on.
    QObject::connect(
        m_playlistManager, &PlaylistManager::itemRefused, m_statusOverlay.get(), [overlay = m_statusOverlay.get()](const QString& message) {
            overlay->show(QStringLiteral("exclamationmark.triangle"), std::nullopt, message, StatusStyle::warning, true);
        });

    // 15: Favorites follows the profile's favourites.
    if (m_profileManager) {
        // Combining the list with its state means that a change of either one alone also reaches
        // Favorites, as a matching pair.
        auto favorites = tovrani::combineLatest(m_profileManager->favorites.publisher(), m_profileManager->favoritesState.publisher())
                             .map([](const std::tuple<QStringList, ProfileManager::FavoritesState>& value) {
                                 return PlaylistManager::Favorites{std::get<0>(value), std::get<1>(value)};
                             });
        m_playlistManager->configure(*m_library, favorites);
    }

    // 16: start-up task 1, the bundled default.
    tovrani::spawn(runBundledDefaultStartUp(), QStringLiteral("AppServices bundled default"));

    // 17–18: the editor's results.
    m_editor->onDidCreate = [this, alive](const LumaveilDraft& draft, bool publish) {
        if (alive.expired())
            return;
        handleCreatedDraft(draft, publish);
    };
    observeEditorExportStatus();

    // 19: account changes.
    m_profile->setOnAccountChange([this, alive]() -> tovrani::Task<> {
        // The caller awaits a task in both cases, so this branch returns one that finishes at
        // once. The outer lambda is no coroutine itself, so the returned task does not depend on
        // its captures.
        if (alive.expired())
            return []() -> tovrani::Task<> { co_return; }();
        return reloadCloudKitUserDataAfterAccountChange();
    });

    // 20: start-up task 2, the cloud user.
    tovrani::spawn(runCloudUserBootstrap(), QStringLiteral("AppServices cloud user bootstrap"));
}

AppServices::~AppServices()
{
    *m_alive = false;
    // PreviewManager is shared and holds a plain pointer to this catalog manager, so it is cleared
    // before the members are destroyed. A container without a catalog did not set it and leaves it
    // alone.
    if (m_catalogManager)
        PreviewManager::shared().setMediaService(nullptr);
    if (m_editor)
        m_editor->onDidCreate = nullptr;
}

void AppServices::track(const QString& name, const std::optional<QVariantMap>& properties)
{
    // An injected tracker takes the place of analytics; an event does not go to both.
    if (m_dependencies.track)
        m_dependencies.track(name, properties);
    else
        tovrani::Analytics::track(name, properties);
}

void AppServices::setExternalIdentity(const std::optional<QString>& userRecordName)
{
    if (m_dependencies.setExternalIdentity) {
        m_dependencies.setExternalIdentity(userRecordName);
        return;
    }
    // Feedback and analytics get the same user, and an empty optional is passed on to both as
    // well.
    tovrani::FeedbackManager::shared().userId = userRecordName;
    tovrani::Analytics::setUserId(userRecordName);
}

std::set<LumaveilInterest> AppServices::deviceInterests() const
{
    return m_settings->interests().value();
}

tovrani::Task<> AppServices::runBundledDefaultStartUp()
{
    // The copy keeps the flag readable after the container is gone. It is the flag's value that
    // tells whether members may still be used, so it is tested again after each await.
    auto alive = m_alive;
    NextTurn turn;
    co_await turn;
    if (!*alive)
        co_return;
    auto seed = seedBundledDefaultLumaveilLocally();
    co_await std::move(seed);
    if (*alive)
        Q_EMIT bundledDefaultSeedFinished();
}

tovrani::Task<> AppServices::runCloudUserBootstrap()
{
    auto alive = m_alive;
    NextTurn turn;
    co_await turn;
    if (!*alive)
        co_return;
    tovrani::logDebug(QStringLiteral("AppServices: Waiting for CloudKit availability check..."));
    auto check = m_cloud->waitForInitialCheck();
    co_await std::move(check);
    if (!*alive)
        co_return;
    m_bootstrapEndPending = true;
    auto run = loadAndReplayCurrentCloudKitUser();
    // Noted before the await, so that at the end this run can be told from a newer one that has
    // raised the generation in the meantime.
    const std::uint64_t token = m_bootstrapGeneration;
    co_await std::move(run);
    if (*alive)
        announceBootstrapEndIfCurrent(token);
}

void AppServices::announceBootstrapEndIfCurrent(std::uint64_t token)
{
    // A run outdated by a newer one ends first; the newest run's end is the one to announce.
    if (!m_bootstrapEndPending || m_bootstrapGeneration != token)
        return;
    // Cleared before the signal, so a repeated call, even from a slot, does not announce the end
    // twice. A run with token 3 that ends at generation 4 has returned above and left the flag for
    // run 4.
    m_bootstrapEndPending = false;
    Q_EMIT cloudUserBootstrapFinished();
}

// --- editor results ----------------------------------------------------------------------------------

void AppServices::handleCreatedDraft(const LumaveilDraft& draft, bool publish)
{
    if (!tovrani::isMainThread()) {
        // The save runs on the main thread; the editor's thread waits for its outcome.
        std::exception_ptr failure;
        // The call blocks until the main thread has finished, which is why draft and failure can
        // be captured by reference. The main thread must not be waiting for this thread, or
        // neither would continue. An exception must not pass through Qt's event loop, so it is
        // carried back in failure and rethrown here.
        QMetaObject::invokeMethod(
            this,
            [this, &draft, publish, &failure] {
                try {
                    handleCreatedDraft(draft, publish);
                } catch (...) {
                    failure = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (failure)
            std::rethrow_exception(failure);
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    Lumaveil row;
    try {
        auto save = m_library->saveLumaveil(draft, true);
        row = tovrani::waitFor(save);
    } catch (const std::exception& error) {
        const QString text = errorText(error);
        printLine(QStringLiteral("❌ Failed to save lumaveil to library: ") + text);
        tovrani::runOnMain([this, alive, text] {
            if (!alive.expired())
                m_statusOverlay->show(
                    QStringLiteral("xmark.circle.fill"), std::nullopt, QStringLiteral("Save failed: ") + text, StatusStyle::error, true);
        });
        // Passed on after the message is queued, so the editor learns that the create failed;
        // nothing below, neither the event nor publishing, happens for an unsaved draft.
        throw;
    }
    track(QStringLiteral("lumaveil_created"), QVariantMap{{QStringLiteral("published"), publish}});
    printLine(QStringLiteral("✅ Lumaveil saved to library successfully"));
    const QString identifier = row.identifier.value_or(QString());
    // "Show in Library" selects it.
    m_editor->lastCreatedIdentifier = identifier;
    if (!publish)
        return;
    // The upload's own progress replaces the editor's, and the end of the create leaves it in place.
    m_createIsPublishing = true;
    // The card is queued ahead of the upload, so that progress has a card to update. It starts at
    // 0.0, whereas the result cards pass no progress value.
    tovrani::runOnMain([this, alive] {
        if (!alive.expired())
            m_statusOverlay->show(QStringLiteral("paperplane"), 0.0f, QStringLiteral("Publishing lumaveil..."), StatusStyle::info, false);
    });
    tovrani::runOnMain([this, alive, identifier] {
        if (!alive.expired())
            tovrani::spawn(publishSaved(identifier), QStringLiteral("AppServices publish"));
    });
}

tovrani::Task<> AppServices::publishSaved(QString identifier)
{
    auto alive = m_alive;
    std::weak_ptr<bool> weak = m_alive;
    // Progress hops to the main thread before it touches the overlay, whichever thread reports it,
    // and the fraction is copied into the queued call.
    const auto progress = [this, weak](double fraction) {
        printLine(QStringLiteral("Publishing progress: ") + QString::number(fraction));
        tovrani::runOnMain([this, weak, fraction] {
            if (!weak.expired())
                m_statusOverlay->updateProgress(float(fraction));
        });
    };
    // The error text is carried out of the catch so that success and failure both pass the alive
    // test below before they touch the overlay.
    std::optional<QString> failure;
    try {
        if (m_dependencies.publish) {
            auto work = m_dependencies.publish(*m_library, identifier, progress);
            co_await std::move(work);
        } else {
            // Only the identifier was handed over, so the row is looked up again; one that is gone
            // by now becomes an ordinary publishing failure.
            auto row = m_library->lumaveil(identifier);
            if (!row)
                throw tovrani::SimpleError(QStringLiteral("Unable to get Lumaveil with id ") + identifier);
            if (!m_submissionService)
                throw tovrani::SimpleError(QStringLiteral("Publishing is not available"));
            SubmissionAdapter adapter(*m_submissionService);
            auto work = m_library->publish(*row, adapter, progress);
            co_await std::move(work);
        }
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!*alive)
        co_return;
    if (failure) {
        printLine(QStringLiteral("❌ Failed to publish lumaveil: ") + *failure);
        m_statusOverlay->show(
            QStringLiteral("xmark.circle.fill"), std::nullopt, QStringLiteral("Publishing failed: ") + *failure, StatusStyle::error, true);
        co_return;
    }
    track(QStringLiteral("lumaveil_published"));
    m_statusOverlay->show(
        QStringLiteral("checkmark.circle.fill"), std::nullopt, QStringLiteral("Lumaveil published successfully!"), StatusStyle::success, true);
    printLine(QStringLiteral("✅ Lumaveil published successfully"));
}

void AppServices::observeEditorExportStatus()
{
    ExportState& state = m_editor->exportState;
    std::weak_ptr<bool> alive = m_alive;
    // Shared because the isExporting and step subscriptions both use them. The kind of operation
    // is noted at the start, so the closing message does not depend on what state.operation holds
    // by then.
    auto flags = std::make_shared<std::pair<bool, bool>>(false, false); // wasExporting, operationIsCreate
    state.isExporting.publisher()
        .receiveOnMain()
        .sink([this, alive, flags, &state](bool exporting) {
            if (exporting) {
                flags->second = !alive.expired() && state.operation.value() == ExportOperation::create;
                // Clears a mark left by an earlier create, which would otherwise suppress this
                // run's closing card.
                if (!alive.expired())
                    m_createIsPublishing = false;
                if (!alive.expired())
                    m_statusOverlay->show(QStringLiteral("gearshape"), 0.0f,
                        flags->second ? QStringLiteral("Creating lumaveil...") : QStringLiteral("Exporting..."), StatusStyle::info, false);
                flags->first = true;
                return;
            }
            // A false with no true before it, such as a value delivered on subscribing, is not the
            // end of an export and must not show a success card.
            if (!flags->first)
                return;
            // The exchange reads and clears the mark, and runs only for a create. Create and
            // publish gives true, then the mark from handleCreatedDraft, then false: the
            // publishing card stays and "Lumaveil created!" is not shown.
            if (!alive.expired() && flags->second && std::exchange(m_createIsPublishing, false)) {
                flags->first = false;
                return;
            }
            // With an error set the success card is held back, so it does not cover the message
            // from the error subscription.
            if (!alive.expired() && !state.error.value())
                m_statusOverlay->show(QStringLiteral("checkmark.circle.fill"), std::nullopt,
                    flags->second ? QStringLiteral("Lumaveil created!") : QStringLiteral("Export completed!"), StatusStyle::success, true);
            flags->first = false;
        })
        .store(m_cancellables);
    state.progress.publisher()
        .receiveOnMain()
        .sink([this, alive](float progress) {
            if (!alive.expired())
                m_statusOverlay->updateProgress(progress);
        })
        .store(m_cancellables);
    // Create's preview clips come after the main encode: the card names that step and its progress.
    state.step.publisher()
        .receiveOnMain()
        .sink([this, alive, flags, &state](ExportStep step) {
            // Delivery goes through the main loop, so isExporting is read again: a late step must
            // not replace the closing card. The new card takes over the present progress, so at
            // 0.8 it opens at 0.8 rather than at zero.
            if (!alive.expired() && flags->first && flags->second && step == ExportStep::makingPreviews && state.isExporting.value())
                m_statusOverlay->show(
                    QStringLiteral("gearshape"), state.progress.value(), QStringLiteral("Making previews..."), StatusStyle::info, false);
        })
        .store(m_cancellables);
    state.error.publisher()
        .receiveOnMain()
        .sink([this, alive](const ErrorRef& error) {
            // A cleared error arrives here as an empty reference and shows nothing.
            if (!alive.expired() && error)
                m_statusOverlay->show(QStringLiteral("xmark.circle.fill"), std::nullopt, error->localizedDescription(), StatusStyle::error, true);
        })
        .store(m_cancellables);
}

} // namespace lumaveil
