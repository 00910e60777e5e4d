// The first-run flow in the application's window, driven by pointer clicks: the four pages of a new user
// and their buttons, the styles page's minimum, completion that hides the overlay for good, and the
// styles page alone when only the interests are missing.
#include "WindowTestSupport.h"

#include "Lumaveil/App/Root/AppNavigationModel.h"
#include "TovraniProduct/Onboarding/OnboardingPager.h"

#include <QQmlProperty>

#include <gtest/gtest.h>

using namespace lumaveil;
using windowtest::AppWorld;
using windowtest::findItem;
using windowtest::isShown;

namespace {

struct OnboardingWindow {
    QQuickWindow* window = nullptr;

    QQuickItem* item(const QString& name) const { return findItem(window, name); }
    tovrani::OnboardingPager* pager() const
    {
        QQuickItem* flow = item(QStringLiteral("onboardingFlow"));
        return flow ? flow->property("pager").value<tovrani::OnboardingPager*>() : nullptr;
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

TEST(OnboardingWindow, AFreshUserGoesThroughThreePagesWithThreeStylesAndNeverSeesThemAgain)
{
    AppWorld world;
    ASSERT_TRUE(world.onboarding->showOnboarding());
    OnboardingWindow w{world.launch()};
    ASSERT_TRUE(windowtest::waitUntil([&] { return isShown(w.item(QStringLiteral("onboardingFlow"))); }));
    ASSERT_NE(w.pager(), nullptr);
    EXPECT_EQ(w.pager()->stepCount(), 3);
    EXPECT_EQ(w.buttonTitle(0), QStringLiteral("Get Started"));
    EXPECT_FALSE(OnboardingWindow::hasBack(w.item(QStringLiteral("onboardingFlow"))));
    QQuickItem* subtitle = findItem(w.item(QStringLiteral("onboardingWelcomePage")), QStringLiteral("onboardingPageSubtitle"));
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->property("text").toString(), QStringLiteral("Bring your desktop to life with beautiful animated wallpapers."));

    ASSERT_TRUE(w.click(w.button(0), 0));
    ASSERT_TRUE(windowtest::waitUntil([&] { return w.pager()->currentPage() == 1; }));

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
    EXPECT_EQ(w.pager()->currentPage(), 1);
    // Chips go one by one on this page; only the button enforces three.
    ASSERT_TRUE(w.clickChip("anime", 1));
    ASSERT_TRUE(windowtest::waitUntil([&] { return !w.chipSelected("anime"); }));
    for (const char* id : {"anime", "fantasy"})
        ASSERT_TRUE(w.clickChip(id, 1)) << id;
    ASSERT_TRUE(windowtest::waitUntil([&] { return w.button(1)->isEnabled(); }));
    EXPECT_EQ(w.message(1), QString());

    ASSERT_TRUE(w.click(w.button(1), 1));
    ASSERT_TRUE(windowtest::waitUntil([&] { return w.pager()->currentPage() == 2; }));
    EXPECT_EQ(w.buttonTitle(2), QStringLiteral("Start Using Lumaveil"));
    EXPECT_FALSE(OnboardingWindow::hasBack(w.item(QStringLiteral("onboardingFlow"))));
    EXPECT_EQ(world.completedOnboardings, 0);

    ASSERT_TRUE(w.click(w.button(2), 2));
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
