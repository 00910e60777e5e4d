#include "LumaveilUI/Cards/CardPromotionUnifiedHost.h"

#include "Testing/QuickTest.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaveil;
using tovrani::QuickHarness;

namespace {

// Two cards in a host with a scroll-reporting list; each copy is a red rectangle.
const QByteArray scene = R"(
import QtQuick
import Lumaveil.UI
CardPromotionUnifiedHost {
    id: host
    objectName: "host"
    width: 400; height: 200
    promotedContent: Rectangle { color: "red" }
    Flickable {
        objectName: "list"
        anchors.fill: parent
        contentHeight: 800
        CardScroll.activityReporter: true
        Repeater {
            model: ["a", "b"]
            delegate: Rectangle {
                required property string modelData
                required property int index
                objectName: "card-" + modelData
                x: 20 + index * 200; y: 20; width: 160; height: 120
                color: "steelblue"
                CardPromotionSource.id: modelData
                CardPromotionSource.payload: modelData
                opacity: CardPromotionSource.isHidden ? 0 : 1
            }
        }
    }
}
)";

class UnifiedHostFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = harness.loadData(scene, {}, {400, 200});
        ASSERT_TRUE(root) << harness.errors().toStdString();
        window = harness.window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        host = harness.find<CardPromotionUnifiedHostCore>("host");
        ASSERT_TRUE(host);
        ASSERT_TRUE(QTest::qWaitFor([&] { return host->sourceCount() == 2; }, 5000));
        host->coordinator().onPublish = [this](const QString& reason, bool published) {
            if (published)
                publications.append(reason);
        };
    }
    void TearDown() override
    {
        if (host)
            host->coordinator().onPublish = nullptr;
    }
    QQuickItem* card(const char* id) const { return harness.find<QQuickItem>(QStringLiteral("card-%1").arg(QLatin1String(id))); }
    QQuickItem* copy(const char* id) const { return harness.find<QQuickItem>(QStringLiteral("cardPromotionCopy-%1").arg(QLatin1String(id))); }
    QPoint centre(const char* id) const
    {
        QQuickItem* item = card(id);
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    bool promote(const char* id)
    {
        return QuickHarness::hoverUntil(window, centre(id),
            [&] { return host->activeIDText() == QLatin1String(id) && copy(id) && copy(id)->property("transformIsActive").toBool(); });
    }
    CardScrollActivity* list() const { return CardScrollActivity::of(harness.find<QQuickItem>("list")); }

    QuickHarness harness;
    QObject* root = nullptr;
    QQuickWindow* window = nullptr;
    CardPromotionUnifiedHostCore* host = nullptr;
    QStringList publications;
};

} // namespace

TEST_F(UnifiedHostFixture, DisablingTheHostSettlesThePromotedCopyBackAndTracksNothingUntilEnabled)
{
    ASSERT_TRUE(promote("a"));
    const QPointF cardOrigin = card("a")->mapToScene(QPointF());
    publications.clear();

    host->setPromotionEnabled(false);
    // The copy leaves the hover at once and settles back on its card, which stays hidden meanwhile.
    EXPECT_EQ(publications.value(0), "beginExit:disabled");
    EXPECT_TRUE(host->activeIDText().isEmpty());
    EXPECT_FALSE(host->isTrackingEnabled());
    ASSERT_TRUE(copy("a"));
    EXPECT_TRUE(QuickHarness::isShown(copy("a")));
    EXPECT_FALSE(copy("a")->property("transformIsActive").toBool());
    EXPECT_EQ(copy("a")->mapToScene(QPointF()), cardOrigin);
    EXPECT_EQ(card("a")->opacity(), 0.0);
    // Then the copy goes and the card shows again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->renderedModel()->presentCount() == 0; }, 5000));
    EXPECT_EQ(card("a")->opacity(), 1.0);
    EXPECT_TRUE(publications.contains("exitRemoval:disabled")) << publications.join(' ').toStdString();
    EXPECT_EQ(publications.count("beginExit:disabled"), 1);

    // While disabled, the pointer promotes nothing, and a click reaches no card through the host.
    QSignalSpy taps(host, &CardPromotionUnifiedHostCore::tapped);
    QTest::mouseMove(window, centre("b"));
    QTest::mouseMove(window, centre("b") + QPoint(4, 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre("b") + QPoint(4, 2));
    QTest::qWait(100);
    EXPECT_TRUE(host->activeIDText().isEmpty());
    EXPECT_EQ(host->renderedModel()->presentCount(), 0);
    EXPECT_EQ(card("b")->opacity(), 1.0);
    EXPECT_EQ(taps.count(), 0);

    // Disabling again changes nothing; enabling promotes the card under the resting pointer.
    publications.clear();
    host->setPromotionEnabled(false);
    EXPECT_TRUE(publications.isEmpty()) << publications.join(' ').toStdString();
    host->setPromotionEnabled(true);
    EXPECT_TRUE(promote("b"));
}

TEST_F(UnifiedHostFixture, AHostDisabledWhileItsListScrollsStaysInertWhenTheScrollEnds)
{
    ASSERT_TRUE(promote("a"));
    list()->setScrolling(true);
    ASSERT_TRUE(host->effectiveIsScrolling());
    EXPECT_TRUE(host->activeIDText().isEmpty()); // the scroll took the promotion
    publications.clear();

    host->setPromotionEnabled(false);
    EXPECT_FALSE(publications.contains("beginExit:disabled")) << publications.join(' ').toStdString();
    list()->setScrolling(false);
    EXPECT_FALSE(host->effectiveIsScrolling());
    // The pointer rests on a card and then moves to the next: with the host still disabled neither is
    // promoted, and the first card shows again once its copy has settled.
    EXPECT_FALSE(host->isTrackingEnabled());
    QTest::mouseMove(window, centre("b"));
    QTest::qWait(100);
    EXPECT_TRUE(host->activeIDText().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->renderedModel()->presentCount() == 0; }, 5000));
    EXPECT_EQ(card("a")->opacity(), 1.0);
    EXPECT_EQ(card("b")->opacity(), 1.0);
    host->setPromotionEnabled(true);
    EXPECT_TRUE(promote("b"));
}

TEST(UnifiedHost, AHostDestroyedInTheWindowTakesItsCardsWithItSafely)
{
    // Deleted while in the window (as `destroy()` from QML does), the host goes before its cards leave the
    // window, and each card then lets go of the host it knows.
    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
import Lumaveil.UI
Item {
    width: 300; height: 200
    CardPromotionUnifiedHost {
        objectName: "host"
        anchors.fill: parent
        promotedContent: Rectangle { color: "red" }
        Repeater {
            model: ["a", "b", "c"]
            delegate: Rectangle {
                required property string modelData
                required property int index
                x: 10 + index * 90; y: 10; width: 80; height: 80
                CardPromotionSource.id: modelData
            }
        }
    }
}
)",
        {}, {300, 200});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    QPointer<CardPromotionUnifiedHostCore> host = harness.find<CardPromotionUnifiedHostCore>("host");
    ASSERT_TRUE(host);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->sourceCount() == 3; }, 5000));
    ASSERT_TRUE(host->window());
    delete host.data();
    EXPECT_FALSE(host);
    EXPECT_TRUE(harness.waitForFrame());
}
