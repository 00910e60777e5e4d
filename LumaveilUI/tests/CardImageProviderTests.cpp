// The card image cache's rounded variant: cropped to fill the asked size, corners cut round.
#include "LumaveilUI/Cards/CardImageProvider.h"

#include "Platform/Media/HeicImage.h"
#include "Testing/GridHeic.h"
#include "Testing/TestFiles.h"

#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace lumaveil;

// The 400 × 100 picture already has the asked height, so it is cropped and not scaled: columns 150
// to 249 remain and the colour change at 200 lands on column 50. Format_RGB32 has no alpha, so
// transparency in the result comes from the rounding.
TEST(CardImageProvider, ARoundedPictureFillsTheAskedSizeWithClearCornersAndAnOpaqueInside)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("wide.png"));
    // Red on the left half, blue on the right: the crop keeps the middle.
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    for (int y = 0; y < 100; ++y)
        for (int x = 200; x < 400; ++x)
            wide.setPixelColor(x, y, Qt::blue);
    ASSERT_TRUE(wide.save(path));

    CardImageCache cache(16 * 1024 * 1024);
    const QImage rounded = cache.image(path, QSize(100, 100), false, 20);
    ASSERT_EQ(rounded.size(), QSize(100, 100));
    EXPECT_EQ(qAlpha(rounded.pixel(0, 0)), 0) << "outside the corner";
    EXPECT_EQ(qAlpha(rounded.pixel(99, 99)), 0);
    EXPECT_EQ(rounded.pixelColor(25, 50), QColor(Qt::red)) << "the middle of the picture, opaque";
    EXPECT_EQ(rounded.pixelColor(75, 50), QColor(Qt::blue));
    EXPECT_EQ(qAlpha(rounded.pixel(50, 0)), 255) << "the straight edges are not cut";
    // With radius 20 the arc's centre is (20, 20). This pixel's outer corner (5, 5) is about 21.2
    // away and its inner corner (6, 6) about 19.8, so the curve covers it partly.
    const int edge = qAlpha(rounded.pixel(5, 5)); // the curve crosses this pixel
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255) << "the curve is antialiased";

    EXPECT_EQ(cache.image(path, QSize(100, 100), false, 20), rounded) << "from the cache";
    // Same path and size as the rounded call, but without a radius: the rounded picture just made
    // must not be returned for it.
    EXPECT_EQ(cache.image(path, QSize(100, 100), false).size(), QSize(400, 100)) << "the plain variant only covers the size";
    EXPECT_EQ(cache.image(path, QSize(), false, 20).size(), QSize(400, 100)) << "no size to fill: not rounded";

    // The radius is written into the URL with two decimals, 28 as 28.00. A remote URL gives an
    // empty result, since the rounded variant is offered for local files.
    const QString url = CardImages::roundedUrl(QUrl::fromLocalFile(path), 28).toString();
    EXPECT_TRUE(url.startsWith(QStringLiteral("image://lumaveilcard/rounded/28.00/"))) << url.toStdString();
    EXPECT_TRUE(CardImages::roundedUrl(QUrl(QStringLiteral("https://example.com/a.png")), 28).isEmpty());
}

TEST(CardImageProvider, TheShadowNinePatchIsOpaqueInsideAndFadesOutOverItsBlur)
{
    const QImage shadow = CardImageCache::shadow(14, 4);
    // Each border is 14 + 4 = 18 wide, so a side is 18 + 2 + 18 = 38. The fade takes the outer
    // four pixels, 0 to 3, and pixel 4 is the first opaque one.
    ASSERT_EQ(shadow.size(), QSize(38, 38)) << "borders of radius + blur around a two-pixel middle";
    EXPECT_EQ(qAlpha(shadow.pixel(19, 19)), 255);
    EXPECT_EQ(qAlpha(shadow.pixel(19, 4)), 255) << "the straight edge begins where the fade ends";
    EXPECT_LT(qAlpha(shadow.pixel(19, 1)), qAlpha(shadow.pixel(19, 3))) << "fading outwards";
    EXPECT_LT(qAlpha(shadow.pixel(0, 0)), 8) << "the corner lies outside the curve";
    EXPECT_TRUE(CardImages::shadowUrl(14, 4).toString().startsWith(QStringLiteral("image://lumaveilcard/shadow/14.00/4.00")));
}

TEST(CardImageProvider, HeicCardsReadNoMoreThanTheCardShowsAndRefuseHugePictures)
{
    QTemporaryDir folder;
    // 16000 × 16000 pixels in a few kilobytes: no card decodes it whole.
    const QString huge = folder.filePath(QStringLiteral("huge.heic"));
    const auto hugeData = tovrani::testing::gridHeic(QSize(16000, 16000));
    ASSERT_TRUE(hugeData);
    tovrani::testing::writeFile(huge, *hugeData);
    CardImageCache cache(16 * 1024 * 1024);
    // 16000 × 16000 is 256 million pixels, about 1 GB at four bytes each. The answer is a null
    // image, and the total below shows that a refusal takes no room in the cache.
    EXPECT_TRUE(cache.image(huge, QSize(320, 200), false).isNull());
    EXPECT_TRUE(cache.image(huge, QSize(320, 200), true, 12).isNull()) << "frosted and rounded alike";
    EXPECT_EQ(cache.totalBytes(), 0);

    // An ordinary picture: the embedded thumbnail for a small card, the primary scaled for a large one.
    QImage picture(1000, 800, QImage::Format_RGB32);
    picture.fill(QColor(200, 80, 40));
    const QString ordinary = folder.filePath(QStringLiteral("ordinary.heic"));
    const auto data = platform::HeicImage::encode(picture, 0.9, platform::HeicImage::Thumbnail::embed);
    ASSERT_TRUE(data);
    tovrani::testing::writeFile(ordinary, *data);
    // The result covers the asked size and keeps the proportions, so the larger ratio wins:
    // 200/1000 = 0.2 beats 150/800 = 0.1875 and gives 200 × 160. For 500 × 300 it is 0.5, which
    // gives 500 × 400.
    EXPECT_EQ(cache.image(ordinary, QSize(200, 150), false).size(), QSize(200, 160));
    EXPECT_EQ(cache.image(ordinary, QSize(500, 300), false).size(), QSize(500, 400));
}
