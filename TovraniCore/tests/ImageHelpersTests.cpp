/*
 * Checks image scaling, cropping, generation and encoding, and then the rules that derive dock and
 * menu bar state from screen rectangles. The image tests compare computed placement first and then
 * sample pixels of real output, so geometry and drawing are verified separately. Unusable input is
 * expected to give an empty result, while a failed write throws. The screen rules run on hand-made
 * frames, which makes them independent of the machine; the last test alone uses the application's
 * real screens and skips itself without one.
 */
#include "TovraniCore/Images/ImageHelpers.h"
#include "TovraniCore/Images/ScreenHelpers.h"

#include "Platform/Media/HeicImage.h"
#include "TovraniFoundation/FileURL.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace tovrani;

namespace {

// The tolerance covers expected values written with two decimals, such as 711.11 for 711.111….
void expectRect(const QRectF& actual, const QRectF& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 0.05);
    EXPECT_NEAR(actual.y(), expected.y(), 0.05);
    EXPECT_NEAR(actual.width(), expected.width(), 0.05);
    EXPECT_NEAR(actual.height(), expected.height(), 0.05);
}

} // namespace

TEST(ImageHelpersTest, ResizeModesPlaceTheSource)
{
    const QSizeF hd(1920, 1080);
    const QSizeF small(640, 400);
    // Filling takes the larger scale, 400 / 1080 = 0.3704, giving a width of 711.11 and an x of
    // (640 − 711.11) / 2 = −35.56. Fitting takes the smaller, 640 / 1920 = 0.3333, giving a height
    // of 360 and bands of 20 above and below.
    expectRect(Images::resizeRect(hd, small, ResizeMode::aspectFill), QRectF(-35.56, 0, 711.11, 400));
    expectRect(Images::resizeRect(hd, small, ResizeMode::aspectFit), QRectF(0, 20, 640, 360));
    expectRect(Images::resizeRect(hd, small, ResizeMode::stretch), QRectF(0, 0, 640, 400));

    QImage source(1920, 1080, QImage::Format_RGB32);
    source.fill(Qt::red);
    const auto fitted = Images::resize(source, QSizeF(640.9, 400.2), ResizeMode::aspectFit, QColor(Qt::blue));
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->size(), QSize(640, 400)) << "fractions are cut";
    // Row 5 lies within the 20-row band above the picture, and row 200 in the middle of it.
    EXPECT_EQ(fitted->pixelColor(320, 5), QColor(Qt::blue)) << "the band shows the background";
    EXPECT_EQ(fitted->pixelColor(320, 200), QColor(Qt::red));
    const auto bare = Images::resize(source, small, ResizeMode::aspectFit);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->pixelColor(320, 5).alpha(), 0) << "without a background the band stays transparent";
    const auto filled = Images::resize(source, small, ResizeMode::aspectFill);
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->pixelColor(0, 0), QColor(Qt::red));

    // Each target fails for its own reason: 0.5 is cut to a width of zero, −1 is negative, NaN
    // makes every ordered comparison false, and infinity and 1e12 do not fit an `int`. All must be
    // refused before an image is allocated.
    for (const QSizeF target : {QSizeF(0.5, 10), QSizeF(-1, 10), QSizeF(NAN, 10), QSizeF(INFINITY, 10), QSizeF(1e12, 10)}) {
        SCOPED_TRACE(target.width());
        EXPECT_FALSE(Images::resize(source, target, ResizeMode::stretch));
        EXPECT_FALSE(Images::imageFromColor(Qt::red, target));
        EXPECT_FALSE(Images::circle(Qt::red, target));
    }
    EXPECT_FALSE(Images::resize(QImage(), small, ResizeMode::stretch));
}

TEST(ImageHelpersTest, FillingCropsTheCentre)
{
    // The crop keeps the target's ratio of 1.6. A square of 1000 gives a height of 625 starting at
    // 187.5; a 1600 × 400 source gives a width of 640 starting at 480.
    expectRect(Images::fillingCropRect(QSizeF(1000, 1000), QSizeF(640, 400)), QRectF(0, 187.5, 1000, 625));
    expectRect(Images::fillingCropRect(QSizeF(1600, 400), QSizeF(640, 400)), QRectF(480, 0, 640, 400));

    // Yellow bands above and below the crop must not show; the crop's own top and bottom rows do.
    QImage square(1000, 1000, QImage::Format_RGB32);
    square.fill(Qt::yellow);
    QPainter painter(&square);
    painter.fillRect(QRect(0, 188, 1000, 40), Qt::red);
    painter.fillRect(QRect(0, 228, 1000, 544), Qt::green);
    painter.fillRect(QRect(0, 772, 1000, 40), Qt::blue);
    // Painting has to end before the image is read.
    painter.end();
    const QImage crop = Images::resizeFilling(square, QSizeF(640, 400));
    ASSERT_EQ(crop.size(), QSize(640, 400));
    // The crop is scaled by 0.64, so output row 3 comes from about source row 193, in the red band
    // (188–227), and row 396 from about row 807, in the blue one (772–811). Red on top also shows
    // that the result is not flipped.
    EXPECT_EQ(crop.pixelColor(320, 3), QColor(Qt::red));
    EXPECT_EQ(crop.pixelColor(320, 200), QColor(Qt::green));
    EXPECT_EQ(crop.pixelColor(320, 396), QColor(Qt::blue));
    EXPECT_TRUE(Images::resizeFilling(QImage(), QSizeF(640, 400)).isNull());
}

TEST(ImageHelpersTest, SolidCircleAndNoiseImages)
{
    const auto solid = Images::imageFromColor(QColor(10, 20, 30), QSizeF(8, 4));
    ASSERT_TRUE(solid);
    EXPECT_EQ(solid->size(), QSize(8, 4));
    EXPECT_EQ(solid->pixelColor(7, 3), QColor(10, 20, 30));

    const auto disc = Images::circle(QColor(Qt::white), QSizeF(20, 20));
    ASSERT_TRUE(disc);
    EXPECT_EQ(disc->pixelColor(10, 10), QColor(Qt::white));
    EXPECT_EQ(disc->pixelColor(0, 10).alpha(), 0) << "inset by one pixel";
    EXPECT_EQ(disc->pixelColor(1, 1).alpha(), 0);

    const auto grain = Images::noise(128);
    ASSERT_TRUE(grain);
    EXPECT_EQ(grain->size(), QSize(128, 128));
    int maxAlpha = 0;
    // The diagonal gives 128 samples from different rows and columns without reading all 16384
    // pixels.
    for (int x = 0; x < 128; ++x) {
        const QColor pixel = grain->pixelColor(x, x);
        EXPECT_EQ(pixel.red(), pixel.blue());
        EXPECT_LE(pixel.red(), 26);
        // Alpha follows the grey level at six times its value: a level of 10 must have an alpha
        // between 56 and 64.
        EXPECT_NEAR(pixel.alpha(), pixel.red() * 6, 4);
        maxAlpha = std::max(maxAlpha, pixel.alpha());
    }
    // With the tolerance above, an alpha over 60 needs a grey level of at least 10, so an empty or
    // nearly empty image fails here.
    EXPECT_GT(maxAlpha, 60) << "random, not constant";
    const auto old = Images::oldNoise(128);
    ASSERT_TRUE(old);
    EXPECT_FALSE(old->hasAlphaChannel());
    EXPECT_FALSE(Images::noise(0));
    EXPECT_FALSE(Images::oldNoise(-5));
}

TEST(ImageHelpersTest, EncodersAndWriters)
{
    QImage image(700, 440, QImage::Format_RGB32);
    image.fill(QColor(200, 100, 50));
    ASSERT_TRUE(Images::pngData(image));
    const auto low = Images::jpgData(image, 0.1f);
    const auto high = Images::jpgData(image, 1.0f);
    // Both results are checked before they are dereferenced to compare their sizes.
    ASSERT_TRUE(low && high);
    EXPECT_LT(low->size(), high->size());
    EXPECT_TRUE(Images::jpgData(image));
    EXPECT_FALSE(Images::jpgData(QImage()));
    EXPECT_FALSE(Images::pngData(QImage()));

    const auto heic = Images::heicData(image, 0.9, true);
    ASSERT_TRUE(heic);
    // The last argument of `heicData` decides whether a thumbnail is embedded; counting in the
    // encoded data checks the output itself.
    EXPECT_EQ(platform::HeicImage::thumbnailCount(*heic), 1);
    const auto plainHeic = Images::heicData(image, 0.9, false);
    ASSERT_TRUE(plainHeic);
    EXPECT_EQ(platform::HeicImage::thumbnailCount(*plainHeic), 0);

    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("picture.jpg"));
    Images::jpgWrite(image, path, 0.8f);
    EXPECT_EQ(QImage(path).size(), image.size());
    Images::pngWrite(image, directory.filePath(QStringLiteral("picture.png")));
    EXPECT_EQ(QImage(directory.filePath(QStringLiteral("picture.png"))).size(), image.size());

    // Nothing to encode: nothing written, nothing thrown.
    Images::pngWrite(QImage(), directory.filePath(QStringLiteral("none.png")));
    EXPECT_FALSE(QFile::exists(directory.filePath(QStringLiteral("none.png"))));
    EXPECT_THROW(Images::pngWrite(image, directory.filePath(QStringLiteral("missing/folder/x.png"))), FileError);
    // The two files are `picture.jpg` and `picture.png`; neither the empty image nor the failed
    // write has added one.
    EXPECT_EQ(QDir(directory.path()).entryList(QDir::Files).size(), 2) << "no temporary file left";
}

TEST(ScreenHelpersTest, DockMenuBarAndDesktopFrame)
{
    // Primary 1920×1080 with a 25-point top panel and a 60-point bottom panel.
    const ScreenFrame first{QStringLiteral("eDP-1"), QRect(0, 0, 1920, 1080), QRect(0, 25, 1920, 995)};
    const ScreenFrame bare{QStringLiteral("HDMI-1"), QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024)};
    const ScreenFrame ownPanel{QStringLiteral("DP-2"), QRect(3200, 0, 1280, 1024), QRect(3200, 27, 1280, 997)};
    const QList<ScreenFrame> screens{first, bare, ownPanel};

    // The bottom gap of the first screen is 1080 − (25 + 995) = 60.
    EXPECT_EQ(Screens::dockHeight(screens), 60);
    EXPECT_FALSE(Screens::isDockAutomaticallyToggled(screens));
    EXPECT_FALSE(Screens::isMenuBarAutomaticallyToggled(screens));
    EXPECT_TRUE(Screens::hasStatusBar(first, screens));
    EXPECT_FALSE(Screens::hasStatusBar(bare, screens));
    EXPECT_TRUE(Screens::hasStatusBar(ownPanel, screens)) << "a screen with its own top panel";
    // Only the top panel is taken off. The strip behind the bottom panel stays in the frame, so
    // the height is 995 + 60 = 1055.
    EXPECT_EQ(Screens::desktopFrame(first, screens), QRect(0, 25, 1920, 1055));
    EXPECT_EQ(Screens::desktopFrame(bare, screens), bare.geometry);

    // No panels at all: no Dock (none, not 0), the menu bar is hidden, no screen carries it.
    const QList<ScreenFrame> hidden{bare, ownPanel};
    EXPECT_FALSE(Screens::dockHeight(hidden));
    EXPECT_TRUE(Screens::isDockAutomaticallyToggled(hidden));
    EXPECT_TRUE(Screens::isMenuBarAutomaticallyToggled(hidden));
    EXPECT_FALSE(Screens::hasStatusBar(ownPanel, hidden));

    // Without screens: the menu bar is not hidden, and a screen carries one only by its own panel.
    EXPECT_FALSE(Screens::dockHeight({}));
    EXPECT_FALSE(Screens::isMenuBarAutomaticallyToggled({}));
    EXPECT_TRUE(Screens::hasStatusBar(ownPanel, {}));
    EXPECT_FALSE(Screens::hasStatusBar(bare, {}));

    for (const char* name : {"eDP-1", "LVDS1", "DSI-1"})
        EXPECT_TRUE(Screens::isBuiltIn(QString::fromLatin1(name))) << name;
    for (const char* name : {"HDMI-1", "DP-3", "screen", ""})
        EXPECT_FALSE(Screens::isBuiltIn(QString::fromLatin1(name))) << name;
    // The number is the first 32 bits of the UUID, here its leading group `8a3f0c21`.
    EXPECT_EQ(Screens::displayNumber(QUuid(QStringLiteral("{8a3f0c21-1b2c-4d5e-8f90-123456789abc}"))), 0x8a3f0c21u);
}

TEST(ScreenHelpersTest, TheApplicationsScreens)
{
    QScreen* screen = Screens::primary();
    if (!screen)
        GTEST_SKIP() << "no screen";
    EXPECT_TRUE(Screens::isConnected(screen));
    EXPECT_FALSE(Screens::isConnected(nullptr));
    EXPECT_EQ(Screens::withFallbackToMain(nullptr), screen);
    // The primary screen's frame has to come first, because the rules tested above treat the first
    // entry as the main screen.
    EXPECT_EQ(Screens::currentFrames().first(), Screens::frame(*screen));
    // A screen may have no number; when it has one, `from` must lead back to the same screen.
    if (const auto number = Screens::id(*screen)) {
        EXPECT_EQ(Screens::from(*number), screen);
    }
}
