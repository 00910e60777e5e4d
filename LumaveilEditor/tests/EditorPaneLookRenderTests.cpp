#include "Testing/QuickTest.h"

#include <QImage>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using tovrani::QuickHarness;

namespace {

struct ShadowCase {
    const char* name;
    int width;
    int height;
    double radius;
    double cornerRadius;
};

// The largest difference of a colour channel between the two pictures over `rect`, and where it is.
struct Difference {
    int largest = 0;
    QPoint at;
};

Difference compare(const QImage& image, const QRect& first, const QRect& second)
{
    Difference difference;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            const QRgb a = image.pixel(first.x() + x, first.y() + y);
            const QRgb b = image.pixel(second.x() + x, second.y() + y);
            const int channel = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            if (channel > difference.largest)
                difference = {channel, QPoint(x, y)};
        }
    }
    return difference;
}

} // namespace

// The pane's cheap card shadow draws what BoxShadow draws around the same rounded rectangle: the card
// sizes of the pane, a small card, another blur and corner radius, and a card too small for the ring.
TEST(EditorPaneLookRender, MatchesBoxShadowAroundTheCard)
{
    const ShadowCase cases[] = {
        {"player card", 700, 320, 8, 16},
        {"details card", 420, 190, 8, 16},
        {"small card", 80, 60, 8, 16},
        {"other radii", 300, 120, 5, 10},
        {"below the ring's size", 40, 40, 8, 16},
    };
    for (const ShadowCase& shadow : cases) {
        const int margin = int(3 * shadow.radius) + 4;
        const QSize size(shadow.width + 2 * margin, 2 * (shadow.height + 2 * margin));
        QuickHarness harness;
        const QByteArray qml = QStringLiteral(R"(
import QtQuick
import Tovrani.Core
import Lumaveil.Editor
Rectangle {
    color: "#e0e4ea"
    BoxShadow {
        x: %1; y: %1; width: %2; height: %3
        color: Qt.rgba(0, 0, 0, 0.33); radius: %4
        shape: Component { Rectangle { anchors.fill: parent; radius: %5 } }
    }
    EditorCardShadow {
        objectName: "shadow"
        x: %1; y: %1 + %3 + 2 * %1; width: %2; height: %3
        color: Qt.rgba(0, 0, 0, 0.33); radius: %4; cornerRadius: %5
    }
}
)")
                                   .arg(margin)
                                   .arg(shadow.width)
                                   .arg(shadow.height)
                                   .arg(shadow.radius)
                                   .arg(shadow.cornerRadius)
                                   .toUtf8();
        ASSERT_TRUE(harness.loadData(qml, {}, size)) << harness.errors().toStdString();
        ASSERT_TRUE(harness.waitForFrame());
        const QImage image = harness.grab().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.size(), size) << shadow.name;
        const QRect box(0, 0, size.width(), size.height() / 2);
        const QRect ring = box.translated(0, size.height() / 2);
        // A shadow is there at all: the background darkens next to the card's edge.
        EXPECT_LT(qRed(image.pixel(ring.x() + margin + shadow.width / 2, ring.y() + margin - 1)), 0xe0 - 10) << shadow.name;
        const Difference difference = compare(image, box, ring);
        EXPECT_LE(difference.largest, 2) << shadow.name << " at " << difference.at.x() << "," << difference.at.y();
    }
}

// The pane's tinted symbols draw what Icon draws: a few symbols, sizes and colours.
TEST(EditorPaneLookRender, SymbolsMatchIcon)
{
    struct SymbolCase {
        const char* name;
        int size;
        const char* color;
    };
    const SymbolCase cases[] = {
        {"scissors", 16, "#1d1d1f"}, {"info.circle", 13, "#0a84ff"}, {"speaker.wave.2", 11, "#0a84ff"}, {"globe", 32, "#ff9f0a"}};
    for (const SymbolCase& symbol : cases) {
        QuickHarness harness;
        const QByteArray qml = QStringLiteral(R"(
import QtQuick
import Tovrani.Core
import Lumaveil.Editor
Rectangle {
    color: "#f4f5f7"
    Icon { x: 4; y: 4; name: "%1"; size: %2; color: "%3" }
    EditorSymbol { x: 4; y: 8 + %2; name: "%1"; size: %2; color: "%3" }
}
)")
                                   .arg(QLatin1String(symbol.name))
                                   .arg(symbol.size)
                                   .arg(QLatin1String(symbol.color))
                                   .toUtf8();
        const QSize size(symbol.size + 8, 2 * symbol.size + 12);
        ASSERT_TRUE(harness.loadData(qml, {}, size)) << harness.errors().toStdString();
        ASSERT_TRUE(harness.waitForFrame());
        const QImage image = harness.grab().convertToFormat(QImage::Format_RGB32);
        const QRect icon(4, 4, symbol.size, symbol.size);
        const QRect tinted = icon.translated(0, symbol.size + 4);
        // Something is drawn: the symbol darkens or colours some of its square.
        int inked = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x)
                inked += image.pixel(tinted.x() + x, tinted.y() + y) != image.pixel(0, 0);
        }
        EXPECT_GT(inked, symbol.size) << symbol.name;
        const Difference difference = compare(image, icon, tinted);
        EXPECT_LE(difference.largest, 8) << symbol.name << " at " << difference.at.x() << "," << difference.at.y();
    }
}
