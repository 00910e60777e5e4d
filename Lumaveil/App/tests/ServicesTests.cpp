/*
 * Runs a real AppServices container against a fake profile, a fake cloud and settings files in a
 * temporary folder, and checks what it publishes, stores, replays and plays. The fixture passes
 * the same outbox, settings and player manager to the container that the tests hold, so a test can
 * queue a change, run one coroutine to its end and read the effect directly. Tests that need a
 * settled container call startServices() first; options for the fakes and the seeder have to be
 * set before that. Account races are staged with the fake profile's hook, which changes the
 * account in the middle of a step. Player state is also read back through a second PlayerManager,
 * to see what was stored and not just what is in memory.
 */
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/App/tests/AppTestSupport.h"
#include "Lumaveil/App/tests/ServicesTestSupport.h"

#include "Lumaveil/App/Routing/OnboardingManager.h"
#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/Playback/PlayerManager.h"
#include "Lumaveil/Store/BundledDefaultLumaveilSeeder.h"
#include "Lumaveil/Store/Library.h"
#include "Lumaveil/Store/MainSettings.h"
#include "LumaveilEditor/LumaveilEditor.h"
#include "LumaveilUI/Grid/StatusOverlay.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Screens/FakeScreenProvider.h"
#include "Testing/ReadOnlyFolder.h"
#include "Testing/TestFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumaveil;
using apptest::FakeCloud;
using apptest::FakeProfile;

namespace {

const QString defaultID = AppServices::defaultLumaveilIdentifier;

// One call of the track callback. properties is empty when the caller passed none, so it must hold
// a value before a test dereferences it.
struct Event {
    QString name;
    std::optional<QVariantMap> properties;
};

// The member order is part of the set-up: the folder comes before the suites that take their paths
// from it, each suite before its user, and the outbox before the fake profile. Destruction runs
// the other way round, so the container, declared last, would go first even without the explicit
// reset.
struct ServicesFixture : ::testing::Test {
    QTemporaryDir dir;
    // Read in a member initializer, which runs before the constructor body overwrites the
    // variable.
    QByteArray savedData = qgetenv("XDG_DATA_HOME");
    platform::UserDefaults mainSuite{MainSettings::suiteName, dir.path() + "/config"};
    MainSettings settings{mainSuite};
    // Tests open this name and folder again as a second suite, to look at the stored settings the
    // way another process would.
    platform::UserDefaults sharedSuite{"Z8M4Q2XK7T.group.com.tovrani.Lumaveil", dir.path() + "/config"};
    platform::FakeScreenProvider screens;
    PlayerManager players{sharedSuite, false, screens};
    // Same suite name as the main settings but another folder, so pending profile changes and
    // device settings live in separate files.
    std::shared_ptr<ProfileSyncOutbox> outbox =
        std::make_shared<ProfileSyncOutbox>(std::make_shared<platform::UserDefaults>(MainSettings::suiteName, dir.path() + "/outbox"));
    std::shared_ptr<FakeProfile> profile = std::make_shared<FakeProfile>(outbox);
    std::shared_ptr<FakeCloud> cloud = std::make_shared<FakeCloud>();
    std::vector<Event> events;
    // One entry for each identity the container hands out, in order; an empty optional means that
    // it cleared the identity. last() is therefore the identity now in force, and needs at least
    // one entry.
    QList<std::optional<QString>> externalIdentities;
    // Used only while realSeeder is false; left empty, it is replaced by a coroutine that ends at
    // once.
    std::function<tovrani::Task<>(Library&)> seed;
    // The seeder over the build tree's share/lumaveil instead of a seed that does nothing.
    bool realSeeder = false;
    std::unique_ptr<AppServices> services;

    // The data folder is redirected before a container exists, so that lookups through
    // XDG_DATA_HOME end in the temporary folder and not in the user's own data.
    ServicesFixture() { qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/data")); }
    ~ServicesFixture() override
    {
        // The container holds plain pointers to the settings and the players, and callbacks that
        // capture the fixture, so it has to go while those are alive and before the data folder
        // variable is put back.
        services.reset();
        qputenv("XDG_DATA_HOME", savedData);
    }

    // The fakes and the outbox are shared, but the settings and the player manager go in as plain
    // pointers and the two callbacks capture this. The fixture must outlive whatever container is
    // built from the result.
    AppServices::Dependencies dependencies()
    {
        AppServices::Dependencies d;
        d.profile = profile;
        d.cloud = cloud;
        d.outbox = outbox;
        d.settings = &settings;
        d.playerManager = &players;
        d.superviseAgent = false;
        d.makeCatalogManager = false;
        // With realSeeder set the function stays unassigned, and the container falls back to its
        // own seeding.
        if (!realSeeder)
            d.seedBundledDefault = seed ? seed : [](Library&) -> tovrani::Task<> { co_return; };
        d.track = [this](const QString& name, const std::optional<QVariantMap>& properties) { events.push_back({name, properties}); };
        d.setExternalIdentity = [this](const std::optional<QString>& name) { externalIdentities << name; };
        return d;
    }

    // Builds the container and lets both start-up tasks finish.
    void startServices()
    {
        // The constructor runs neither start-up task before it returns, so spies attached right
        // after it cannot miss a signal.
        services = std::make_unique<AppServices>(dependencies());
        QSignalSpy bootstrap(services.get(), &AppServices::cloudUserBootstrapFinished);
        QSignalSpy seeded(services.get(), &AppServices::bundledDefaultSeedFinished);
        // The real seeder decodes the bundled clip and writes its thumbnail: seconds on a loaded machine.
        ASSERT_TRUE(bootstrap.wait(30000));
        // The two tasks may end in either order. wait() looks for a further emission, so it would
        // time out if the seed had already ended while the bootstrap was being waited for.
        if (seeded.isEmpty()) {
            ASSERT_TRUE(seeded.wait(30000));
        }
    }

    // Blocks until the coroutine has ended and hands back its result. An exception thrown in the
    // coroutine comes out of this call, which the EXPECT_ANY_THROW checks rely on.
    template <typename T>
    T run(tovrani::Task<T> task)
    {
        return tovrani::waitFor(task);
    }

    int countEvents(const QString& name) const
    {
        return int(std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.name == name; }));
    }

    // The account the fake starts with. The identity can be asked for whichever account is active,
    // so tests can still look up alice's pending changes after a switch to bob.
    UserProfileIdentity alice() const { return profile->identity("alice"); }

    // A library row with its files, as a download leaves it.
    void addLibraryItem(const QString& id, bool withThumbnail = true)
    {
        Lumaveil row = Lumaveil::inserted();
        row.identifier = id;
        row.title = id;
        row.appVersion = QStringLiteral("2.0");
        services->library().dataStore().saveLumaveil(row);
        // Opening a file for writing creates it but not its parent folder, so the folder has to
        // come first. The files stay empty: they only have to exist.
        QDir().mkpath(QFileInfo(services->library().assetURL(id)).path());
        QFile(services->library().assetURL(id)).open(QIODevice::WriteOnly);
        // Without the thumbnail the item counts as incomplete, which the sync test uses to have a
        // pending addition dropped.
        if (withThumbnail) {
            QDir().mkpath(QFileInfo(services->library().thumbnailURL(id)).path());
            QFile(services->library().thumbnailURL(id)).open(QIODevice::WriteOnly);
        }
    }
};

} // namespace

// Construction may report the first page but must not touch the profile or the cloud; that work
// waits for the event loop. A caller can thus connect to the container before anything
// asynchronous happens.
TEST_F(ServicesFixture, BuildsInOrderAndRunsNoStartUpTaskBeforeReturning)
{
    platform::ScopedLogCapture capture;
    // Built by hand, because startServices() would wait for the very tasks that must not have run
    // yet.
    services = std::make_unique<AppServices>(dependencies());
    EXPECT_EQ(services->cloudUserBootstrapGeneration(), 0u);
    EXPECT_TRUE(apptest::messagesContaining(capture, "AppServices: Waiting for CloudKit availability check...").isEmpty());
    EXPECT_TRUE(profile->calls.isEmpty());
    EXPECT_EQ(&services->playerManager(), &players);
    // The router reported its first page.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "page_viewed");
    EXPECT_EQ(events[0].properties->value("page"), "discover");

    // No event loop has run since the construction, so the bootstrap is still to come and the spy
    // sees its end.
    QSignalSpy bootstrap(services.get(), &AppServices::cloudUserBootstrapFinished);
    ASSERT_TRUE(bootstrap.wait(5000));
    EXPECT_EQ(apptest::messagesContaining(capture, "AppServices: Waiting for CloudKit availability check...").size(), 1);
    EXPECT_EQ(externalIdentities.last(), QString("alice"));

    // An account change reported by the profile reaches the reload.
    profile->switchAccount(QString("bob"));
    run(profile->accountChange());
    EXPECT_EQ(externalIdentities.last(), QString("bob"));
    // Still one after the reload for bob: an account change does not repeat the availability check
    // made at start-up.
    EXPECT_EQ(cloud->availabilityChecks, 1);
}

TEST_F(ServicesFixture, UnavailableCloudUsesTheDeviceInterests)
{
    // Set before the container starts, since the bootstrap asks for availability only during
    // start-up.
    cloud->canWrite = false;
    settings.interests().set({LumaveilInterest::anime, LumaveilInterest::nature});
    platform::ScopedLogCapture capture;
    startServices();
    EXPECT_EQ(apptest::messagesContaining(capture, "AppServices: CloudKit not available, skipping user data load").size(), 1);
    EXPECT_FALSE(profile->calls.contains("refreshIdentity"));
    // Exactly one entry, and it is empty: the identity is cleared once and no name follows.
    EXPECT_EQ(externalIdentities, QList<std::optional<QString>>{std::nullopt});
    EXPECT_EQ(profile->published, (std::set<LumaveilInterest>{LumaveilInterest::anime, LumaveilInterest::nature}));
}

// A second run is started from inside the first one's profile load. The first must notice that it
// is outdated and return no name, while the second goes on to publish bob.
TEST_F(ServicesFixture, AnAccountChangeDuringTheProfileLoadOutdatesTheRun)
{
    startServices();
    // Serves as a probe: a run that wrongly went on to replay alice's changes would push this
    // removal and leave it in the call list.
    outbox->enqueueLibraryRemoval("gone", profile->identity("alice"));
    externalIdentities.clear();
    profile->calls.clear();
    bool switched = false;
    profile->hook = [&](const QString& step) {
        // The reload loads a profile too and so enters the hook again. Without the flag each load
        // would start another reload.
        if (step == "loadProfile" && !switched) {
            switched = true;
            profile->switchAccount(QString("bob"));
            // Spawned and not waited for, because the hook is called from within a step of the
            // first run, which has to continue while the newer run is under way.
            tovrani::spawn(services->reloadCloudKitUserDataAfterAccountChange());
        }
    };
    const auto first = run(services->loadAndReplayCurrentCloudKitUser());
    EXPECT_FALSE(first);
    // run() waited for the first run only; the spawned one ends at some later time, hence the
    // polling.
    QTRY_COMPARE_WITH_TIMEOUT(externalIdentities.last(), std::optional<QString>("bob"), 5000);
    // The outdated run replayed nothing for alice.
    EXPECT_FALSE(profile->calls.contains("removeLibraryItem:gone@alice"));
}

// The start-up run, outdated by an account change during its profile load, ends first: the end announced
// is the newer run's, once.
TEST_F(ServicesFixture, AnOutdatedStartUpRunDoesNotAnnounceTheBootstrapEnd)
{
    bool switched = false;
    profile->hook = [&](const QString& step) {
        if (step == "loadProfile" && !switched) {
            switched = true;
            profile->switchAccount(QString("bob"));
            tovrani::spawn(services->reloadCloudKitUserDataAfterAccountChange());
        }
    };
    // The hook is in place before construction, so it catches the start-up run itself.
    services = std::make_unique<AppServices>(dependencies());
    QList<std::optional<QString>> identityAtEnd;
    // Records the identity at the moment of the signal. A premature signal from the outdated run
    // would add an entry of its own or one without bob.
    QObject::connect(services.get(), &AppServices::cloudUserBootstrapFinished, [&] { identityAtEnd << externalIdentities.last(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !identityAtEnd.isEmpty(); }, 5000));
    EXPECT_EQ(identityAtEnd, QList<std::optional<QString>>{QString("bob")});

    // Later runs are no start-up's end.
    profile->switchAccount(QString("carol"));
    run(services->reloadCloudKitUserDataAfterAccountChange());
    EXPECT_EQ(externalIdentities.last(), QString("carol"));
    EXPECT_EQ(identityAtEnd.size(), 1);
}

// The account changes after the changes were synced but before the identity is confirmed. The run
// must then clear the external identity instead of publishing a name that is no longer current.
TEST_F(ServicesFixture, AnAccountChangeBetweenTheTwoIdentityChecksPublishesNothing)
{
    startServices();
    externalIdentities.clear();
    int refreshes = 0;
    // The third refresh is the confirmation only as long as the run refreshes exactly twice before
    // it. A step that adds or removes a refresh moves the switch elsewhere, and this count has to
    // follow. No reload is started here, so the run has to find the change by itself.
    profile->hook = [&](const QString& step) {
        if (step == "refreshIdentity" && ++refreshes == 3) // the run's own, the sync's, then the confirmation
            profile->account = QString("mallory");
    };
    platform::ScopedLogCapture capture;
    EXPECT_FALSE(run(services->loadAndReplayCurrentCloudKitUser()));
    EXPECT_EQ(externalIdentities.last(), std::nullopt);
    EXPECT_EQ(
        apptest::messagesContaining(capture, "AppServices: iCloud account changed during bootstrap; external identity was not published").size(), 1);

    // A failed profile load still replays and publishes.
    profile->hook = nullptr;
    profile->account = QString("alice");
    // A failed load differs from an outdated run: the account is still confirmed as alice, so her
    // queued removal goes out and her name is published.
    profile->failing = {"loadProfile"};
    outbox->enqueueLibraryRemoval("gone", alice());
    EXPECT_EQ(run(services->loadAndReplayCurrentCloudKitUser()), QString("alice"));
    EXPECT_TRUE(profile->calls.contains("removeLibraryItem:gone@alice"));
}

// A selection leaves the device only if it is still the latest one saved and the active user is
// the one it was saved for. Otherwise the pending flag stays set, so that a later sync can try
// again.
TEST_F(ServicesFixture, InterestSelectionsAreHandedOverOnlyWhenLatestAndConfirmed)
{
    startServices();
    const std::set<LumaveilInterest> a{LumaveilInterest::cute};
    const std::set<LumaveilInterest> b{LumaveilInterest::gaming, LumaveilInterest::scifi};

    // A then B while A's sync waits for the identity: only B reaches the outbox.
    services->savePendingInterests(a);
    // The task gets A while A is the latest selection but is finished after B was saved, so by the
    // time it could hand A over, A is out of date.
    auto syncA = services->syncPendingInterests(a);
    services->savePendingInterests(b);
    run(std::move(syncA));
    // The flag now stands for B, which has not been sent; clearing it at the end of A's sync would
    // lose B.
    EXPECT_TRUE(settings.pendingInterestsSync().value());
    EXPECT_FALSE(profile->calls.contains("pushInterests:cute@alice"));
    run(services->syncPendingInterests(b));
    EXPECT_FALSE(settings.pendingInterestsSync().value());
    EXPECT_TRUE(profile->calls.contains("pushInterests:gaming,sci-fi@alice"));
    // Handed to the outbox and pushed in the same sync, so nothing is left waiting.
    EXPECT_FALSE(outbox->pendingChanges(alice()).interests);

    // Another set than the ownership's: nothing pushed.
    services->savePendingInterests(a);
    run(services->syncPendingInterests(b));
    EXPECT_TRUE(settings.pendingInterestsSync().value());

    // The account changes between selection and sync: the lookup throws and the outbox stays untouched.
    services->savePendingInterests(a);
    profile->switchAccount(QString("bob"));
    run(services->syncPendingInterests(a));
    EXPECT_TRUE(settings.pendingInterestsSync().value());
    EXPECT_FALSE(outbox->pendingChanges(alice()).interests);

    // Without a confirmed user there is no ownership.
    services->savePendingInterests(b);
    EXPECT_FALSE(services->pendingInterestsOwnership());
}

// The pending flag decides which side wins. Each case sets up differing values on the two sides,
// so that the result shows where it came from.
TEST_F(ServicesFixture, ReconciliationTable)
{
    startServices();
    settings.interests().set({LumaveilInterest::cute});
    profile->profileInterests = {LumaveilInterest::nature};
    profile->published = {LumaveilInterest::nature};

    // Pending: the device's cute has not been sent yet, so it replaces nature in the profile and
    // stays on the device.
    settings.pendingInterestsSync().set(true);
    run(services->reconcileInterests(alice()));
    EXPECT_EQ(profile->published, std::set<LumaveilInterest>{LumaveilInterest::cute});
    EXPECT_EQ(settings.interests().value(), std::set<LumaveilInterest>{LumaveilInterest::cute});

    // Nothing pending: the profile's empty set is taken as a real answer and clears cute on the
    // device.
    settings.pendingInterestsSync().set(false);
    profile->published = {};
    run(services->reconcileInterests(alice()));
    EXPECT_TRUE(profile->published.empty());
    EXPECT_TRUE(settings.interests().value().empty()) << "the profile wins, even when it holds none";

    // The identity passed in is not the active one. The device's cute is published even though no
    // sync is pending, and the empty set from the case before does not overwrite it.
    settings.interests().set({LumaveilInterest::cute});
    run(services->reconcileInterests(profile->identity("bob")));
    EXPECT_EQ(profile->published, std::set<LumaveilInterest>{LumaveilInterest::cute});
}

// The removal is noted before the local files go, so a local failure has to put the notes back
// exactly as they were, both in the outbox and in the device set.
TEST_F(ServicesFixture, DeletionFeedsTheOutboxOrTheDeviceSetAndRollsBack)
{
    startServices();
    addLibraryItem("item-1");
    run(services->deleteLibraryItem("item-1"));
    EXPECT_FALSE(services->library().lumaveil("item-1"));
    EXPECT_TRUE(profile->calls.contains("removeLibraryItem:item-1@alice"));
    EXPECT_TRUE(outbox->pendingChanges(alice()).libraryRemovals.empty());

    // A failing local deletion restores the pending addition.
    outbox->enqueueLibraryAddition("missing", alice());
    // No library row has this id, so the local deletion throws. The addition queued just before
    // must survive the attempt.
    EXPECT_ANY_THROW(run(services->deleteLibraryItem("missing")));
    EXPECT_EQ(outbox->pendingChanges(alice()).libraryAdditions, std::set<QString>{"missing"});

    // Without a confirmed identity the deletion goes to the device set; a failure takes it out again.
    profile->switchAccount(std::nullopt);
    EXPECT_ANY_THROW(run(services->deleteLibraryItem("missing")));
    EXPECT_TRUE(settings.pendingProfileLibraryRemovalIds().value().empty());
    // This time the id was in the set before the attempt. The rollback may take out only what the
    // attempt itself added, so the earlier entry has to remain.
    settings.pendingProfileLibraryRemovalIds().set({"missing"});
    EXPECT_ANY_THROW(run(services->deleteLibraryItem("missing")));
    EXPECT_EQ(settings.pendingProfileLibraryRemovalIds().value(), std::set<QString>{"missing"});
    addLibraryItem("item-2");
    run(services->deleteLibraryItem("item-2"));
    EXPECT_EQ(settings.pendingProfileLibraryRemovalIds().value(), (std::set<QString>{"item-2", "missing"}));
}

// Pending changes are checked against the library before they are pushed: an addition needs a
// complete item, and a removal is dropped if the item is there again. Dropped entries leave the
// outbox as pushed ones do.
TEST_F(ServicesFixture, SyncDropsWhatTheDeviceNoLongerBacksAndStopsFavouritesAtASwitch)
{
    startServices();
    addLibraryItem("complete");
    addLibraryItem("no-thumbnail", false);
    addLibraryItem("back-again");
    outbox->enqueueLibraryAddition("complete", alice());
    outbox->enqueueLibraryAddition("no-thumbnail", alice());
    outbox->enqueueLibraryRemoval("back-again", alice());
    outbox->setPendingFavorite("f1", true, alice());
    outbox->setPendingFavorite("f2", false, alice());
    ProfileSyncOutbox::PendingChanges changes = outbox->pendingChanges(alice());
    // Written straight into the stored changes so that they hold a name that is no known interest.
    // The sync filters it out and pushes only anime.
    changes.interests = QStringList{"anime", "bogus"};
    outbox->store(changes, alice());

    // The account switches during the first favourite push: the second waits for alice's next sync.
    profile->hook = [&](const QString& step) {
        // The push of f1 is already under way and counts as done. The account is looked at again
        // before f2, which therefore stays queued for alice.
        if (step.startsWith("setFavorite:f1"))
            profile->switchAccount(QString("bob"));
    };
    run(services->syncPendingProfileChanges(alice()));
    EXPECT_TRUE(profile->calls.contains("setFavorite:f1=1"));
    EXPECT_FALSE(profile->calls.contains("setFavorite:f2=0"));
    const auto after = outbox->pendingChanges(alice());
    EXPECT_EQ(after.favoriteStates.count("f2"), 1u);
    EXPECT_TRUE(profile->calls.contains("addLibraryItem:complete@alice"));
    EXPECT_FALSE(profile->calls.contains("addLibraryItem:no-thumbnail@alice"));
    EXPECT_TRUE(after.libraryAdditions.empty());
    EXPECT_TRUE(after.libraryRemovals.empty());
    EXPECT_TRUE(profile->calls.contains("pushInterests:anime@alice"));
    EXPECT_FALSE(after.interests);

    // A sync for an identity that is no longer active pushes nothing.
    profile->calls.clear();
    profile->hook = nullptr;
    run(services->syncPendingProfileChanges(alice()));
    // The refresh shows bob instead of alice and the sync ends there. The exact list also rules
    // out any other profile call.
    EXPECT_EQ(profile->calls, QStringList{"refreshIdentity"});
    EXPECT_EQ(outbox->pendingChanges(alice()).favoriteStates.count("f2"), 1u);
}

// The callbacks and the export state are driven directly, as the editor would. The overlay follows
// the state with a delay, so its texts and progress are polled.
TEST_F(ServicesFixture, EditorResultsAndExportStatus)
{
    startServices();
    StatusOverlay& overlay = services->statusOverlay();
    LumaveilEditor& editor = services->lumaveilEditor();

    // A draft the library refuses: the error reaches the editor, no event, the overlay says why.
    QString out;
    bool threw = false;
    // The exception is caught inside the lambda, so captureStdout returns normally and the printed
    // line can be checked along with the throw.
    out = apptest::captureStdout([&] {
        try {
            editor.onDidCreate(LumaveilDraft{}, false);
        } catch (const std::exception&) {
            threw = true;
        }
    });
    EXPECT_TRUE(threw);
    EXPECT_TRUE(out.startsWith("❌ Failed to save lumaveil to library: ")) << out.toStdString();
    EXPECT_EQ(countEvents("lumaveil_created"), 0);
    QTRY_VERIFY_WITH_TIMEOUT(overlay.isShown(), 5000);
    EXPECT_TRUE(overlay.message().startsWith("Save failed: "));
    EXPECT_EQ(overlay.content()->style, StatusStyle::error);
    EXPECT_EQ(overlay.symbol(), "xmark.circle.fill");
    // Clears the error card, so that the next message can only come from the export state.
    overlay.dismiss();

    // Export status: start, progress, finish; a failed export shows its error instead.
    ExportState& state = editor.exportState;
    // Set before isExporting, because the operation decides the text of the card that the start
    // brings up: create gives one message, export_ another.
    state.operation = ExportOperation::create;
    state.isExporting = true;
    QTRY_COMPARE_WITH_TIMEOUT(overlay.message(), QString("Creating lumaveil..."), 5000);
    state.progress = 0.5f;
    // 0.5 and 0.25 are exact in float and in double, so the comparison loses nothing in the
    // conversion.
    QTRY_COMPARE_WITH_TIMEOUT(overlay.progressValue(), 0.5, 5000);
    // The preview clips after the main encode: the card names them and moves with their progress.
    state.progress = 1.0f;
    state.step = ExportStep::makingPreviews;
    state.progress = 0.0f;
    QTRY_COMPARE_WITH_TIMEOUT(overlay.message(), QString("Making previews..."), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(overlay.progressValue(), 0.0, 5000);
    state.progress = 0.25f;
    QTRY_COMPARE_WITH_TIMEOUT(overlay.progressValue(), 0.25, 5000);
    // Ending with no error set is what makes this a success.
    state.isExporting = false;
    QTRY_COMPARE_WITH_TIMEOUT(overlay.message(), QString("Lumaveil created!"), 5000);
    // Put back so that the next export starts with its own message and not with the one for
    // previews.
    state.step = ExportStep::encoding;
    EXPECT_EQ(overlay.content()->style, StatusStyle::success);

    state.operation = ExportOperation::export_;
    state.isExporting = true;
    QTRY_COMPARE_WITH_TIMEOUT(overlay.message(), QString("Exporting..."), 5000);
    // The error must be there before isExporting drops, since the end of the export chooses
    // between the success text and the error text.
    state.error = std::make_shared<tovrani::SimpleError>(QStringLiteral("Disk full"));
    state.isExporting = false;
    QTRY_COMPARE_WITH_TIMEOUT(overlay.message(), QString("Disk full"), 5000);
    // Lets events already queued run, so a success message arriving late would replace the text
    // and fail the next check.
    QTest::qWait(0);
    EXPECT_EQ(overlay.message(), "Disk full");
}

// The major version is the number in the first non-empty part between dots. In "..7" the empty
// parts are skipped and 7 is found; "x.2" gives 0 because its first part is no number and the 2 is
// not tried; 99999999999 does not fit an int and also gives 0.
TEST(ServicesVersionTests, MajorAppVersion)
{
    const std::pair<const char*, int> cases[] = {{"2.5", 2}, {"3", 3}, {"+4.1", 4}, {"-1", -1}, {"x.2", 0}, {"", 0}, {"..7", 7}, {"99999999999", 0}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(AppServices::majorAppVersion(text), expected) << text;
}

// A damaged settings file in a read-only folder can be neither read, set aside nor written: the default
// started here would stay in the app's memory, the player showing it play over the agent's black
// desktop. It is not started; the app shows what the agent shows.
TEST_F(ServicesFixture, BundledDefaultIsNotStartedWhileTheSharedSettingsCannotBeRead)
{
    realSeeder = true;
    const QString folder = dir.path() + "/config";
    // The damage has to be written before the folder is locked. The suite was opened earlier, so
    // it learns of the damage only through the synchronize() below.
    tovrani::testing::writeSettledFile(sharedSuite.filePath(), "bplist00 damaged beyond repair");
    tovrani::testing::ReadOnlyFolder readOnly(folder);
    // Permissions do not stop every user, root for instance; where the folder cannot be locked the
    // case cannot be staged, and the test is skipped with the reason.
    if (const QString reason = readOnly.makeReadOnly(); !reason.isEmpty())
        GTEST_SKIP() << reason.toStdString();
    sharedSuite.synchronize();
    // The precondition of the whole test: if the suite could still store its values, starting the
    // default would be right.
    ASSERT_FALSE(sharedSuite.isPersistent());
    platform::ScopedLogCapture capture;
    startServices();
    // Seeding still works, because the library lives in the data folder, which stays writable.
    // Only the start of playback is held back.
    ASSERT_TRUE(services->library().lumaveil(defaultID));
    EXPECT_EQ(players.configuration().value().playbackState, PlaybackState::stopped);
    // A fresh suite and manager over the same folder see what a separate process would, and the
    // app's own view must match it.
    platform::UserDefaults agentSuite{"Z8M4Q2XK7T.group.com.tovrani.Lumaveil", folder};
    EXPECT_EQ(PlayerManager(agentSuite, false, screens).configuration().value(), players.configuration().value());
    EXPECT_EQ(apptest::messagesContaining(capture, "Not starting the bundled default Lumaveil").size(), 1);
}

TEST_F(ServicesFixture, BundledDefaultIsSeededAndStartedOnAFreshInstallation)
{
    realSeeder = true;
    platform::ScopedLogCapture capture;
    startServices();
    ASSERT_TRUE(services->library().lumaveil(defaultID)) << "the default item is in the library";
    const PlayerConfiguration configuration = players.configuration().value();
    EXPECT_EQ(configuration.playbackState, PlaybackState::playing);
    EXPECT_EQ(configuration.mode, DisplayMode::mirrored);
    ASSERT_EQ(configuration.mirrored.items.size(), 1u);
    EXPECT_EQ(configuration.mirrored.items[0].lumaveilId, defaultID);
    EXPECT_EQ(configuration.mirrored.index, 0);
    EXPECT_EQ(configuration.mirrored.playbackMode, PlayerConfiguration().mirrored.playbackMode);
    EXPECT_EQ(configuration.mirrored.playbackMode, PlaybackMode::loops(1));
    EXPECT_EQ(apptest::messagesContaining(capture, "Started bundled default Lumaveil in mirrored playback").size(), 1);
    // It was written for the agent too.
    platform::UserDefaults agentView{"Z8M4Q2XK7T.group.com.tovrani.Lumaveil", dir.path() + "/config"};
    // Read through a new suite object, so the value comes from the stored settings and not from
    // the memory of sharedSuite.
    EXPECT_TRUE(agentView.value("playerConfiguration").isValid());

    // A playable current item, even stopped, is never replaced.
    PlayerConfiguration stopped = configuration;
    stopped.playbackState = PlaybackState::stopped;
    players.save(stopped);
    services->startBundledDefaultLumaveilIfNeeded();
    EXPECT_EQ(players.configuration().value().playbackState, PlaybackState::stopped);

    // An index past the end does not count: the default starts again.
    PlayerConfiguration pastEnd = stopped;
    // The queue holds one item, so index 5 names no current item even though a playable one is in
    // the list.
    pastEnd.mirrored.index = 5;
    players.save(pastEnd);
    EXPECT_FALSE(services->hasPlayableConfiguredItem());

    // Versions: 2.5 without checksum plays, 3 without does not.
    auto item = *services->library().playlistItem(defaultID);
    item.appVersion = "2.5";
    item.checksum = std::nullopt;
    EXPECT_TRUE(services->isPlayableLibraryItem(item));
    item.appVersion = "3";
    EXPECT_FALSE(services->isPlayableLibraryItem(item));
    item.checksum = QString("abc");
    EXPECT_TRUE(services->isPlayableLibraryItem(item));

    // After the user deleted it: no seed, no start, no profile seed.
    run(services->deleteLibraryItem(defaultID));
    // An empty configuration would normally call for the default, so a stopped state afterwards
    // shows that the user's deletion is respected.
    players.save(PlayerConfiguration());
    run(services->seedBundledDefaultLumaveilLocally());
    EXPECT_FALSE(services->library().lumaveil(defaultID));
    EXPECT_EQ(players.configuration().value().playbackState, PlaybackState::stopped);
    profile->calls.clear();
    // Emptied so that the missing addition cannot be explained by the profile already holding the
    // item.
    profile->profileLibrary.clear();
    run(services->seedDefaultLumaveilInProfile(alice()));
    EXPECT_FALSE(profile->calls.contains("addLibraryItem:" + defaultID + "@alice"));
}

// A queue whose current item cannot play keeps the user's items: it moves on to its first playable
// item, and only a queue with none gets the default, in front of its own items, in its own mode.
TEST_F(ServicesFixture, AnUnplayableCurrentItemGivesWayWithoutLosingTheQueue)
{
    realSeeder = true;
    startServices();
    const PlaylistItem playable = *services->library().playlistItem(defaultID);
    // Builds an item whose id is not in the library and whose files do not exist, so it cannot
    // play. The number keeps the items distinct, which lets the later comparisons notice a changed
    // order.
    const auto gone = [](int i) {
        return PlaylistItem{QStringLiteral("gone-%1").arg(i), QStringLiteral("Gone"),
            QUrl::fromLocalFile(QStringLiteral("/nonexistent/%1.mov").arg(i)), QUrl::fromLocalFile(QStringLiteral("/nonexistent/%1.png").arg(i)),
            LumaveilType::video, QStringLiteral("2.0"), std::nullopt, std::nullopt};
    };
    const QUuid display("{10000000-0000-4000-8000-000000000001}");
    const QUuid source = QUuid::createUuid();
    // holdsPlayable puts the one playable item at position 700 of 1500, far behind the current
    // index of 3.
    struct Row {
        const char* name;
        DisplayMode mode;
        bool holdsPlayable;
        std::size_t count = 1500;
    };
    for (const Row& row :
        {Row{"mirrored, a playable item later", DisplayMode::mirrored, true}, Row{"individual, a playable item later", DisplayMode::individual, true},
            Row{"mirrored, nothing playable", DisplayMode::mirrored, false}, Row{"individual, nothing playable", DisplayMode::individual, false},
            // The default in front of a full queue pushes its last item out, as the next read would.
            Row{"a full queue, nothing playable", DisplayMode::mirrored, false, PlayerQueue::maxItems}}) {
        PlayerQueue queue;
        for (std::size_t i = 0; i < row.count; ++i)
            queue.items.push_back(i == 700 && row.holdsPlayable ? playable : gone(int(i)));
        // Position 3 holds an unplayable item in every row, so each one forces a choice.
        queue.index = 3;
        // A source playlist and a playback mode that differ from the default's, to show that both
        // survive the change.
        queue.sourcePlaylistId = source;
        queue.playbackMode = PlaybackMode::duration(60);
        PlayerConfiguration stored;
        stored.playbackState = PlaybackState::playing;
        stored.mode = row.mode;
        if (row.mode == DisplayMode::mirrored)
            stored.mirrored = queue;
        else
            stored.individual[display] = queue;
        players.save(stored);

        services->startBundledDefaultLumaveilIfNeeded();
        // A new manager reads the configuration from the suite, so a change made only in memory
        // would show up as a difference.
        const PlayerConfiguration after = PlayerManager(sharedSuite, false, screens).configuration().value();
        // What the next start reads is what this one plays.
        EXPECT_EQ(after, players.configuration().value()) << row.name;
        EXPECT_EQ(after.mode, row.mode) << row.name;
        const PlayerQueue& now = row.mode == DisplayMode::mirrored ? after.mirrored : after.individual.at(display);
        EXPECT_EQ(now.sourcePlaylistId, source) << row.name;
        EXPECT_EQ(now.playbackMode, PlaybackMode::duration(60)) << row.name;
        if (row.holdsPlayable) {
            EXPECT_EQ(now.items, queue.items) << row.name;
            EXPECT_EQ(now.index, 700) << row.name;
        } else {
            // One place is reserved for the default. A queue of maxItems keeps its first maxItems
            // - 1 entries and is full again with the default in front; a shorter queue loses
            // nothing.
            const std::size_t kept = std::min(row.count, PlayerQueue::maxItems - 1);
            ASSERT_EQ(now.items.size(), kept + 1) << row.name;
            EXPECT_EQ(now.items.front().lumaveilId, defaultID) << row.name;
            EXPECT_EQ(std::vector<PlaylistItem>(now.items.begin() + 1, now.items.end()),
                std::vector<PlaylistItem>(queue.items.begin(), queue.items.begin() + std::ptrdiff_t(kept)))
                << row.name;
            EXPECT_EQ(now.index, 0) << row.name;
        }
    }
}

// After the data folder moved, every stored url names the old place, but the agent plays the items by
// their ids inside the current library: launch leaves such a queue exactly as it is.
TEST_F(ServicesFixture, AQueueTheAgentPlaysByIdAfterTheDataFolderMovedIsLeftAlone)
{
    realSeeder = true;
    startServices();
    PlaylistItem moved = *services->library().playlistItem(defaultID);
    moved.url = QUrl::fromLocalFile(QStringLiteral("/old/home/.local/share/Lumaveil/Library/Assets/") + defaultID + QStringLiteral(".mov"));
    moved.thumbnailUrl =
        QUrl::fromLocalFile(QStringLiteral("/old/home/.local/share/Lumaveil/Library/Thumbnails/") + defaultID + QStringLiteral(".heic"));
    EXPECT_TRUE(services->isPlayableLibraryItem(moved));

    PlayerQueue queue;
    // Eleven copies of the same item with index 3: a restart with the default, a moved index or a
    // rewritten url would each make the stored queue differ.
    for (int i = 0; i < 11; ++i)
        queue.items.push_back(moved);
    queue.index = 3;
    PlayerConfiguration stored;
    stored.playbackState = PlaybackState::playing;
    stored.mirrored = queue;
    players.save(stored);
    // Started only now, because the fresh start above already logged that the default was started.
    platform::ScopedLogCapture capture;
    services->startBundledDefaultLumaveilIfNeeded();
    const PlayerConfiguration after = PlayerManager(sharedSuite, false, screens).configuration().value();
    EXPECT_EQ(after.mirrored, queue);
    EXPECT_TRUE(apptest::messagesContaining(capture, "Started bundled default").isEmpty());

    // A file outside the library is not what the agent plays: with the library's own video gone, the
    // item cannot play wherever its url points.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(defaultID + QStringLiteral(".mov"));
    // The copy is made while the library still has its video, so the url below names a file that
    // really exists. Only the library's own file is missing when the item is checked.
    ASSERT_TRUE(QFile::copy(services->library().assetURL(defaultID), outside));
    ASSERT_TRUE(QFile::remove(services->library().assetURL(defaultID)));
    PlaylistItem copied = moved;
    copied.url = QUrl::fromLocalFile(outside);
    EXPECT_FALSE(services->isPlayableLibraryItem(copied));
}

// The default goes into the profile only if its record is known to exist and the cloud can be
// written to. A missing record, a failed lookup and a cloud without write access each end without
// a profile call.
TEST_F(ServicesFixture, ProfileSeedNeedsTheCloudRecord)
{
    startServices();
    profile->profileLibrary.clear();
    profile->calls.clear();
    cloud->record = FakeCloud::Record::missing;
    platform::ScopedLogCapture capture;
    run(services->seedDefaultLumaveilInProfile(alice()));
    EXPECT_TRUE(profile->calls.isEmpty());
    EXPECT_EQ(
        apptest::messagesContaining(capture, "Skipping default Lumaveil profile seed because record does not exist in this CloudKit environment")
            .size(),
        1);

    cloud->record = FakeCloud::Record::failing;
    run(services->seedDefaultLumaveilInProfile(alice()));
    EXPECT_EQ(
        apptest::messagesContaining(capture, "Skipping default Lumaveil profile seed because record lookup failed: The network failed").size(), 1);

    cloud->record = FakeCloud::Record::present;
    // The record is present now, so the missing write access alone has to stop the seed.
    cloud->canWrite = false;
    run(services->seedDefaultLumaveilInProfile(alice()));
    EXPECT_TRUE(profile->calls.isEmpty());
    cloud->canWrite = true;
    run(services->seedDefaultLumaveilInProfile(alice()));
    // The call list was never cleared between the cases, so this single entry also shows that none
    // of the earlier attempts added anything.
    EXPECT_EQ(profile->calls, QStringList{"addLibraryItem:" + defaultID + "@alice"});
    EXPECT_EQ(apptest::messagesContaining(capture, "Ensured default Lumaveil exists in CloudKit profile library").size(), 1);
}
