#include "Platform/Media/HeicImage.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QPainter>

using namespace platform;

namespace {

QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(QColor(30, 90, 200));
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, QColor(240, 200, 20));
    return image;
}

} // namespace

TEST(HeicImage, EmbeddedThumbnailIsAScaledCopyOnlyWhenAsked)
{
    const QImage image = picture(640, 400);

    const auto withThumbnail = HeicImage::encode(image, 0.9, HeicImage::Thumbnail::embed);
    ASSERT_TRUE(withThumbnail);
    EXPECT_EQ(HeicImage::thumbnailCount(*withThumbnail), 1);
    EXPECT_EQ(HeicImage::decode(*withThumbnail).size(), QSize(640, 400));
    const QImage thumbnail = HeicImage::decode(*withThumbnail, HeicImage::Decoded::thumbnail);
    EXPECT_EQ(thumbnail.size(), QSize(HeicImage::thumbnailMaxPixelSize, 160));
    // Left half yellow, right half blue, as in the primary image.
    EXPECT_GT(thumbnail.pixelColor(20, 80).red(), 180);
    EXPECT_GT(thumbnail.pixelColor(230, 80).blue(), 150);

    const auto without = HeicImage::encode(image, 0.9);
    ASSERT_TRUE(without);
    EXPECT_EQ(HeicImage::thumbnailCount(*without), 0);
    EXPECT_TRUE(HeicImage::decode(*without, HeicImage::Decoded::thumbnail).isNull());
    EXPECT_EQ(HeicImage::decode(*without).size(), QSize(640, 400));
}

TEST(HeicImage, ImageThatFitsTheThumbnailBoxGetsNone)
{
    const auto data = HeicImage::encode(picture(120, 80), 0.9, HeicImage::Thumbnail::embed);
    ASSERT_TRUE(data);
    EXPECT_EQ(HeicImage::thumbnailCount(*data), 0);
    EXPECT_EQ(HeicImage::decode(*data).size(), QSize(120, 80));
}

TEST(HeicImage, UndecodableDataGivesNullImages)
{
    for (const QByteArray& data : {QByteArray(), QByteArray("not an image at all"), QByteArray(64, '\0')}) {
        EXPECT_TRUE(HeicImage::decode(data).isNull());
        EXPECT_TRUE(HeicImage::decode(data, HeicImage::Decoded::thumbnail).isNull());
        EXPECT_EQ(HeicImage::thumbnailCount(data), 0);
    }
    EXPECT_FALSE(HeicImage::encode(QImage(), 0.9, HeicImage::Thumbnail::embed));
}
