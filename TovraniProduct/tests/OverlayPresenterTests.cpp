/*
 * Checks an overlay that is tied to a boolean property of another item, named by target and
 * property. Setting the flag presents the content, and dismissing writes false back, so the flag
 * and the overlay stay in step from both sides. The presented state changes at once, while the
 * content's items come and go later, which is why the tests poll for them. The last test saves
 * pictures over a light and a dark host.
 */
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"
#include "TovraniProduct/Overlay/OverlayPresentation.h"

#include <QDir>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovrani;

namespace {

// The help card is the presenter's content and exists just while presented. Its mouse area fills
// it, so a click anywhere on the card calls dismiss().
const QByteArray pageQml = R"(
import QtQuick
import Tovrani.Core
import Tovrani.Product
Item {
    id: page
    property bool showsHelp: false
    Rectangle { anchors.fill: parent; color: Theme.windowBackgroundColor
        Text { x: 24; y: 24; text: "Behind the overlay"; color: Theme.labelColor } }
    OverlayPresenter {
        id: presenter
        objectName: "presenter"
        anchors.fill: parent
        target: page
        property: "showsHelp"
        Item {
            objectName: "helpCard"
            width: 240; height: 120
            Text { anchors.centerIn: parent; text: "Help"; color: Theme.labelColor }
            MouseArea { anchors.fill: parent; onClicked: presenter.dismiss() }
        }
    }
}
)";

// Gives null both for a card that does not exist and for one that is not shown, so a wait can poll
// it from before the overlay opens.
QQuickItem* helpCard(QuickHarness& harness)
{
    QQuickItem* card = harness.item(QStringLiteral("helpCard"));
    return card && QuickHarness::isShown(card) ? card : nullptr;
}

TEST(OverlayPresenterTest, FollowsTheFlagAndDismissingWritesItBack)
{
    QuickHarness harness;
    QObject* page = harness.loadData(pageQml, {}, {800, 600});
    ASSERT_TRUE(page) << harness.errors().toStdString();
    auto* presenter = harness.find<OverlayPresentation>(QStringLiteral("presenter"));
    ASSERT_TRUE(presenter);
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_FALSE(presenter->isPresented());
    EXPECT_EQ(harness.item(QStringLiteral("helpCard")), nullptr) << "no content while not presented";

    page->setProperty("showsHelp", true);
    EXPECT_TRUE(presenter->isPresented());
    ASSERT_TRUE(QTest::qWaitFor([&] { return helpCard(harness) != nullptr; }, 5000));
    QQuickItem* card = helpCard(harness);
    const QPointF centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2));
    // The presenter fills the 800 × 600 page, so a centred card has its middle at (400, 300), give
    // or take a unit for rounding.
    EXPECT_NEAR(centre.x(), 400, 1);
    EXPECT_NEAR(centre.y(), 300, 1);
    EXPECT_FALSE(presenter->model()->showCloseButton());

    // The content dismisses: the flag reads false and the overlay goes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return presenter->model()->isVisible(); }, 5000));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
    // The flag is already false when the click returns; the card's removal has to be waited for.
    EXPECT_FALSE(page->property("showsHelp").toBool());
    EXPECT_FALSE(presenter->isPresented());
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.item(QStringLiteral("helpCard")) == nullptr; }, 5000));

    // The flag set from elsewhere shows it again and takes it away.
    page->setProperty("showsHelp", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return helpCard(harness) != nullptr; }, 5000));
    page->setProperty("showsHelp", false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.item(QStringLiteral("helpCard")) == nullptr; }, 5000));
    presenter->dismiss(); // not presented: nothing
    EXPECT_FALSE(page->property("showsHelp").toBool());
}

// Tries a property of the wrong type, a name that does not exist and a presenter without a target.
// The string "true" is chosen because a loose conversion to bool would present the content.
TEST(OverlayPresenterTest, WithoutABooleanPropertyNothingIsPresented)
{
    QuickHarness harness;
    QObject* page = harness.loadData(R"(
import QtQuick
import Tovrani.Product
Item {
    id: page
    property string title: "true"
    OverlayPresenter { objectName: "wrongType"; target: page; property: "title"; Item { objectName: "content" } }
    OverlayPresenter { objectName: "missing"; target: page; property: "noSuchFlag"; Item { objectName: "content" } }
    OverlayPresenter { objectName: "noTarget"; property: "title"; Item { objectName: "content" } }
}
)",
        {}, {400, 300});
    ASSERT_TRUE(page) << harness.errors().toStdString();
    for (const char* name : {"wrongType", "missing", "noTarget"}) {
        auto* presenter = harness.find<OverlayPresentation>(QString::fromLatin1(name));
        ASSERT_TRUE(presenter) << name;
        EXPECT_FALSE(presenter->isPresented()) << name;
        // Nothing is presented, so this must not write false into the bound property; the title
        // checked below would show it.
        presenter->dismiss();
    }
    EXPECT_EQ(page->property("title").toString(), QStringLiteral("true"));
    // The three contents share one name, so a single lookup finds any of them that was created.
    EXPECT_EQ(harness.item(QStringLiteral("content")), nullptr);
}

TEST(OverlayPresenterTest, RendersOverItsHostLightAndDark)
{
    const QString dir = QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/renders");
    QDir().mkpath(dir);
    for (const bool dark : {false, true}) {
        for (const QSize size : {QSize(1280, 800), QSize(360, 480)}) {
            // Forced before the page is loaded, so it is drawn in this theme from its first frame.
            Theme::shared()->setForcedDark(dark);
            QuickHarness harness;
            // The flag is true as an initial property, so this also covers a presenter that starts
            // out presented.
            QObject* page = harness.loadData(pageQml, {{QStringLiteral("showsHelp"), true}}, size);
            ASSERT_TRUE(page) << harness.errors().toStdString();
            auto* presenter = harness.find<OverlayPresentation>(QStringLiteral("presenter"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return helpCard(harness) && presenter->model()->isVisible(); }, 5000));
            QQuickItem* frame = harness.item(QStringLiteral("overlayPresenterFrame"));
            QQuickItem* card = harness.item(QStringLiteral("cardFrame"));
            ASSERT_TRUE(frame && card);
            // Waits for the opening animation to end; an earlier grab would catch a half-faded or
            // scaled card.
            ASSERT_TRUE(QTest::qWaitFor([&] { return frame->opacity() == 1.0 && card->scale() == 1.0; }, 5000));
            // Theme and width make the name unique, as in overlay-presenter-dark-360.png, so the
            // four pictures do not overwrite one another.
            harness.grab().save(dir + QStringLiteral("/overlay-presenter-%1-%2.png").arg(dark ? "dark" : "light").arg(size.width()));
        }
    }
    // The theme is shared by the whole process, so the forced value must not reach later tests.
    Theme::shared()->setForcedDark(std::nullopt);
}

} // namespace
