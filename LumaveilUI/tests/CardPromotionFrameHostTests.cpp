#include "LumaveilUI/Cards/CardPromotionHostLayer.h"
#include "LumaveilUI/Cards/CardPromotionSources.h"
#include "LumaveilUI/Cards/CardPromotionUnifiedHost.h"
#include "LumaveilUI/Cards/PerformanceIsolation.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Testing/QuickTest.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace lumaveil;
using tovrani::QuickHarness;

namespace {

// A frame host over a scrolling row of three cards, each a frame source bound to the host's promoted
// ids, with a face that hides while promoted and a mouse area that counts clicks; beside it a unified
// host with two payload cards.
const QByteArray scene = R"(
import QtQuick
import Lumaveil.UI
Item {
    id: root
    width: 600; height: 400
    property int clicks: 0
    CardPromotionHost {
        id: host
        objectName: "frameHost"
        x: 0; y: 0; width: 600; height: 200
        promotedContent: Rectangle { color: "orange" }
        Flickable {
            objectName: "list"
            anchors.fill: parent
            clip: true
            contentHeight: 1200
            CardScroll.hoverPause: true
            Repeater {
                model: 3
                Rectangle {
                    required property int index
                    objectName: "card" + index
                    // Taller than the list can scroll, so one stays under a resting pointer.
                    x: 20 + index * 190; y: 20; width: 170; height: 1150
                    color: "steelblue"
                    CardPromotionFrameSource.id: "card" + index
                    CardPromotionFrameSource.isPromoted: host.promotedIDs.indexOf("card" + index) >= 0
                    Rectangle {
                        objectName: "face" + parent.index
                        anchors.fill: parent
                        color: "white"
                        CardPromotionSourceVisual.enabled: true
                        Behavior on opacity { NumberAnimation { duration: 2000 } }
                    }
                    MouseArea { anchors.fill: parent; onClicked: root.clicks++ }
                }
            }
        }
    }
    CardPromotionUnifiedHost {
        objectName: "unifiedHost"
        x: 0; y: 220; width: 600; height: 160
        promotedContent: Rectangle { color: "orange" }
        Repeater {
            model: 2
            Rectangle {
                required property int index
                objectName: "payloadCard" + index
                x: 20 + index * 190; y: 20; width: 170; height: 120
                opacity: CardPromotionSource.isHidden ? 0 : 1
                CardPromotionSource.id: "payload" + index
                CardPromotionSource.payload: index
            }
        }
    }
}
)";

// The process's switches with a Discover perf mode of the test's choosing.
struct PerfMode {
    explicit PerfMode(const QString& words)
        : switches(
            [words](const char* name) -> std::optional<QString> {
                if (qstrcmp(name, "LUMAVEIL_DISCOVER_PERF_MODE") == 0)
                    return words;
                return std::nullopt;
            },
            defaults)
    {
    }
    QTemporaryDir folder;
    platform::UserDefaults defaults{QStringLiteral("com.tovrani.Lumaveil"), folder.path()};
    PerformanceSwitches switches;
    ScopedPerformanceSwitches scope{switches};
};

struct FrameHostFixture {
    explicit FrameHostFixture(const QString& perfMode = {}) : perf(perfMode)
    {
        root = harness.loadData(scene, {}, {600, 400});
        window = harness.window();
        if (!window)
            return;
        window->requestActivate();
        if (!QTest::qWaitForWindowExposed(window))
            return;
        host = harness.find<CardPromotionHostLayer>("frameHost");
        unified = harness.find<CardPromotionUnifiedHostCore>("unifiedHost");
    }
    QQuickItem* item(const QString& name) const { return harness.find<QQuickItem>(name); }
    // A point near the top of a card.
    QPoint at(const QString& name) const { return item(name)->mapToScene(QPointF(85, 60)).toPoint(); }
    QQuickItem* copy(const QString& id) const { return harness.find<QQuickItem>("cardPromotionFrameCopy-" + id); }
    bool hover(const QString& card)
    {
        return QuickHarness::hoverUntil(window, at(card), [&] { return host->activeIDText() == card; });
    }
    void wheel(QPoint point)
    {
        QWheelEvent event(point, window->mapToGlobal(point), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &event);
    }

    PerfMode perf;
    QuickHarness harness;
    QObject* root = nullptr;
    QQuickWindow* window = nullptr;
    CardPromotionHostLayer* host = nullptr;
    CardPromotionUnifiedHostCore* unified = nullptr;
};

template <typename T>
T* attached(QObject* item)
{
    return qobject_cast<T*>(qmlAttachedPropertiesObject<T>(item, false));
}

} // namespace

TEST(CardPromotionFrameHost, TheCardUnderThePointerIsLiftedAndSettlesBackAfterItsExitTime)
{
    FrameHostFixture f;
    ASSERT_TRUE(f.host) << f.harness.errors().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.host->sourceCount() == 3; }, 5000));

    ASSERT_TRUE(f.hover("card0"));
    // The copy lies on the card, drawn first untransformed and lifted on a later turn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.copy("card0") != nullptr; }, 5000));
    EXPECT_EQ(f.copy("card0")->mapToScene(QPointF()).toPoint(), f.item("card0")->mapToScene(QPointF()).toPoint());
    EXPECT_EQ(f.copy("card0")->size(), f.item("card0")->size());
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.copy("card0")->property("transformIsActive").toBool(); }, 5000));
    EXPECT_EQ(f.copy("card0")->property("hoverLocation").toPointF(), QPointF(85, 60));
    EXPECT_EQ(f.copy("card0")->property("promotionId").toString(), "card0");
    EXPECT_EQ(f.host->promotedIDs(), QStringList{"card0"});
    // The promoted card's face vanishes at once (its Behavior does not run); the others stay.
    EXPECT_TRUE(CardPromotionFrameSource::of(f.item("card0"))->isPromoted());
    EXPECT_TRUE(attached<CardPromotionSourceVisual>(f.item("face0"))->isPromoted());
    EXPECT_EQ(f.item("face0")->opacity(), 0.0);
    EXPECT_EQ(f.item("face1")->opacity(), 1.0);
    // The host takes no clicks: they reach the card.
    QTest::mouseClick(f.window, Qt::LeftButton, {}, f.at("card0"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.root->property("clicks").toInt() == 1; }, 5000));

    // Straight to the next card: both copies for a moment, the new one above.
    ASSERT_TRUE(f.hover("card1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.copy("card1") != nullptr; }, 5000));
    if (f.copy("card0")) {
        EXPECT_FALSE(f.copy("card0")->property("transformIsActive").toBool());
        EXPECT_GT(f.copy("card1")->z(), f.copy("card0")->z());
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.host->promotedIDs() == QStringList{"card1"}; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.item("face0")->opacity() == 1.0; }, 5000));

    // Leaving every card: the copy goes back untransformed to the last location, the card stays active for
    // the exit time, then all is cleared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.copy("card1")->property("transformIsActive").toBool(); }, 5000));
    const QPointF lastLocation = f.copy("card1")->property("hoverLocation").toPointF();
    QElapsedTimer sinceLeaving;
    sinceLeaving.start();
    QTest::mouseMove(f.window, QPoint(590, 190)); // in the host, on no card
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.host->state().isExiting("card1"); }, 5000));
    EXPECT_EQ(f.host->activeIDText(), "card1");
    ASSERT_TRUE(f.copy("card1"));
    EXPECT_FALSE(f.copy("card1")->property("transformIsActive").toBool());
    EXPECT_EQ(f.copy("card1")->property("hoverLocation").toPointF(), lastLocation);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.host->activeIDText().isEmpty(); }, 5000));
    EXPECT_GE(sinceLeaving.elapsed(), 260);
    EXPECT_TRUE(f.host->promotedIDs().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.copy("card1") == nullptr; }, 5000));
    EXPECT_EQ(f.item("face1")->opacity(), 1.0);
}

TEST(CardPromotionFrameHost, ScrollingEndsThePromotionAndARestingPointerLiftsAgain)
{
    FrameHostFixture f;
    ASSERT_TRUE(f.host) << f.harness.errors().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.host->sourceCount() == 3; }, 5000));
    ASSERT_TRUE(f.hover("card2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.copy("card2") && f.copy("card2")->property("transformIsActive").toBool(); }, 5000));

    f.wheel(f.at("card2"));
    EXPECT_TRUE(f.host->effectiveIsScrolling());
    EXPECT_FALSE(f.host->isTrackingEnabled());
    EXPECT_TRUE(f.host->state().isExiting("card2"));
    EXPECT_FALSE(f.host->state().transformActiveID().has_value());
    // Only the promoted card keeps reporting while its list scrolls.
    f.host->collect();
    EXPECT_EQ(f.host->sourceCount(), 1);
    // Once the list is still, the card under the resting pointer is lifted again without a move (its
    // exit cancelled, or after it).
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f.host->effectiveIsScrolling(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QString id = f.host->activeIDText();
            return !id.isEmpty() && !f.host->state().isExiting(id) && f.host->state().transformActiveID() == id;
        },
        5000));
}

TEST(CardPromotionFrameHost, DisablingTheHostLetsTheCopyGoAndTracksNothingUntilEnabledAgain)
{
    FrameHostFixture f;
    ASSERT_TRUE(f.host) << f.harness.errors().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.host->sourceCount() == 3; }, 5000));
    ASSERT_TRUE(f.hover("card0"));

    f.host->setProperty("isEnabled", false);
    EXPECT_TRUE(f.host->state().isExiting("card0"));
    // While the card is still active the tracking view stays, tracking nothing; then it goes.
    EXPECT_TRUE(f.host->isTrackingViewPresent());
    EXPECT_FALSE(f.host->isTrackingEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.host->activeIDText().isEmpty(); }, 5000));
    EXPECT_FALSE(f.host->isTrackingViewPresent());
    QTest::mouseMove(f.window, f.at("card1"));
    QTest::qWait(100);
    EXPECT_TRUE(f.host->activeIDText().isEmpty());

    // Enabled again, the card under the resting pointer is promoted without a move.
    f.host->setProperty("isEnabled", true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.host->activeIDText() == "card1"; }, 5000));
}

TEST(CardPromotionFrameHost, PerformanceWordsSwitchSourcesAndTheHostOff)
{
    {
        SCOPED_TRACE("noCardPromotionSources, either case");
        FrameHostFixture f("nocardpromotionSOURCES");
        ASSERT_TRUE(f.host) << f.harness.errors().toStdString();
        QTest::mouseMove(f.window, f.at("card0") + QPoint(1, 1));
        QTest::mouseMove(f.window, f.at("card0"));
        QTest::mouseMove(f.window, f.at("payloadCard0"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.host->sourceCount() == 0 && f.unified->sourceCount() == 0; }, 5000));
        QTest::qWait(100);
        // Neither kind of source reports, so nothing is promoted or hidden, and no visual sees a source.
        EXPECT_TRUE(f.host->activeIDText().isEmpty());
        EXPECT_TRUE(f.unified->activeIDText().isEmpty());
        CardPromotionFrameSource::of(f.item("card0"))->setPromoted(true);
        EXPECT_FALSE(attached<CardPromotionSourceVisual>(f.item("face0"))->isPromoted());
        EXPECT_EQ(f.item("face0")->opacity(), 1.0);
        EXPECT_FALSE(attached<CardPromotionSource>(f.item("payloadCard0"))->isHidden());
        EXPECT_EQ(f.item("payloadCard0")->opacity(), 1.0);
    }
    {
        SCOPED_TRACE("noCardPromotionHost");
        FrameHostFixture f("noCardPromotionHost");
        ASSERT_TRUE(f.host) << f.harness.errors().toStdString();
        EXPECT_TRUE(f.host->isHostRemoved());
        QTest::mouseMove(f.window, f.at("card0") + QPoint(1, 1));
        QTest::mouseMove(f.window, f.at("card0"));
        QTest::qWait(100);
        EXPECT_EQ(f.host->sourceCount(), 0);
        EXPECT_TRUE(f.host->activeIDText().isEmpty());
        EXPECT_FALSE(QuickHarness::isShown(f.harness.find<QQuickItem>("cardPromotionFrameCopies")));
    }
}

namespace {

// An overlay over three frame sources, two of them with the id "twin": the first in the tree takes its
// id only after the second has reported.
const QByteArray overlayScene = R"(
import QtQuick
import Lumaveil.UI
Item {
    id: root
    width: 400; height: 300
    property string lateID: ""
    CardPromotionOverlay {
        objectName: "overlay"
        anchors.fill: parent
        content: Rectangle { objectName: "marker"; color: "red" }
        Item { objectName: "first"; x: 10; y: 10; width: 50; height: 40; CardPromotionFrameSource.id: root.lateID }
        Item { objectName: "second"; x: 100; y: 20; width: 60; height: 30; CardPromotionFrameSource.id: "twin" }
        Item {
            x: 200; y: 100; width: 100; height: 100
            Item { objectName: "nested"; x: 5; y: 6; width: 20; height: 10; CardPromotionFrameSource.id: "nested" }
        }
    }
    Item { objectName: "outside"; CardPromotionSourceVisual.enabled: true }
}
)";

} // namespace

TEST(CardPromotionFrameHost, AHostDestroyedInTheWindowTakesItsCardsWithItSafely)
{
    // Deleted while in the window (as `destroy()` from QML does), the host goes before its cards leave the
    // window, and each card then lets go of the readers it knows.
    FrameHostFixture world;
    ASSERT_TRUE(world.host) << world.harness.errors().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return world.host->sourceCount() == 3; }, 5000));
    // The cards' bindings to the host's promoted ids lose their host with it.
    world.harness.qmlWarnings().expect(QRegularExpression(QStringLiteral("Cannot read property 'promotedIDs' of null")));
    QPointer<CardPromotionHostLayer> host = world.host;
    delete host.data();
    EXPECT_FALSE(host);
    EXPECT_TRUE(world.harness.waitForFrame());
}

TEST(CardPromotionOverlay, DrawsAtTheActiveSourceAndTheLaterOfTwinsWins)
{
    QuickHarness harness;
    QObject* root = harness.loadData(overlayScene, {}, {400, 300});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    auto* overlay = harness.find<CardPromotionOverlayCore>("overlay");
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->sourceCount() == 2; }, 5000));
    const auto marker = [&] { return harness.find<QQuickItem>("marker"); };
    EXPECT_FALSE(marker()); // no active id

    overlay->setActiveID("nested");
    ASSERT_TRUE(marker());
    EXPECT_EQ(marker()->mapRectToItem(overlay, QRectF(0, 0, marker()->width(), marker()->height())), QRectF(205, 106, 20, 10));
    EXPECT_FALSE(marker()->parentItem()->isEnabled()); // no hit testing unless asked

    // The first twin reports after the second, yet the second stands later in the tree and wins.
    root->setProperty("lateID", "twin");
    overlay->setActiveID("twin");
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay->sourceCount() == 2 && marker() && marker()->parentItem()->x() == 100; }, 5000));
    EXPECT_EQ(overlay->activeFrame(), QRectF(100, 20, 60, 30));

    overlay->setActiveID("nobody");
    EXPECT_FALSE(overlay->hasActiveFrame());
    EXPECT_TRUE(QTest::qWaitFor([&] { return marker() == nullptr; }, 5000));
    // A visual outside every frame source is never promoted.
    EXPECT_FALSE(attached<CardPromotionSourceVisual>(harness.find<QQuickItem>("outside"))->isPromoted());
    EXPECT_EQ(harness.find<QQuickItem>("outside")->opacity(), 1.0);
}
