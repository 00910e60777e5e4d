#include "EditorViewFixtures.h"

#include "LumaveilEditor/Views/EditorVideoItem.h"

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

Difference compare(const QImage& image, const QRect& first, const QRect& second, const QRect& skipped = {})
{
    Difference difference;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x) {
            if (skipped.contains(x, y))
                continue;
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

// The pane's cheap card shadow draws what BoxShadow draws, to a few levels, around the same rounded rectangle: the card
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
    RingShadow {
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
        // Outside the card the same to a few levels (at the corners the rings keep the straight edges'
        // strengths); inside its rounded corners, under the card's own fill, the last pixel of shadow may
        // differ by a few more.
        const QRect card(margin, margin, shadow.width, shadow.height);
        const Difference outside = compare(image, box, ring, card);
        EXPECT_LE(outside.largest, 4) << shadow.name << " at " << outside.at.x() << "," << outside.at.y();
        const Difference inside = compare(image, box, ring);
        EXPECT_LE(inside.largest, 12) << shadow.name << " at " << inside.at.x() << "," << inside.at.y();
    }
}

// The pane's tinted symbols draw what Icon draws: a few symbols, sizes and colours, a translucent one
// (a disabled button's) included.
TEST(EditorPaneLookRender, SymbolsMatchIcon)
{
    struct SymbolCase {
        const char* name;
        int size;
        const char* color;
    };
    const SymbolCase cases[] = {{"scissors", 16, "#1d1d1f"}, {"info.circle", 13, "#0a84ff"}, {"speaker.wave.2", 11, "#0a84ff"},
        {"globe", 32, "#ff9f0a"}, {"arrow.counterclockwise", 16, "#40000000"}};
    for (const SymbolCase& symbol : cases) {
        QuickHarness harness;
        const QByteArray qml = QStringLiteral(R"(
import QtQuick
import Tovrani.Core
import Lumaveil.Editor
Rectangle {
    color: "#f4f5f7"
    Icon { x: 4; y: 4; name: "%1"; size: %2; color: "%3" }
    SymbolImage { x: 4; y: 8 + %2; name: "%1"; size: %2; color: "%3" }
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

// With mpv drawing the picture, the player card shows what it showed with a full black screen under the
// picture: black bars beside a letterboxed picture, the screen's round corners on the frame's grey, and
// black under the picture only until its first frame.
TEST(EditorPaneLookRender, PlayerCardDrawsTheScreenAroundThePicture)
{
    editorviews::ViewWorld world;
    lumaveil::EditorVideoItem::setBackendFactory(nullptr);
    const QString clip = editorviews::tenSecondClip();
    struct Window {
        QSize size;
        bool sideBars;
    };
    for (const Window& window : {Window{{1280, 800}, true}, Window{{900, 900}, false}}) {
        QuickHarness harness;
        ASSERT_TRUE(harness.loadData(R"(
import QtQuick
import Lumaveil.Editor
Rectangle {
    id: root
    property var editor
    color: "white"
    EditorAssetView { anchors.fill: parent; editor: root.editor }
}
)",
            {{QStringLiteral("editor"), QVariant::fromValue<QObject*>(world.editor.get())}}, window.size))
            << harness.errors().toStdString();
        if (!world.editor->currentAsset.value()) {
            ASSERT_TRUE(world.load(clip));
        }
        auto* preview = harness.find<lumaveil::EditorVideoItem>(QStringLiteral("editorVideoItem"));
        ASSERT_TRUE(preview);
        QQuickItem* under = harness.find<QQuickItem>(QStringLiteral("editorScreenUnderPicture"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview->hasPicture(); }, 30000));
        // The loaded state has faded in.
        QQuickItem* state = harness.find<QQuickItem>(QStringLiteral("editorAssetState"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return state->opacity() == 1.0; }, 5000));
        EXPECT_FALSE(under->isVisible());
        EXPECT_EQ(harness.find<QQuickItem>(QStringLiteral("editorScreenLeft"))->isVisible(), window.sideBars);
        EXPECT_EQ(harness.find<QQuickItem>(QStringLiteral("editorScreenRight"))->isVisible(), window.sideBars);
        EXPECT_EQ(harness.find<QQuickItem>(QStringLiteral("editorScreenTop"))->isVisible(), !window.sideBars);
        EXPECT_EQ(harness.find<QQuickItem>(QStringLiteral("editorScreenBottom"))->isVisible(), !window.sideBars);
        ASSERT_TRUE(harness.waitForFrame());
        const QImage image = harness.grab().convertToFormat(QImage::Format_RGB32);

        const QRectF screen = under->parentItem()->mapRectToScene(QRectF(QPointF(), under->parentItem()->size()));
        const QRectF picture = preview->mapRectToScene(QRectF(QPointF(), preview->size()));
        const auto at = [&](double x, double y) { return image.pixel(int(x), int(y)); };
        // The frame's grey ring beside the screen, and in the screen's corner outside its rounding.
        const QRgb frameGrey = at(screen.left() - 6, screen.center().y());
        EXPECT_NE(frameGrey, qRgb(0, 0, 0));
        EXPECT_LE(std::abs(qRed(at(screen.left() + 1, screen.top() + 1)) - qRed(frameGrey)), 2);
        EXPECT_LE(std::abs(qRed(at(screen.right() - 2, screen.bottom() - 2)) - qRed(frameGrey)), 2);
        // Black bars where the picture leaves the screen, the picture itself inside.
        if (window.sideBars) {
            EXPECT_EQ(at(screen.left() + 4, screen.center().y()), qRgb(0, 0, 0));
            EXPECT_EQ(at(screen.right() - 5, screen.center().y()), qRgb(0, 0, 0));
        } else {
            EXPECT_EQ(at(screen.center().x(), screen.top() + 4), qRgb(0, 0, 0));
            EXPECT_EQ(at(screen.center().x(), screen.bottom() - 5), qRgb(0, 0, 0));
        }
        EXPECT_NE(at(picture.left() + picture.width() / 8, picture.center().y()), qRgb(0, 0, 0));
    }
}
