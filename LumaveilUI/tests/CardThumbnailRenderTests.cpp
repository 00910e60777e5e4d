// The framed card thumbnail drawn: artwork cropped to fill, the frosted lower part, the placeholder.
#include "LumaveilUI/Cards/CardImageProvider.h"
#include "TovraniCore/Theme/Theme.h"

#include "Testing/QuickTest.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace lumaveil;
using tovrani::QuickHarness;

namespace {

// Black and white stripes 12 pixels wide (sharp edges for the frost to soften), with green bands at the
// left and right edges that a 200 × 120 frame crops away.
QImage stripes(QSize size, Qt::Orientation bands)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, (x / 12) % 2 ? Qt::white : Qt::black);
    QPainter painter(&image);
    if (bands == Qt::Horizontal) {
        painter.fillRect(0, 0, 8, size.height(), Qt::green);
        painter.fillRect(size.width() - 8, 0, 8, size.height(), Qt::green);
    }
    return image;
}

const QByteArray scene = R"(
import QtQuick
import Lumaveil.UI
import Tovrani.Core
Rectangle {
    color: Theme.windowBackgroundColor
    property url wide
    property url tall
    property url missing
    Grid {
        x: 20; y: 20
        columns: 4; spacing: 24
        CardImageThumbnailView { objectName: "sharp"; width: 200; height: 120; image: wide }
        CardImageThumbnailView { objectName: "frosted"; width: 200; height: 120; image: wide; blur: true }
        CardImageThumbnailView { objectName: "tallSharp"; width: 200; height: 120; image: tall }
        CardImageThumbnailView { objectName: "tallFrosted"; width: 200; height: 120; image: tall; blur: true }
        CardImageThumbnailView { objectName: "placeholder"; width: 200; height: 120; blur: true }
        CardImageThumbnailView { objectName: "missing"; width: 200; height: 120; image: missing; blur: true }
        CardImageThumbnailView { objectName: "square"; width: 200; height: 120; image: wide; blur: true; cornerRadius: 0 }
        CardImageThumbnailView { objectName: "shadowed"; width: 200; height: 120; image: wide; blur: true; shadow: true; cornerRadius: 12 }
    }
}
)";

int channelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

class CardThumbnailRender : public ::testing::TestWithParam<bool> {
protected:
    void TearDown() override { tovrani::Theme::shared()->setForcedDark(std::nullopt); }
};

} // namespace

TEST_P(CardThumbnailRender, FrostsTheLowerPartOverTheCroppedArtworkAndShowsThePlaceholderWithoutIt)
{
    tovrani::Theme::shared()->setForcedDark(GetParam());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString wide = folder.filePath("wide.png"), tall = folder.filePath("tall.png");
    ASSERT_TRUE(stripes({320, 180}, Qt::Horizontal).save(wide)); // 16:9
    ASSERT_TRUE(stripes({180, 320}, Qt::Vertical).save(tall));   // 9:16
    QuickHarness harness;
    // The sharp and the frosted picture of the missing file each say that they cannot read it.
    harness.qmlWarnings().expect(QRegularExpression("Cannot read image .*gone\\.png"));
    const QVariantMap properties{
        {"wide", QUrl::fromLocalFile(wide)}, {"tall", QUrl::fromLocalFile(tall)}, {"missing", QUrl::fromLocalFile(folder.filePath("gone.png"))}};
    QObject* root = harness.loadData(scene, properties, {944, 320});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    const auto thumbnail = [&](const char* name) { return harness.find<QQuickItem>(name); };
    const auto frostReady = [&](const char* name) {
        QQuickItem* frost = QuickHarness::findItem(thumbnail(name), "cardImageFrost");
        return frost && frost->property("status").toInt() == 1;
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const char* name : {"sharp", "frosted", "tallSharp", "tallFrosted", "square", "shadowed"})
                if (!thumbnail(name)->property("hasImage").toBool())
                    return false;
            return frostReady("frosted") && frostReady("tallFrosted") && frostReady("square") && frostReady("shadowed");
        },
        10000));
    EXPECT_FALSE(thumbnail("placeholder")->property("hasImage").toBool());
    EXPECT_FALSE(thumbnail("missing")->property("hasImage").toBool());
    for (const char* name : {"sharp", "frosted", "placeholder", "square"})
        EXPECT_EQ(thumbnail(name)->size(), QSizeF(200, 120)) << name;

    const QImage image = harness.grab().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    if (qEnvironmentVariableIsSet("LUMAVEIL_RENDER_OUTPUT"))
        image.save(
            QDir(qEnvironmentVariable("LUMAVEIL_RENDER_OUTPUT")).filePath(GetParam() ? "card-thumbnails-dark.png" : "card-thumbnails-light.png"));
    const qreal dpr = harness.window()->devicePixelRatio();
    const auto pixel = [&](const char* name, qreal x, qreal y) {
        const QPointF at = thumbnail(name)->mapToScene(QPointF(x, y)) * dpr;
        return image.pixel(int(at.x()), int(at.y()));
    };
    // The largest difference between two thumbnails over rows [from, to), inside the border and corners.
    const auto rowsDiffer = [&](const char* a, const char* b, qreal from, qreal to) {
        int most = 0;
        for (qreal y = from; y < to; y += 1)
            for (qreal x = 14; x < 186; x += 1)
                most = std::max(most, channelDifference(pixel(a, x, y), pixel(b, x, y)));
        return most;
    };
    // Light against dark across one row: the stripes' contrast there.
    const auto contrast = [&](const char* name, qreal y) {
        int lightest = 0, darkest = 255;
        for (qreal x = 14; x < 186; x += 1) {
            const int level = qGray(pixel(name, x, y));
            lightest = std::max(lightest, level);
            darkest = std::min(darkest, level);
        }
        return lightest - darkest;
    };

    // Cropped at the sides, never letterboxed: no green band, stripes from the top row to the bottom one.
    for (qreal y : {1.0, 60.0, 118.0}) {
        EXPECT_GT(contrast("sharp", y), 200) << y;
        EXPECT_LT(qGreen(pixel("sharp", 1, y)) - qRed(pixel("sharp", 1, y)), 40) << y;
        EXPECT_LT(qGreen(pixel("sharp", 198, y)) - qRed(pixel("sharp", 198, y)), 40) << y;
    }
    // Above 58 % of the height the frosted thumbnail is the sharp one; from 90 % down the frost shows
    // almost alone, in between it fades in.
    EXPECT_LE(rowsDiffer("sharp", "frosted", 4, 66), 12);
    EXPECT_GT(contrast("frosted", 60), 200);
    EXPECT_LT(contrast("frosted", 112), 110);
    EXPECT_GT(contrast("frosted", 80), contrast("frosted", 112));
    // The frost softens what the frame shows: the green cropped away at the sides does not bleed into it.
    for (qreal x : {1.0, 6.0, 194.0, 198.0})
        EXPECT_LT(qGreen(pixel("frosted", x, 112)) - qRed(pixel("frosted", x, 112)), 20) << x;
    EXPECT_LT(contrast("frosted", 80), contrast("frosted", 60));
    // The fade is measured on the artwork's own height: a tall picture reaches past the frame (from 118
    // points above it to 118 below), so it is sharp down to 88 points and barely fades in the frame.
    EXPECT_LE(rowsDiffer("tallSharp", "tallFrosted", 4, 86), 12);
    EXPECT_GT(contrast("tallFrosted", 112), contrast("frosted", 112) + 40);
    // Square corners: the artwork reaches the very corner; the rounded one leaves it to the background.
    EXPECT_LE(channelDifference(pixel("square", 0.5, 0.5), pixel("square", 0.5, 30)), 12);
    const QRgb background = image.pixel(4, 4);
    EXPECT_LE(channelDifference(pixel("sharp", 0.5, 0.5), background), 12);

    // Without artwork (none given, or its file gone): the placeholder colour all over, no frost.
    const QColor fill = CardImages::placeholderColor(GetParam());
    const QColor under = QColor::fromRgb(background);
    const auto over = [&](int top, int bottom) { return int(std::lround(top * fill.alphaF() + bottom * (1 - fill.alphaF()))); };
    const QRgb expected = qRgb(over(fill.red(), under.red()), over(fill.green(), under.green()), over(fill.blue(), under.blue()));
    for (const char* name : {"placeholder", "missing"})
        for (qreal y : {10.0, 60.0, 100.0, 112.0})
            for (qreal x : {14.0, 100.0, 186.0})
                EXPECT_LE(channelDifference(pixel(name, x, y), expected), 3) << name << " at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, CardThumbnailRender, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? std::string("Dark") : std::string("Light"); });
