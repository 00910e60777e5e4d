// The first-run flow: its pages and buttons by flow, the styles page's rules, and the whole flow in the
// window's overlay over a service container (chip clicks, the four buttons, completion once).
#include "AppTestSupport.h"
#include "ServicesTestSupport.h"

#include "Analytics/Analytics.h"
#include "Lumaveil/App/Onboarding/LumaveilOnboardingFlow.h"
#include "Lumaveil/App/Root/AppNavigationModel.h"
#include "Lumaveil/App/Routing/OnboardingManager.h"
#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/Playback/PlayerManager.h"
#include "Lumaveil/Store/MainSettings.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/Screens/FakeScreenProvider.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"
#include "TovraniProduct/Onboarding/OnboardingPager.h"

#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaveil;
using Flow = OnboardingManager::Flow;
using Interests = std::set<LumaveilInterest>;

namespace {

// Runs the flow's model alone, with no window and no service container. Members are built in
// declaration order and each takes the one before it: the suite needs the directory, the settings
// need the suite and the manager needs the settings, so they can't be reordered freely.
struct OnboardingFlowModelTest : ::testing::Test {
    QTemporaryDir dir;
    platform::UserDefaults suite{MainSettings::suiteName, dir.path()};
    MainSettings settings{suite};
    OnboardingManager manager{settings};
    // Stands in for the profile: the flow reads, writes and observes this value through the
    // functions from services().
    tovrani::Published<Interests> profile{Interests{}};
    // Counts only calls to the write function. A test that assigns to profile directly leaves it
    // alone, which keeps the flow's own writes apart from changes made elsewhere.
    int writes = 0;

    // Wires the flow to the fixture in the order read, write, subscribe, manager. The functions
    // capture the fixture by this, so a flow built from them must end before the fixture does; the
    // tests hold it as a local for that reason.
    LumaveilOnboardingFlow::Services services()
    {
        return {[this] { return profile.value(); },
            [this](Interests interests) {
                ++writes;
                profile = std::move(interests);
            },
            [this](std::function<void()> changed) { return profile.sink([changed = std::move(changed)](const Interests&) { changed(); }); },
            &manager};
    }
};

} // namespace

TEST_F(OnboardingFlowModelTest, TheActiveFlowChoosesThePagesAndTheLastButtonsTitle)
{
    // Nothing is stored in the fresh directory, so the manager starts in the first run.
    LumaveilOnboardingFlow flow(services());
    const QStringList firstRun{"welcome", "styles", "browse", "lockScreen"};
    ASSERT_EQ(manager.activeFlow(), Flow::firstRun);
    EXPECT_EQ(flow.pages(), firstRun);
    EXPECT_EQ(flow.completeButtonTitle(), QStringLiteral("Start Using Lumaveil"));

    // Made after the first checks, so it counts just the two changes below: first run to no flow,
    // then no flow to the styles flow.
    QSignalSpy flowChanges(&flow, &LumaveilOnboardingFlow::flowChanged);
    manager.completeOnboarding(); // no flow: the first-run pages still
    EXPECT_EQ(flow.pages(), firstRun);
    EXPECT_EQ(flow.completeButtonTitle(), QStringLiteral("Start Using Lumaveil"));
    // One style is fewer than three, and the first run has just been completed, so the manager
    // asks for styles alone.
    manager.updateFlow({LumaveilInterest::cute});
    ASSERT_EQ(manager.activeFlow(), Flow::interestSelectionRequired);
    EXPECT_EQ(flowChanges.count(), 2);
    EXPECT_EQ(flow.pages(), QStringList{"styles"});
    EXPECT_EQ(flow.completeButtonTitle(), QStringLiteral("Save Styles"));

    // Shown on its own, without the application's services.
    LumaveilOnboardingFlow alone(LumaveilOnboardingFlow::Services{});
    // With an empty Services there is no manager to name a flow and no profile to write to: the
    // pages fall back to the first run's, and the flow holds the toggled style itself.
    EXPECT_EQ(alone.pages(), firstRun);
    alone.toggle(QStringLiteral("nature"));
    EXPECT_EQ(alone.selectionCount(), 1);
}

TEST_F(OnboardingFlowModelTest, TheStylesButtonWaitsForThreeAndEveryPressWritesTheProfile)
{
    // Set before the flow is built, so the selected chip below must come from reading the profile
    // and not from a toggle.
    profile = Interests{LumaveilInterest::anime};
    LumaveilOnboardingFlow flow(services());
    // Index 1 is the anime chip, so this check depends on the order of the chips.
    EXPECT_TRUE(flow.chips()[1].toMap().value("selected").toBool()) << "interests on the profile show selected";
    EXPECT_TRUE(flow.stylesSubtitle().endsWith(QStringLiteral("Choose at least 3 styles.")));
    QSignalSpy changes(&flow, &LumaveilOnboardingFlow::interestsChanged);

    // One press and the state expected after it. Rows build on each other, so moving or dropping
    // one changes what the later ones must expect.
    struct Step {
        const char* press; // an interest, "all", or "" for the starting state
        int count;
        const char* message;
        const char* bulk;
    };
    // The message counts down from three: with 1 chosen it asks for 2 more, and from 3 on it is
    // empty. "all" selects everything unless everything is already selected: from 3 it goes to 8,
    // and from 8 to 0. The bulk label turns to "Clear" at 8 and not at 3.
    const std::vector<Step> steps{
        {"", 1, "Choose 2 more to continue", "Select all"},
        {"anime", 0, "Choose 3 more to continue", "Select all"}, // the page's picker lets the last one go
        {"cute", 1, "Choose 2 more to continue", "Select all"},
        {"nature", 2, "Choose 1 more to continue", "Select all"},
        {"sci-fi", 3, "", "Select all"},
        {"all", 8, "", "Clear"},
        {"all", 0, "Choose 3 more to continue", "Select all"},
    };
    int presses = 0;
    for (const Step& s : steps) {
        const QString press = QString::fromLatin1(s.press);
        if (press == QLatin1String("all"))
            flow.toggleAll();
        else if (!press.isEmpty())
            flow.toggle(press);
        // The starting row presses nothing, so the seven rows make six presses.
        presses += press.isEmpty() ? 0 : 1;
        EXPECT_EQ(flow.selectionCount(), s.count) << s.press;
        EXPECT_EQ(flow.stylesButtonEnabled(), s.count >= 3) << s.press;
        EXPECT_EQ(flow.stylesValidationMessage(), QString::fromLatin1(s.message)) << s.press;
        EXPECT_EQ(flow.bulkLabel(), QString::fromLatin1(s.bulk)) << s.press;
    }
    // One write and one signal for each press, even where "all" moves several styles together:
    // five on the way from 3 to 8, eight on the way back to 0.
    EXPECT_EQ(writes, presses);
    EXPECT_EQ(changes.count(), presses);

    // A change made elsewhere (the account's interests arriving) reaches the page.
    profile = Interests{LumaveilInterest::gaming, LumaveilInterest::fantasy, LumaveilInterest::abstract};
    // The assignment goes round the write function, so this one extra signal can only come through
    // the flow's subscription to the profile.
    EXPECT_EQ(changes.count(), presses + 1);
    EXPECT_TRUE(flow.stylesButtonEnabled());
}

TEST(OnboardingFlowLayout, ThePagerHasTheFlowsFixedLayout)
{
    // The layout depends on neither profile nor manager, so empty services will do. The flow stays
    // a named local because the configuration below is reached through it.
    LumaveilOnboardingFlow flow(LumaveilOnboardingFlow::Services{});
    const tovrani::OnboardingViewConfiguration& c = *flow.pagerConfiguration();
    // The width is also the distance the page strip travels per page: the overlay tests below
    // expect page n to rest at -510 × n.
    EXPECT_EQ(c.size, QSizeF(510, 515));
    EXPECT_EQ((std::vector<qreal>{c.pagePaddingTop, c.pagePaddingLeading, c.pagePaddingBottom, c.pagePaddingTrailing}),
        (std::vector<qreal>{26, 34, 24, 34}));
    EXPECT_DOUBLE_EQ(c.pageAnimationDuration, 0.32);
    EXPECT_EQ(
        (std::vector<qreal>{c.actionSpacing, c.actionMaxWidth, c.validationSpacing, c.customHeaderSpacing}), (std::vector<qreal>{16, 300, 6, 16}));
    EXPECT_EQ(c.actionAlignment, int(Qt::AlignCenter));
    EXPECT_FALSE(c.showsPageIndicator);
}

namespace {

// The window's onboarding overlay over a service container of fakes, installed as the shared one (the
// flow reaches its interests and onboarding manager through it, as in the application).
struct OnboardingOverlayTest : ::testing::Test {
    // Declared first and so destroyed last, after the suites that keep their values under it.
    QTemporaryDir dir;
    // Read as a member initialiser, which runs before the constructor's body replaces the
    // variable; the destructor puts this value back.
    QByteArray savedData = qgetenv("XDG_DATA_HOME");
    platform::UserDefaults mainSuite{MainSettings::suiteName, dir.path() + "/config"};
    MainSettings settings{mainSuite};
    platform::UserDefaults sharedSuite{"Z8M4Q2XK7T.group.com.tovrani.Lumaveil", dir.path() + "/config"};
    platform::FakeScreenProvider screens;
    PlayerManager players{sharedSuite, false, screens};
    // Uses the main suite's name but a directory of its own, which keeps the queued profile
    // changes apart from the settings under /config.
    std::shared_ptr<ProfileSyncOutbox> outbox =
        std::make_shared<ProfileSyncOutbox>(std::make_shared<platform::UserDefaults>(MainSettings::suiteName, dir.path() + "/outbox"));
    std::shared_ptr<apptest::FakeProfile> profile = std::make_shared<apptest::FakeProfile>(outbox);
    // Borrowed: the shared slot owns the container once startServices() has installed it. The
    // pointer is valid until the destructor clears that slot.
    AppServices* services = nullptr;
    std::unique_ptr<AppNavigationModel> navigation;
    std::unique_ptr<tovrani::QuickHarness> harness;
    int completions = 0;

    // Must be in place before startServices() creates anything that looks up its data directory,
    // so that the services write under the temporary one.
    OnboardingOverlayTest() { qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/data")); }
    ~OnboardingOverlayTest() override
    {
        // The container's interest sync may still wait a turn on the profile when a test ends.
        static std::vector<std::shared_ptr<apptest::FakeProfile>> outliving;
        outliving.push_back(profile);
        // Taken down from the outside in: the window shows the navigation model, and the model
        // uses the container's router and onboarding manager, so the container goes last. The
        // settings and players it points to are members and are still alive here.
        harness.reset();
        navigation.reset();
        AppServices::installShared(nullptr);
        qputenv("XDG_DATA_HOME", savedData);
    }

    // Builds the container, installs it and returns once its start-up has finished, so that a test
    // begins from a settled onboarding state. It must run before showOverlay(), which needs the
    // navigation model. It returns void because the ASSERT macros require that.
    void startServices()
    {
        AppServices::Dependencies d;
        d.profile = profile;
        d.cloud = std::make_shared<apptest::FakeCloud>();
        d.outbox = outbox;
        // Passed as a plain pointer, like the player manager: the fixture keeps ownership, and the
        // destructor drops the container before either goes.
        d.settings = &settings;
        d.playerManager = &players;
        d.superviseAgent = false;
        d.makeCatalogManager = false;
        // Seeds nothing but still runs to its end, so the seed's finished signal arrives and can
        // be waited for.
        d.seedBundledDefault = [](Library&) -> tovrani::Task<> { co_return; };
        // The container's own tracking goes nowhere; the event counted by the tests reaches the
        // process-wide analytics client instead.
        d.track = [](const QString&, const std::optional<QVariantMap>&) {};
        d.setExternalIdentity = [](const std::optional<QString>&) {};
        auto container = std::make_unique<AppServices>(d);
        // Both spies are attached before the event loop gets a turn, so neither signal can slip by
        // between installing and waiting.
        QSignalSpy bootstrap(container.get(), &AppServices::cloudUserBootstrapFinished);
        QSignalSpy seeded(container.get(), &AppServices::bundledDefaultSeedFinished);
        // Taken before the move, which leaves the unique_ptr null.
        services = container.get();
        AppServices::installShared(std::move(container));
        ASSERT_TRUE(bootstrap.wait(5000));
        // The seed may finish while the bootstrap is being waited for. QSignalSpy::wait() reports
        // only a signal that arrives during the call, so waiting again for one already recorded
        // would time out.
        if (seeded.isEmpty()) {
            ASSERT_TRUE(seeded.wait(5000));
        }
        // The closure counts each completion before passing it on, which lets a test see that the
        // last button completes the flow exactly once.
        navigation = std::make_unique<AppNavigationModel>(services->router(), services->onboardingManager(), mainSuite, [this] {
            ++completions;
            services->completeOnboarding();
        });
    }

    QQuickItem* item(const QString& name) const { return harness->find<QQuickItem>(name); }

    void showOverlay(QSize size = {1280, 800})
    {
        harness = std::make_unique<tovrani::QuickHarness>();
        ASSERT_NE(harness->loadModule(QStringLiteral("Lumaveil.App"), QStringLiteral("OnboardingOverlay"),
                      {{QStringLiteral("navigation"), QVariant::fromValue(navigation.get())}}, size),
            nullptr)
            << harness->errors().toStdString();
        ASSERT_TRUE(harness->waitForFrame());
        // The card has grown in and the pager stands still on its page.
        ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("cardFrame"))->scale() == 1.0; }, 5000));
    }

    // The pager lives in the QML item, so it is looked up afresh on each call and follows the
    // overlay now shown.
    tovrani::OnboardingPager* pager() const { return item(QStringLiteral("onboardingFlow"))->property("pager").value<tovrani::OnboardingPager*>(); }

    // Clicks the middle of an item once the page strip has come to rest.
    void click(QQuickItem* target)
    {
        ASSERT_NE(target, nullptr);
        QQuickItem* strip = item(QStringLiteral("onboardingStrip"));
        // A click on a moving strip would land beside its target. Page 2, for example, rests at x
        // = -1020. qFuzzyCompare is unreliable when a value is 0, as it is on page 0, so both
        // sides are shifted by 1.
        ASSERT_TRUE(QTest::qWaitFor([&] { return qFuzzyCompare(strip->x() + 1, -pager()->currentPage() * 510.0 + 1); }, 5000));
        const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
        // A real mouse event at window coordinates, so a disabled or covered item reacts as it
        // would to a user, which calling the model directly would not show.
        QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centre);
    }
    void clickButton(int page) { click(item(QStringLiteral("onboardingButton%1").arg(page))); }
    void clickChip(const char* id) { click(item(QStringLiteral("styleChip_") + QString::fromLatin1(id))); }
    QString buttonTitle(int page) const { return item(QStringLiteral("onboardingButton%1").arg(page))->property("text").toString(); }
    bool buttonEnabled(int page) const { return item(QStringLiteral("onboardingButton%1").arg(page))->isEnabled(); }
    // Empty when the message is not showing, whatever text its reserved row holds.
    QString message(int page) const { return pager()->showsValidationMessage(page) ? pager()->messageRowText(page) : QString(); }

    static int pendingAnalytics()
    {
        // Without a client the count is 0. The client serves the whole process and keeps events
        // from earlier tests, so callers compare two readings and never rely on one alone.
        const auto client = tovrani::Analytics::client();
        return client ? client->pendingCount() : 0;
    }
    // A client that keeps every event (nothing is flushed on a clock that never moves).
    static void recordAnalytics()
    {
        // Static because the configuration keeps only its address, and the client goes on using it
        // after the test has ended.
        static tovrani::FakeClock clock;
        tovrani::AnalyticsClientConfiguration configuration;
        configuration.apiKey = QStringLiteral("onboarding-tests");
        configuration.serverUrl = QUrl(QStringLiteral("http://127.0.0.1:9/"));
        // Over a million events, so the queue never fills up far enough to be sent by size either.
        configuration.flushQueueSize = 1 << 20;
        configuration.clock = &clock;
        tovrani::Analytics::configure(configuration);
    }
};

} // namespace

TEST_F(OnboardingOverlayTest, TheFirstRunGoesThroughItsFourButtonsAndCompletesOnce)
{
    recordAnalytics();
    startServices();
    ASSERT_EQ(services->onboardingManager().activeFlow(), Flow::firstRun);
    showOverlay();
    EXPECT_EQ(pager()->stepCount(), 4);
    EXPECT_EQ(buttonTitle(0), QStringLiteral("Get Started"));
    clickButton(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pager()->currentPage() == 1; }, 5000));

    // The styles page: "Continue" waits for a third chip, and each click reaches the profile at once.
    EXPECT_EQ(buttonTitle(1), QStringLiteral("Continue"));
    EXPECT_FALSE(buttonEnabled(1));
    EXPECT_EQ(message(1), QStringLiteral("Choose 3 more to continue"));
    clickButton(1); // disabled: nothing
    clickChip("nature");
    clickChip("cute");
    // Each chip click is written straight away, before "Continue" is pressed and while the
    // selection is still too small.
    EXPECT_EQ(profile->published, (Interests{LumaveilInterest::nature, LumaveilInterest::cute}));
    EXPECT_EQ(message(1), QStringLiteral("Choose 1 more to continue"));
    clickChip("cute"); // deselects: the page's picker has no minimum
    clickChip("cute");
    // Still on the styles page, so the click on the disabled button had no delayed effect.
    EXPECT_EQ(pager()->currentPage(), 1);
    QQuickItem* button = item(QStringLiteral("onboardingButton1"));
    // Measured while the message still shows, to compare with the position once it has gone.
    const qreal buttonY = button->mapToScene({0, 0}).y();
    clickChip("sci-fi");
    ASSERT_TRUE(QTest::qWaitFor([&] { return buttonEnabled(1); }, 5000));
    EXPECT_EQ(message(1), QString());
    EXPECT_EQ(button->mapToScene({0, 0}).y(), buttonY) << "the reserved message row keeps the button in place";

    // "Select all" then "Clear": back to none, and the button waits again.
    QQuickItem* bulk = item(QStringLiteral("styleBulkButton"));
    EXPECT_EQ(bulk->property("text").toString(), QStringLiteral("Select all"));
    click(bulk);
    EXPECT_EQ(profile->published.size(), 8u);
    EXPECT_EQ(bulk->property("text").toString(), QStringLiteral("Clear"));
    click(bulk);
    EXPECT_TRUE(profile->published.empty());
    EXPECT_FALSE(buttonEnabled(1));
    // Three styles that were not clicked before, so the set checked at the end cannot be left over
    // from the earlier picks.
    for (const char* id : {"abstract", "gaming", "technology"})
        clickChip(id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return buttonEnabled(1); }, 5000)) << profile->published.size();
    clickButton(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pager()->currentPage() == 2; }, 5000));
    EXPECT_EQ(buttonTitle(2), QStringLiteral("Continue"));
    clickButton(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pager()->currentPage() == 3; }, 5000));
    EXPECT_EQ(buttonTitle(3), QStringLiteral("Start Using Lumaveil"));

    // Read just before the last press, so events from the earlier pages don't count.
    const int eventsBefore = pendingAnalytics();
    clickButton(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !navigation->showOnboarding(); }, 5000));
    EXPECT_EQ(completions, 1);
    // The first run stores 3, the version below which OnboardingManager asks for it again.
    EXPECT_EQ(settings.onboardingCompleted().value(), 3);
    EXPECT_EQ(pendingAnalytics() - eventsBefore, 1) << "one onboarding_completed";
    const Interests chosen{LumaveilInterest::abstract, LumaveilInterest::gaming, LumaveilInterest::technology};
    EXPECT_EQ(settings.interests().value(), chosen);
    // Saved as pending at once, then pushed to the signed-in profile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return profile->profileInterests == chosen; }, 5000));
    // The pushed list is not in the order of the clicks, which began with abstract.
    EXPECT_TRUE(profile->calls.contains(QStringLiteral("pushInterests:gaming,abstract,technology@alice"))) << profile->calls.join(' ').toStdString();
}

TEST_F(OnboardingOverlayTest, TheInterestFlowIsTheStylesPageAloneAndSendsNoEvent)
{
    recordAnalytics();
    // Stored before the services start, because the manager decides about the first run when it is
    // built. 5 is above the current 3, so no first run is due.
    settings.onboardingCompleted().set(5);
    startServices();
    // Two styles, one short of the minimum, are what bring up the styles flow.
    services->savePendingInterests({LumaveilInterest::anime, LumaveilInterest::fantasy});
    ASSERT_EQ(services->onboardingManager().activeFlow(), Flow::interestSelectionRequired);
    ASSERT_TRUE(navigation->showOnboarding());
    showOverlay();
    EXPECT_EQ(pager()->stepCount(), 1);
    // The styles page is page 0 here, not page 1 as in the first run, so its button and message
    // have index 0.
    EXPECT_EQ(buttonTitle(0), QStringLiteral("Save Styles"));
    EXPECT_FALSE(buttonEnabled(0));
    EXPECT_EQ(message(0), QStringLiteral("Choose 1 more to continue"));
    EXPECT_TRUE(item(QStringLiteral("styleChip_anime"))->property("selected").toBool()) << "the profile's interests show selected";

    clickChip("nature");
    ASSERT_TRUE(QTest::qWaitFor([&] { return buttonEnabled(0); }, 5000));
    const int eventsBefore = pendingAnalytics();
    clickButton(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !navigation->showOnboarding(); }, 5000));
    EXPECT_EQ(completions, 1);
    // The larger stored value survives: finishing this flow does not write 3 over it.
    EXPECT_EQ(settings.onboardingCompleted().value(), 5);
    EXPECT_EQ(pendingAnalytics(), eventsBefore) << "no onboarding_completed";
    EXPECT_EQ(settings.interests().value(), (Interests{LumaveilInterest::anime, LumaveilInterest::fantasy, LumaveilInterest::nature}));
}

// The longest an animation may take on a heavily loaded machine: waits end when what they check holds.
constexpr int animationBound = 60000;

// Each page in the window's overlay, light and dark, at 1280 × 800, in the narrow 980 × 612 window and in
// one lower than the card, where the card is scaled to the window's height.
TEST(OnboardingRender, EachPageInTheOverlayFitsTheWindow)
{
    // No container is installed, so the flow in the overlay keeps its own selection and starts
    // each round with none. Settings, manager and navigation serve all six rounds.
    QTemporaryDir dir;
    platform::UserDefaults suite{MainSettings::suiteName, dir.path()};
    MainSettings settings{suite};
    Router router(false);
    OnboardingManager manager(settings);
    AppNavigationModel navigation(router, manager, suite, {});
    // Unset, the test checks geometry only; set, it also saves a picture of each page.
    const QString folder = qEnvironmentVariable("LUMAVEIL_RENDER_OUTPUT");
    const char* pages[] = {"welcome", "styles", "browse", "lockScreen"};
    for (const bool dark : {false, true}) {
        for (const QSize size : {QSize(1280, 800), QSize(980, 612), QSize(760, 460)}) {
            // Set before the overlay loads, so the first frame already has the right colours.
            tovrani::Theme::shared()->setForcedDark(dark);
            tovrani::QuickHarness harness;
            ASSERT_NE(harness.loadModule(QStringLiteral("Lumaveil.App"), QStringLiteral("OnboardingOverlay"),
                          {{QStringLiteral("navigation"), QVariant::fromValue(&navigation)}}, size),
                nullptr)
                << harness.errors().toStdString();
            ASSERT_TRUE(harness.waitForFrame());
            // This item's scale is just the growing in and reaches 1 in the low window too;
            // fitting the card to the window happens on another item.
            QQuickItem* frame = harness.find<QQuickItem>(QStringLiteral("cardFrame"));
            // The card grows in and the strip slides frame by frame: a loaded machine takes long for it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return frame->scale() == 1.0; }, animationBound));
            QQuickItem* card = harness.find<QQuickItem>(QStringLiteral("card"));
            // Mapping to the scene takes scaling into account. A card 515 high has to shrink to
            // about 0.89 to fit the window of 460.
            const QRectF cardRect = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
            EXPECT_GE(cardRect.top(), 0) << size.width();
            EXPECT_LE(cardRect.bottom(), size.height()) << size.width();
            QQuickItem* view = harness.find<QQuickItem>(QStringLiteral("onboardingFlow"));
            auto* pager = view->property("pager").value<tovrani::OnboardingPager*>();
            auto* flow = view->property("flow").value<LumaveilOnboardingFlow*>();
            QQuickItem* strip = harness.find<QQuickItem>(QStringLiteral("onboardingStrip"));
            // Each round checks a page and then presses its button; the slide this starts is
            // waited for at the top of the next round's checks.
            for (int page = 0; page < 4; ++page) {
                // Without three styles the button stays disabled and the walk could not go on to
                // page 2. The model is toggled directly, as chip clicks are covered above.
                if (page == 1 && flow->selectionCount() == 0) {
                    for (const char* id : {"nature", "sci-fi", "cute"})
                        flow->toggle(QString::fromLatin1(id));
                    // Searched for inside page 1 rather than in the whole window, so that another
                    // page's item cannot be picked up.
                    QQuickItem* message = tovrani::QuickHarness::findItem(
                        harness.find<QQuickItem>(QStringLiteral("onboardingPage1")), QStringLiteral("onboardingValidationMessage"));
                    ASSERT_NE(message, nullptr);
                    EXPECT_EQ(message->opacity(), 0) << "the message goes once three are chosen";
                }
                ASSERT_TRUE(QTest::qWaitFor([&] { return qFuzzyCompare(strip->x() + 1, -page * 510.0 + 1); }, animationBound));
                const QString button = QStringLiteral("onboardingButton%1").arg(page);
                QQuickItem* buttonItem = harness.find<QQuickItem>(button);
                EXPECT_TRUE(tovrani::QuickHarness::isShown(buttonItem)) << pages[page];
                // The page's texts end above its button, however many lines they take.
                QQuickItem* subtitle = tovrani::QuickHarness::findItem(
                    harness.find<QQuickItem>(QStringLiteral("onboardingPage%1").arg(page)), QStringLiteral("onboardingPageSubtitle"));
                ASSERT_NE(subtitle, nullptr) << pages[page];
                // The subtitle's lower edge in the button's own coordinates, where 0 is the
                // button's top: -12 would mean a gap of 12, and a positive value an overlap.
                EXPECT_LE(subtitle->mapToItem(buttonItem, QPointF(0, subtitle->height())).y(), 0) << pages[page];
                if (page == 1 && !folder.isEmpty()) {
                    // The keyboard's ring on a selected chip and on "Select all".
                    for (const char* name : {"styleChip_nature", "styleBulkButton"}) {
                        // An item gets active focus only in an active window, and visualFocus also
                        // needs a keyboard reason such as Tab.
                        harness.window()->requestActivate();
                        QQuickItem* control = harness.find<QQuickItem>(QString::fromLatin1(name));
                        control->forceActiveFocus(Qt::TabFocusReason);
                        // A condition and not an assertion: where the window never becomes active
                        // the picture is left out and the test goes on.
                        if (QTest::qWaitFor([&] { return control->property("visualFocus").toBool(); }, animationBound))
                            harness.grab().save(QStringLiteral("%1/onboarding-focus-%2-%3-%4.png")
                                                    .arg(folder, QString::fromLatin1(name), dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                                    .arg(size.width()));
                    }
                }
                if (!folder.isEmpty())
                    harness.grab().save(QStringLiteral("%1/onboarding-%2-%3-%4.png")
                                            .arg(folder, QString::fromLatin1(pages[page]), dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                            .arg(size.width()));
                // The last page's button is left alone because it completes the flow, and the same
                // manager still has to show the first run in the next round.
                if (page < 3)
                    pager->press(page);
            }
        }
    }
    // The theme is shared by the whole process, so the forced appearance is lifted for the tests
    // that follow.
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}
