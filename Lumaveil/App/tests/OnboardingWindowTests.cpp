// The first-run flow in the application's window, driven by pointer clicks: the four pages of a new user
// and their buttons, the styles page's minimum, completion that hides the overlay for good, and the
// styles page alone when only the interests are missing.
#include "WindowTestSupport.h"

#include "Lumaveil/App/Root/AppNavigationModel.h"
#include "TovraniProduct/Onboarding/OnboardingPager.h"

#include <QKeyEvent>
#include <QQmlIncubationController>
#include <QQmlProperty>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

using namespace lumaveil;
using windowtest::AppWorld;
using windowtest::findItem;
using windowtest::isShown;

namespace {

// Which of a key's events reached the window while it was active: the key's own press (the pager's
// Return and a chip's Return act on it) and all of them (buttons act on the release).
struct KeyArrival : QObject {
    QQuickWindow* window;
    int key;
    bool pressedActive = false;
    int activeKeys = 0;
    int keys = 0;
    KeyArrival(QQuickWindow* w, int k) : window(w), key(k) { window->installEventFilter(this); }
    ~KeyArrival() override { window->removeEventFilter(this); }
    // Modifiers arrive as keys of their own.
    bool arrivedActive() const { return keys >= 2 && activeKeys == keys; }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        ++keys;
        const bool active = window->isActive();
        activeKeys += active ? 1 : 0;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == key && active)
            pressedActive = true;
        return false;
    }
    std::string describe() const
    {
        return " [press " + std::string(pressedActive ? "active" : "inactive") + ", " + std::to_string(activeKeys) + " of " + std::to_string(keys)
               + " events active]";
    }
};

// The engine's asynchronous loading, held until released and then run a few milliseconds a turn: what a
// busy machine does to the onboarding card, which loads asynchronously, for as long as the test needs.
struct HeldIncubation : QQmlIncubationController {
    bool held = true;
    QTimer turn;
    HeldIncubation()
    {
        turn.setInterval(0);
        QObject::connect(&turn, &QTimer::timeout, [this] {
            if (incubatingObjectCount() == 0)
                turn.stop();
            else
                incubateFor(5);
        });
    }
    void release()
    {
        held = false;
        turn.start();
    }
    void incubatingObjectCountChanged(int count) override
    {
        if (count > 0 && !held)
            turn.start();
    }
};

struct OnboardingWindow {
    QQuickWindow* window = nullptr;
    // Times the window lost or regained the activation: focus given back on activation is not the
    // keyboard's, so its ring rightly goes.
    std::shared_ptr<int> activationChanges = std::make_shared<int>(0);

    void watchActivation() const
    {
        QObject::connect(window, &QWindow::activeChanged, window, [changes = activationChanges] { ++*changes; });
    }

    QQuickItem* item(const QString& name) const { return findItem(window, name); }
    tovrani::OnboardingPager* pager() const
    {
        QQuickItem* flow = item(QStringLiteral("onboardingFlow"));
        return flow ? flow->property("pager").value<tovrani::OnboardingPager*>() : nullptr;
    }
    // The page on screen; -1 while no pager is shown (the card is rebuilt or gone).
    int currentPage() const
    {
        const tovrani::OnboardingPager* shown = pager();
        return shown ? shown->currentPage() : -1;
    }
    QQuickItem* button(int page) const { return item(QStringLiteral("onboardingButton%1").arg(page)); }
    QString buttonTitle(int page) const { return button(page)->property("text").toString(); }
    QString message(int page) const { return pager()->showsValidationMessage(page) ? pager()->messageRowText(page) : QString(); }

    // Waits for the card to have grown in and the page strip to rest on `page`, then clicks the middle of
    // the item with the pointer.
    bool click(QQuickItem* target, int page) const
    {
        if (!target)
            return false;
        QQuickItem* strip = item(QStringLiteral("onboardingStrip"));
        QQuickItem* card = item(QStringLiteral("cardFrame"));
        if (!windowtest::waitUntil([&] { return card->scale() == 1.0 && qFuzzyCompare(strip->x() + 1, -page * 510.0 + 1) && isShown(target); }))
            return false;
        QTest::mouseClick(window, Qt::LeftButton, {}, target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
        return true;
    }
    // Keys go to the active window; other tests' windows share the display and may take the activation
    // at any moment. A key whose press found the window inactive went nowhere and is sent again; one whose
    // press arrived may have acted already (Return on the pager turns the page on the press) and is sent
    // again only when `done` never came and part of it was lost. `done` says the key had its effect.
    bool press(int key, Qt::KeyboardModifiers modifiers, const std::function<bool()>& done) const
    {
        const auto settled = [&] {
            return windowtest::waitUntil(
                [&] {
                    if (!window->isActive())
                        window->requestActivate();
                    return window->isActive() && done();
                },
                10000);
        };
        std::string sent;
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!windowtest::waitUntil([&] {
                    if (!window->isActive())
                        window->requestActivate();
                    return window->isActive();
                }))
                continue;
            KeyArrival arrival(window, key);
            QTest::keyClick(window, Qt::Key(key), modifiers);
            sent += arrival.describe();
            if (!arrival.pressedActive)
                continue;
            // The focus is only there while the window is active.
            if (settled())
                return true;
            if (!arrival.arrivedActive())
                continue;
            ADD_FAILURE() << "after the key the focus is on " << (focused() ? focused()->metaObject()->className() : "nothing") << " "
                          << (focused() ? focused()->objectName().toStdString() : "") << ", window active " << window->isActive() << ", flow shown "
                          << (item(QStringLiteral("onboardingFlow")) != nullptr) << ", page " << currentPage() << ", key sent:" << sent;
            return false;
        }
        ADD_FAILURE() << "the key never had its effect in the active window; sent:" << sent;
        return false;
    }
    QQuickItem* focused() const { return window->activeFocusItem(); }
    // Waits for a state of the focus, asking for the activation again whenever another window took it.
    bool waitForFocus(const std::function<bool()>& condition) const
    {
        return windowtest::waitUntil([&] {
            if (!window->isActive())
                window->requestActivate();
            return window->isActive() && condition();
        });
    }
    bool focusInCard() const
    {
        QQuickItem* card = item(QStringLiteral("onboardingFit"));
        return card && focused() && (focused() == card || card->isAncestorOf(focused()));
    }
    // The keyboard's ring of the focused control shows.
    bool ringShown() const
    {
        QQuickItem* ring = focused() ? findItem(focused(), QStringLiteral("focusRing")) : nullptr;
        return ring && ring->isVisible() && ring->opacity() > 0;
    }
    // Tabs (forward or back) until `target` has the focus; every stop stays inside the card, on the page
    // on screen, with its ring.
    bool tabTo(QQuickItem* target, int page, bool forward = true) const
    {
        QQuickItem* pageItem = item(QStringLiteral("onboardingPage%1").arg(page));
        for (int step = 0; step < 16 && focused() != target; ++step) {
            QQuickItem* before = focused();
            const int changes = *activationChanges;
            if (!press(forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier,
                    [&] { return focused() != before || ringShown(); }))
                return false;
            const bool undisturbed = changes == *activationChanges;
            if (!focusInCard() || !pageItem->isAncestorOf(focused()) || (undisturbed && !ringShown())) {
                ADD_FAILURE() << "Tab stopped on " << (focused() ? focused()->objectName().toStdString() : "nothing");
                return false;
            }
        }
        return focused() == target;
    }
    bool waitForPage(int page) const
    {
        QQuickItem* strip = item(QStringLiteral("onboardingStrip"));
        return windowtest::waitUntil([&] { return currentPage() == page && qFuzzyCompare(strip->x() + 1, -page * 510.0 + 1); });
    }
    bool clickChip(const char* id, int page) const { return click(item(QStringLiteral("styleChip_") + QString::fromLatin1(id)), page); }
    bool chipSelected(const char* id) const { return item(QStringLiteral("styleChip_") + QString::fromLatin1(id))->property("selected").toBool(); }

    // Any shown control titled "Back" (the pager has none).
    static bool hasBack(QQuickItem* root)
    {
        if (!root || !root->isVisible())
            return false;
        if (root->property("text").toString() == QStringLiteral("Back"))
            return true;
        for (QQuickItem* child : root->childItems()) {
            if (hasBack(child))
                return true;
        }
        return false;
    }
};

} // namespace

TEST(OnboardingWindow, AFreshUserGoesThroughFourPagesWithThreeStylesAndNeverSeesThemAgain)
{
    AppWorld world;
    ASSERT_TRUE(world.onboarding->showOnboarding());
    OnboardingWindow w{world.launch()};
    ASSERT_TRUE(windowtest::waitUntil([&] { return isShown(w.item(QStringLiteral("onboardingFlow"))); }));
    ASSERT_NE(w.pager(), nullptr);
    EXPECT_EQ(w.pager()->stepCount(), 4);
    EXPECT_EQ(w.buttonTitle(0), QStringLiteral("Get Started"));
    EXPECT_FALSE(OnboardingWindow::hasBack(w.item(QStringLiteral("onboardingFlow"))));
    QQuickItem* subtitle = findItem(w.item(QStringLiteral("onboardingWelcomePage")), QStringLiteral("onboardingPageSubtitle"));
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->property("text").toString(), QStringLiteral("Bring your desktop to life with beautiful animated wallpapers."));

    ASSERT_TRUE(w.click(w.button(0), 0));
    ASSERT_TRUE(windowtest::waitUntil([&] { return w.currentPage() == 1; }));

    // The styles page holds its button until three styles are chosen; a click on it meanwhile stays.
    EXPECT_EQ(w.buttonTitle(1), QStringLiteral("Continue"));
    EXPECT_EQ(w.message(1), QStringLiteral("Choose 3 more to continue"));
    EXPECT_FALSE(w.button(1)->isEnabled());
    ASSERT_TRUE(w.click(w.button(1), 1));
    ASSERT_TRUE(w.clickChip("nature", 1));
    ASSERT_TRUE(w.clickChip("anime", 1));
    ASSERT_TRUE(windowtest::waitUntil([&] { return w.message(1) == QStringLiteral("Choose 1 more to continue"); })) << w.message(1).toStdString();
    ASSERT_TRUE(w.click(w.button(1), 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.currentPage(), 1);
    // Chips go one by one on this page; only the button enforces three.
    ASSERT_TRUE(w.clickChip("anime", 1));
    ASSERT_TRUE(windowtest::waitUntil([&] { return !w.chipSelected("anime"); }));
    for (const char* id : {"anime", "fantasy"})
        ASSERT_TRUE(w.clickChip(id, 1)) << id;
    ASSERT_TRUE(windowtest::waitUntil([&] { return w.button(1)->isEnabled(); }));
    EXPECT_EQ(w.message(1), QString());

    ASSERT_TRUE(w.click(w.button(1), 1));
    ASSERT_TRUE(windowtest::waitUntil([&] { return w.currentPage() == 2; }));
    EXPECT_EQ(w.buttonTitle(2), QStringLiteral("Continue"));
    EXPECT_FALSE(OnboardingWindow::hasBack(w.item(QStringLiteral("onboardingFlow"))));
    ASSERT_TRUE(w.click(w.button(2), 2));
    ASSERT_TRUE(windowtest::waitUntil([&] { return w.currentPage() == 3; }));
    EXPECT_EQ(w.buttonTitle(3), QStringLiteral("Start Using Lumaveil"));
    // The lock-screen page says what the setting does here, not what it does on another system.
    QQuickItem* lockScreen = w.item(QStringLiteral("onboardingLockScreenPage"));
    ASSERT_NE(lockScreen, nullptr);
    EXPECT_TRUE(isShown(findItem(lockScreen, QStringLiteral("onboardingLockScreenMock"))));
    EXPECT_EQ(findItem(lockScreen, QStringLiteral("onboardingPageTitle"))->property("text").toString(), QStringLiteral("Lock Screen Support"));
    const QString lockText = findItem(lockScreen, QStringLiteral("onboardingPageSubtitle"))->property("text").toString();
    // Nothing is kept without the helper: the page does not promise it.
    for (const char* words : {"no Linux lock screen shows them", "With its helper connected", "its own folder", "still frame", "desktop picture"})
        EXPECT_TRUE(lockText.contains(QString::fromLatin1(words))) << words << ": " << lockText.toStdString();
    EXPECT_FALSE(lockText.contains(QStringLiteral("Mac")));
    if (const QString folder = qEnvironmentVariable("LUMAVEIL_RENDER_OUTPUT"); !folder.isEmpty()) {
        QTest::qWait(1000); // the page's slide in, for the picture only
        lockScreen->window()->grabWindow().save(folder + QStringLiteral("/onboarding-lock-screen.png"));
    }
    EXPECT_EQ(world.completedOnboardings, 0);

    ASSERT_TRUE(w.click(w.button(3), 3));
    ASSERT_TRUE(windowtest::waitUntil([&] { return w.item(QStringLiteral("onboardingFlow")) == nullptr; }));
    EXPECT_EQ(world.completedOnboardings, 1);
    EXPECT_EQ(world.settings->onboardingCompleted().value(), 3);
    EXPECT_FALSE(world.delegate->shell()->navigation()->isPresentingModalOverlay());
    // The page under the overlay takes the pointer again.
    EXPECT_FALSE(w.item(QStringLiteral("cardPromotionInteractionShield"))->isVisible());

    // The next start reads the stored completion and shows no onboarding.
    world.reopen();
    EXPECT_FALSE(world.onboarding->showOnboarding());
    QQuickWindow* again = world.launch();
    ASSERT_TRUE(windowtest::waitUntil([&] { return isShown(findItem(again, QStringLiteral("discover"))); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(findItem(again, QStringLiteral("onboardingFlow")), nullptr);
}

TEST(OnboardingWindow, TheKeyboardAloneFinishesOnboardingAndNeverReachesThePageBehind)
{
    AppWorld world;
    OnboardingWindow w{world.launch()};
    ASSERT_TRUE(windowtest::waitUntil([&] { return isShown(w.item(QStringLiteral("onboardingFlow"))); }));
    w.watchActivation();
    AppNavigationModel* navigation = world.delegate->shell()->navigation();
    ASSERT_TRUE(navigation->showSidebar());
    ASSERT_TRUE(w.waitForPage(0));
    // The card has the focus as soon as it shows.
    ASSERT_TRUE(w.waitForFocus([&] { return w.focusInCard(); }));

    // Welcome: its button is the only control; Tab and Shift+Tab stay on it, with the ring. Escape does
    // nothing on a card without a close button, and Space on the page behind never runs.
    QQuickItem* getStarted = w.button(0);
    ASSERT_TRUE(w.tabTo(getStarted, 0));
    int changes = *w.activationChanges;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(w.press(Qt::Key_Tab, Qt::NoModifier, [&] { return w.focused() == getStarted; }));
        ASSERT_TRUE(w.press(Qt::Key_Backtab, Qt::ShiftModifier, [&] { return w.focused() == getStarted; }));
    }
    EXPECT_TRUE(w.ringShown() || changes != *w.activationChanges);
    ASSERT_TRUE(w.press(Qt::Key_Escape, Qt::NoModifier, [&] { return w.focusInCard(); }));
    EXPECT_EQ(w.currentPage(), 0);
    EXPECT_EQ(world.completedOnboardings, 0);
    ASSERT_TRUE(w.press(Qt::Key_Return, Qt::NoModifier, [&] { return w.currentPage() == 1; }));
    ASSERT_TRUE(w.waitForPage(1));

    // Styles: the focus moves onto the page; Space and Return choose chips, Tab walks the chips, "Select
    // all" and (once enabled) "Continue", and wraps round without leaving the card.
    ASSERT_TRUE(w.waitForFocus([&] { return w.focusInCard() && w.item(QStringLiteral("onboardingPage1"))->isAncestorOf(w.focused()); }));
    QQuickItem* nature = w.item(QStringLiteral("styleChip_nature"));
    ASSERT_TRUE(w.tabTo(nature, 1));
    ASSERT_TRUE(w.press(Qt::Key_Space, Qt::NoModifier, [&] { return w.chipSelected("nature"); }));
    QQuickItem* cute = w.item(QStringLiteral("styleChip_cute"));
    ASSERT_TRUE(w.tabTo(cute, 1));
    ASSERT_TRUE(w.press(Qt::Key_Return, Qt::NoModifier, [&] { return w.chipSelected("cute"); }));
    EXPECT_EQ(w.currentPage(), 1) << "Return on a chip chooses the chip";
    ASSERT_TRUE(w.press(Qt::Key_Space, Qt::NoModifier, [&] { return !w.chipSelected("cute"); }));
    ASSERT_TRUE(w.press(Qt::Key_Space, Qt::NoModifier, [&] { return w.chipSelected("cute"); }));
    QQuickItem* bulk = w.item(QStringLiteral("styleBulkButton"));
    ASSERT_TRUE(w.tabTo(bulk, 1));
    ASSERT_FALSE(w.button(1)->isEnabled());
    // Past the disabled "Continue" the focus wraps to the first chip.
    QQuickItem* firstChip = w.item(QStringLiteral("styleChip_abstract"));
    ASSERT_NE(firstChip, nullptr);
    ASSERT_TRUE(w.press(Qt::Key_Tab, Qt::NoModifier, [&] { return w.focused() == firstChip; }));
    ASSERT_TRUE(w.press(Qt::Key_Backtab, Qt::ShiftModifier, [&] { return w.focused() == bulk; }));
    ASSERT_TRUE(w.tabTo(w.item(QStringLiteral("styleChip_sci-fi")), 1));
    ASSERT_TRUE(w.press(Qt::Key_Space, Qt::NoModifier, [&] { return w.chipSelected("sci-fi"); }));
    ASSERT_TRUE(windowtest::waitUntil([&] { return w.button(1)->isEnabled(); }));
    ASSERT_TRUE(w.tabTo(w.button(1), 1));
    changes = *w.activationChanges;
    ASSERT_TRUE(w.press(Qt::Key_Space, Qt::NoModifier, [&] { return w.currentPage() == 2; }));
    ASSERT_TRUE(w.waitForPage(2));

    // Browse and lock screen: Return presses the page's button from wherever the focus is in the card.
    ASSERT_TRUE(w.waitForFocus([&] { return w.focused() == w.button(2); }));
    EXPECT_TRUE(w.ringShown() || changes != *w.activationChanges) << "a keyboard press carries the visible focus onto the next page";
    ASSERT_TRUE(w.press(Qt::Key_Enter, Qt::KeypadModifier, [&] { return w.currentPage() == 3; }));
    ASSERT_TRUE(w.waitForPage(3));
    EXPECT_EQ(world.completedOnboardings, 0) << "one Enter turns one page";
    ASSERT_TRUE(w.waitForFocus([&] { return w.focused() == w.button(3); }));
    EXPECT_TRUE(navigation->showSidebar()) << "no key reached the page behind";
    ASSERT_TRUE(w.press(Qt::Key_Return, Qt::NoModifier, [&] { return world.completedOnboardings == 1; }));
    ASSERT_TRUE(windowtest::waitUntil([&] { return w.item(QStringLiteral("onboardingFlow")) == nullptr; }));
    EXPECT_EQ(world.completedOnboardings, 1);
    EXPECT_EQ(world.settings->onboardingCompleted().value(), 3);
    EXPECT_TRUE(navigation->showSidebar());
    // Without a sidebar column the keyboard goes on from the window's first Tab stop.
    EXPECT_TRUE(w.waitForFocus([&] { return w.focused() && w.focused()->activeFocusOnTab(); }))
        << "the focus is on " << (w.focused() ? w.focused()->metaObject()->className() : "nothing");
}

TEST(OnboardingWindow, MissingInterestsAloneShowTheStylesPageWithSaveStyles)
{
    AppWorld world;
    world.settings->onboardingCompleted().set(3);
    world.reopen();
    ASSERT_FALSE(world.onboarding->showOnboarding());
    world.onboarding->updateFlow({LumaveilInterest::cute});
    ASSERT_TRUE(world.onboarding->showOnboarding());
    OnboardingWindow w{world.launch()};
    ASSERT_TRUE(windowtest::waitUntil([&] { return isShown(w.item(QStringLiteral("onboardingFlow"))); }));
    EXPECT_EQ(w.pager()->stepCount(), 1);
    EXPECT_EQ(w.buttonTitle(0), QStringLiteral("Save Styles"));
    EXPECT_EQ(w.message(0), QStringLiteral("Choose 3 more to continue"));
    EXPECT_EQ(w.item(QStringLiteral("onboardingButton1")), nullptr);

    for (const char* id : {"gaming", "abstract"})
        ASSERT_TRUE(w.clickChip(id, 0)) << id;
    EXPECT_FALSE(w.button(0)->isEnabled());
    ASSERT_TRUE(w.click(w.button(0), 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(world.completedOnboardings, 0);
    ASSERT_TRUE(w.clickChip("technology", 0));
    ASSERT_TRUE(windowtest::waitUntil([&] { return w.button(0)->isEnabled(); }));
    ASSERT_TRUE(w.click(w.button(0), 0));
    ASSERT_TRUE(windowtest::waitUntil([&] { return w.item(QStringLiteral("onboardingFlow")) == nullptr; }));
    EXPECT_EQ(world.completedOnboardings, 1);
    EXPECT_EQ(world.settings->onboardingCompleted().value(), 3);
}

TEST(OnboardingWindow, KeysPressedWhileTheCardIsStillLoadingNeverReachThePageBehind)
{
    HeldIncubation incubation;
    AppWorld world;
    world.engine->setIncubationController(&incubation);
    OnboardingWindow w{world.launch()};
    AppNavigationModel* navigation = world.delegate->shell()->navigation();
    ASSERT_TRUE(navigation->showSidebar());
    QQuickItem* pending = w.item(QStringLiteral("onboardingOverlayPending"));
    ASSERT_TRUE(windowtest::waitUntil([&] { return isShown(pending); })) << "no dimming while the card loads";
    ASSERT_EQ(w.item(QStringLiteral("onboardingFlow")), nullptr) << "the card was made at once";

    // Tab would reach the sidebar's button behind the dimming, and Space or Return would press it.
    const auto held = [&] { return w.focused() && (w.focused() == pending || pending->isAncestorOf(w.focused())); };
    for (const int key : {Qt::Key_Tab, Qt::Key_Space, Qt::Key_Tab, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Space}) {
        ASSERT_TRUE(w.press(key, Qt::NoModifier, [] { return true; }));
        EXPECT_TRUE(held()) << "after key " << key << " the focus is on " << (w.focused() ? w.focused()->metaObject()->className() : "nothing") << " "
                            << (w.focused() ? w.focused()->objectName().toStdString() : "");
    }
    EXPECT_TRUE(navigation->showSidebar()) << "a key reached the page behind";
    EXPECT_EQ(w.item(QStringLiteral("onboardingFlow")), nullptr);

    // Once loaded, the card has the focus.
    incubation.release();
    ASSERT_TRUE(windowtest::waitUntil([&] { return isShown(w.item(QStringLiteral("onboardingFlow"))) && !isShown(pending); }));
    ASSERT_TRUE(w.waitForFocus([&] { return w.focusInCard(); }));
    QQuickItem* getStarted = w.button(0);
    ASSERT_TRUE(w.tabTo(getStarted, 0));
    EXPECT_TRUE(navigation->showSidebar());
}
