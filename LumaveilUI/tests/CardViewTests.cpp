/*
 * Runs the QML cards in a real window and checks three behaviours: the tilt computed from a hover
 * location, the card's own pointer tracking, and a thumbnail load interrupted by hiding. Each test
 * loads a small scene through its own harness, drives it by setting properties or moving the
 * mouse, then waits for the first asynchronous result before reading the rest directly. Tests that
 * change process-wide state must put it back, since the others run in the same process.
 */
#include "LumaveilUI/Cards/CardFace.h"
#include "LumaveilUI/Cards/CardHoverTracking.h"

#include "Testing/QuickTest.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaveil;
using tovrani::QuickHarness;

namespace {

// Fills the image with a gradient, red rising with x and blue with y over a constant green.
// Integer division keeps channels below 255: at x = 319 of 320, red is 319 * 255 / 320 = 254.
QString writeArtwork(const QTemporaryDir& folder, const QString& name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / size.width(), 80, y * 255 / size.height()));
    const QString path = folder.filePath(name);
    image.save(path);
    return path;
}

} // namespace

// The location (200, 0) is the top right corner of the 200 × 120 card, so both axes are at their
// extremes: 10 degrees each way, and the foreground moves 8 right and 8 up.
TEST(CardView, AnOwnersHoverStateTiltsTheCardTowardsThePointer)
{
    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
import Lumaveil.UI
CardView {
    width: 200; height: 120
    title: "Petals"
    tracksHover: false
    hoverState: ({ isHovered: true, location: Qt.point(200, 0) })
}
)",
        {}, {200, 120});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    auto* face = root->property("face").value<CardFace*>();
    ASSERT_TRUE(face);
    ASSERT_TRUE(QTest::qWaitFor([&] { return face->rotationY() == 10; }, 5000)) << face->rotationY();
    EXPECT_DOUBLE_EQ(face->rotationX(), 10);
    EXPECT_EQ(face->foregroundOffset(), QPointF(8, -8));
    EXPECT_DOUBLE_EQ(face->scale(), 1.05);
    // Disabled, the same state shows no hover.
    root->setProperty("disabled", true);
    // Read without waiting, so the hover has to end within the property change itself.
    EXPECT_FALSE(root->property("isHovered").toBool());
    EXPECT_DOUBLE_EQ(face->scale(), 1.0);
    // Without parallax a hovered card only scales.
    root->setProperty("disabled", false);
    root->setProperty("parallax", QVariant());
    EXPECT_DOUBLE_EQ(face->scale(), 1.05);
    EXPECT_DOUBLE_EQ(face->rotationY(), 0);
    EXPECT_DOUBLE_EQ(face->shadowOpacity(), 0);
}

TEST(CardView, ItsOwnTrackingReportsLocationsAndDisablingEndsTheHover)
{
    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
import Lumaveil.UI
Item {
    width: 400; height: 300
    property alias card: card
    CardView { id: card; objectName: "card"; x: 50; y: 50; width: 200; height: 120; title: "Petals" }
}
)",
        {}, {400, 300});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    QQuickWindow* window = harness.window();
    window->setPosition(1310, 670); // clear of the display's resting pointer (see CardHoverTrackingTests)
    // The display is shared with other tests, whose windows take the focus.
    CardHoverTrackingView::setRequiresActiveWindow(false);
    // A failed ASSERT returns from the test early; the guard restores the static setting even
    // then.
    const auto restore = qScopeGuard([] { CardHoverTrackingView::setRequiresActiveWindow(true); });
    QObject* card = harness.find<QObject>("card");
    // The card is held as a plain QObject, so the signal is named by its string signature.
    QSignalSpy locations(card, SIGNAL(hoverLocationChanged(QVariant)));
    QTest::mouseMove(window, QPoint(150, 80));
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->property("isHovered").toBool(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !locations.isEmpty(); }, 5000));
    // Locations are in the card's coordinates: window point (150, 80) less the card's origin (50,
    // 50) gives (100, 30).
    EXPECT_EQ(locations.last().at(0).toPointF(), QPointF(100, 30));
    card->setProperty("disabled", true);
    EXPECT_FALSE(card->property("isHovered").toBool());
    EXPECT_FALSE(locations.last().at(0).isValid()); // absent
}

TEST(CardItemView, AThumbnailCutShortByDisappearingLoadsWhenTheCardComesBack)
{
    // Declared before the harness and so destroyed after it, which keeps the artwork on disk while
    // the scene lives.
    QTemporaryDir folder;
    const QUrl url = QUrl::fromLocalFile(writeArtwork(folder, "art.png", QSize(320, 200)));
    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
import Lumaveil.UI
Item {
    width: 400; height: 300
    property alias card: card
    CardItemView { id: card; objectName: "card"; width: 200; title: "Petals"; visible: false }
}
)",
        {}, {400, 300});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    QObject* card = harness.find<QObject>("card");
    auto* thumbnail = card->property("thumbnail").value<QObject*>();
    ASSERT_TRUE(thumbnail);
    card->setProperty("thumbnailUrl", url);
    // Not shown: nothing loads.
    QTest::qWait(50);
    EXPECT_FALSE(thumbnail->property("hasImage").toBool());
    // Shown, hidden at once (the load is cancelled), shown again: it loads.
    card->setProperty("visible", true);
    // No events are processed between these three changes, so hiding comes before any load could
    // be delivered through the event loop.
    card->setProperty("visible", false);
    card->setProperty("visible", true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return thumbnail->property("hasImage").toBool(); }, 5000));
    // A URL of none clears it.
    card->setProperty("thumbnailUrl", QUrl());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !thumbnail->property("hasImage").toBool(); }, 5000));
    QQuickItem* caption = harness.find<QQuickItem>("cardItemTitle");
    EXPECT_EQ(caption->height(), 18);
}
