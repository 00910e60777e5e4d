#include "Platform/Media/HeicImage.h"
#include "Testing/GridHeic.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImageReader>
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
        EXPECT_FALSE(HeicImage::imageSize(data).isValid());
        EXPECT_TRUE(HeicImage::decode(data, QSize(100, 100)).isNull());
    }
    EXPECT_FALSE(HeicImage::encode(QImage(), 0.9, HeicImage::Thumbnail::embed));
}

namespace {

// Qt's image reader allocation limit in megabytes, put back when the scope ends.
class AllocationLimitScope {
public:
    explicit AllocationLimitScope(int megabytes) : m_saved(QImageReader::allocationLimit()) { QImageReader::setAllocationLimit(megabytes); }
    ~AllocationLimitScope() { QImageReader::setAllocationLimit(m_saved); }

private:
    int m_saved = 0;
};

} // namespace

TEST(HeicImage, GridPictureDecodesWholeWithinTheLimit)
{
    // The grid fixture the limit tests rely on is a real picture: decoded it has its size and colour.
    const auto data = tovrani::testing::gridHeic(QSize(1000, 700), QColor(40, 120, 200), 256);
    ASSERT_TRUE(data);
    EXPECT_EQ(HeicImage::imageSize(*data), QSize(1000, 700));
    const QImage image = HeicImage::decode(*data);
    ASSERT_EQ(image.size(), QSize(1000, 700));
    const QColor corner = image.pixelColor(999, 699);
    EXPECT_NEAR(corner.red(), 40, 8);
    EXPECT_NEAR(corner.blue(), 200, 8);
}

TEST(HeicImage, PicturePastTheAllocationLimitIsRefusedWithoutDecoding)
{
    // 16000 × 16000 pixels in a few kilobytes: decoded whole it would take more than a gigabyte.
    const auto data = tovrani::testing::gridHeic(QSize(16000, 16000));
    ASSERT_TRUE(data);
    EXPECT_LT(data->size(), 64 * 1024);
    EXPECT_EQ(HeicImage::imageSize(*data), QSize(16000, 16000));
    EXPECT_TRUE(HeicImage::decode(*data).isNull());
    EXPECT_TRUE(HeicImage::decode(*data, QSize(320, 200)).isNull());
}

TEST(HeicImage, ShownSizeTakesTheThumbnailThatCoversElseTheScaledPrimary)
{
    const auto data = HeicImage::encode(picture(1000, 800), 0.9, HeicImage::Thumbnail::embed);
    ASSERT_TRUE(data);
    ASSERT_EQ(HeicImage::thumbnailCount(*data), 1); // 256 × 204
    const struct {
        QSize shown;
        QSize expected;
    } cases[] = {
        {QSize(), QSize(1000, 800)}, {QSize(256, 204), QSize(256, 204)}, // the thumbnail as it is
        {QSize(128, 64), QSize(128, 102)},                               // the thumbnail, scaled to cover
        {QSize(200, 0), QSize(200, 160)},                                // one side given
        {QSize(500, 300), QSize(500, 400)},                              // past the thumbnail: the primary, scaled down
        {QSize(4000, 4000), QSize(1000, 800)},                           // never scaled up
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeicImage::decode(*data, c.shown).size(), c.expected) << c.shown.width() << "x" << c.shown.height();

    // Past the limit (1 MB here: 262144 pixels) the primary is refused and the thumbnail stands in.
    AllocationLimitScope limit(1);
    EXPECT_TRUE(HeicImage::decode(*data).isNull());
    EXPECT_EQ(HeicImage::decode(*data, QSize(500, 300)).size(), QSize(256, 204));
    EXPECT_EQ(HeicImage::decode(*data, HeicImage::Decoded::thumbnail).size(), QSize(256, 204));
}
