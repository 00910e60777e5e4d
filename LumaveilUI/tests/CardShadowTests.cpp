// The card shadow: the same pixels as the nine-patch in a BorderImage, and with an opaque card on top
// nothing drawn under the card's rounded rectangle.
#include "LumaveilUI/Cards/CardShadowItem.h"
#include "Testing/QuickTest.h"

#include <QImage>
#include <QTest>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

using namespace lumaveil;
using tovrani::QuickHarness;

namespace {

// Two cards at whole and at half points over a green page: on the left the BorderImage the shadow
// replaces, on the right the shadow item (`covered` as given), each with nothing on top.
QImage shadowsSideBySide(QuickHarness& harness, bool covered, qreal offset)
{
    const QByteArray qml = QByteArrayLiteral(R"(
import QtQuick
import Lumaveil.UI
Rectangle {
    color: "#40c040"
    Item {
        x: 20 + %1; y: 20 + %1; width: 240; height: 150
        BorderImage {
            anchors.fill: parent
            anchors.leftMargin: -4; anchors.rightMargin: -4
            anchors.topMargin: 1; anchors.bottomMargin: -9
            source: CardImages.shadowUrl(14, 4)
            border.left: 18; border.right: 18; border.top: 18; border.bottom: 18
            opacity: 0.2
        }
    }
    Item {
        x: 300 + %1; y: 20 + %1; width: 240; height: 150
        CardShadow { objectName: "shadow"; anchors.fill: parent; cornerRadius: 14; blur: 4; offsetY: 5; coveredByCard: %2; opacity: 0.2 }
    }
}
)")
                               .replace("%1", QByteArray::number(offset))
                               .replace("%2", covered ? "true" : "false");
    QObject* root = harness.loadData(qml, {}, {580, 200});
    if (!root)
        return {};
    // The BorderImage's picture comes from the asynchronous provider.
    QImage image;
    const bool drawn = QTest::qWaitFor(
        [&] {
            image = harness.grab();
            return !image.isNull() && image.pixelColor(20 + 120, 20 + 150 + 4) != image.pixelColor(0, 0);
        },
        5000);
    return drawn ? image : QImage();
}

// In the card's rectangle less its four corner squares (of the corner radius, 14).
bool insideCross(int x, int y)
{
    if (x < 0 || y < 0 || x >= 240 || y >= 150)
        return false;
    return std::min(x, 239 - x) >= 14 || std::min(y, 149 - y) >= 14;
}

// Inside the card's rounded rectangle at (x, y) of the card.
bool insideCard(int x, int y)
{
    const auto inCorner = [](int a, int b) { return std::hypot(a + 0.5 - 14, b + 0.5 - 14) <= 14; };
    const int cx = std::min(x, 239 - x), cy = std::min(y, 149 - y);
    if (x < 0 || y < 0 || x >= 240 || y >= 150)
        return false;
    return cx >= 14 || cy >= 14 || inCorner(cx, cy);
}

} // namespace

TEST(CardShadow, DrawsTheNinePatchsPixelsAndLeavesOutWhatTheCardCovers)
{
    for (const qreal offset : {0.0, 0.5}) {
        SCOPED_TRACE(offset);
        {
            QuickHarness harness;
            const QImage image = shadowsSideBySide(harness, false, offset);
            ASSERT_FALSE(image.isNull()) << harness.errors().toStdString();
            int differing = 0;
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 280; ++x)
                    differing += image.pixel(x, y) != image.pixel(x + 280, y);
            EXPECT_EQ(differing, 0) << "uncovered, the whole nine-patch as BorderImage draws it";
        }
        {
            QuickHarness harness;
            const QImage image = shadowsSideBySide(harness, true, offset);
            ASSERT_FALSE(image.isNull()) << harness.errors().toStdString();
            const QRgb page = image.pixel(0, 0);
            int differingOutside = 0, drawnInside = 0;
            for (int y = 0; y < 200; ++y) {
                for (int x = 0; x < 280; ++x) {
                    // Away from the edges (a half-point card shares pixels with its neighbours).
                    const int cardX = x - 20, cardY = y - 20;
                    bool inside = true, outside = true;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            inside = inside && insideCross(cardX + dx, cardY + dy);
                            outside = outside && !insideCard(cardX + dx, cardY + dy);
                        }
                    if (inside)
                        drawnInside += image.pixel(x + 280, y) != page;
                    else if (outside)
                        differingOutside += image.pixel(x, y) != image.pixel(x + 280, y);
                }
            }
            EXPECT_EQ(differingOutside, 0) << "around the card the same rim";
            EXPECT_EQ(drawnInside, 0) << "nothing under the card but in its corners";
            EXPECT_NE(image.pixel(280 + 20 + 2, 20 + 147), page) << "outside the card's curve its corners keep their shadow";
        }
    }
}

TEST(CardShadow, PatchesCoverTheShadowOnceAndSkipTheCardWhenCovered)
{
    const auto area = [](const QVector<CardShadow::Patch>& patches) {
        qreal sum = 0;
        for (const auto& patch : patches)
            sum += patch.target.width() * patch.target.height();
        return sum;
    };
    const QVector<CardShadow::Patch> whole = CardShadow::patches({240, 150}, 14, 4, 5, false, 38);
    ASSERT_EQ(whole.size(), 9);
    EXPECT_DOUBLE_EQ(area(whole), 248.0 * 158.0);
    EXPECT_EQ(whole.first().target, QRectF(-4, 1, 18, 18));
    EXPECT_EQ(whole.first().source, QRectF(0, 0, 18, 18));
    EXPECT_EQ(whole[4].source, QRectF(18, 18, 2, 2)) << "the middle stretches the image's two middle texels";

    const QVector<CardShadow::Patch> rim = CardShadow::patches({240, 150}, 14, 4, 5, true, 38);
    // The card's cross (the rectangle less its four corner squares) is left out; the shadow begins a point
    // below the card's top.
    EXPECT_DOUBLE_EQ(area(rim), 248.0 * 158.0 - (212.0 * 149.0 + 2 * 14.0 * 122.0));
    for (const auto& patch : rim) {
        // The texels follow the target: one texel a point in the corners, stretched along the edges.
        EXPECT_GE(patch.source.left(), 0);
        EXPECT_LE(patch.source.right(), 38);
    }
    EXPECT_TRUE(CardShadow::patches({0, 150}, 14, 4, 5, true, 38).isEmpty());
    EXPECT_EQ(CardShadow::patches({20, 20}, 14, 4, 5, false, 38).size(), 4) << "a card smaller than its borders draws its corners";
}
