#include "LumaveilKit/Records/DominantColorExtractor.h"

#include "Platform/Cloud/tests/AwaitTask.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QPainter>

using namespace lumaveil;
using cloudtest::await;
using Color = DominantColorExtractor::DominantColor;

namespace {

QImage flat(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

} // namespace

TEST(DominantColorTest, FlatColourGivesOneFullColourAndTwoIdleCentres)
{
    DominantColorExtractor extractor;
    const auto colors = await(extractor.extract(flat(400, 100, QColor::fromRgbF(0.9f, 0.2f, 0.2f))));
    ASSERT_EQ(colors.size(), 3u);
    for (const auto& c : colors) {
        EXPECT_NEAR(c.red, 0.9, 0.01);
        EXPECT_NEAR(c.green, 0.2, 0.01);
        EXPECT_DOUBLE_EQ(c.prominence, 1.0);
    }
    EXPECT_EQ(await(extractor.extractNormalizedColorIdentifiers(flat(64, 64, QColor::fromRgbF(0.9f, 0.2f, 0.2f)))), QStringList{"red"});

    // A transparent image samples as black; every sample fails the brightness test, so all are clustered.
    const auto transparent = await(extractor.extract(flat(100, 100, Qt::transparent)));
    ASSERT_EQ(transparent.size(), 3u);
    EXPECT_EQ(transparent[0], (Color{0, 0, 0, 1}));

    EXPECT_TRUE(await(extractor.extract(QByteArray("not an image"))).empty());
    EXPECT_TRUE(await(extractor.extract(QImage())).empty());
}

TEST(DominantColorTest, TwoColourImageFromEncodedBytes)
{
    QImage image(120, 60, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 90, 60, QColor::fromRgbF(0.9f, 0.2f, 0.2f));
    painter.fillRect(90, 0, 30, 60, QColor::fromRgbF(0.0f, 0.4f, 1.0f));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    const auto names = await(DominantColorExtractor().extractNormalizedColorIdentifiers(png));
    EXPECT_EQ(names, (QStringList{"red", "blue"}));
    const auto colors = await(DominantColorExtractor(DominantColorExtractor::Configuration(2)).extract(png));
    ASSERT_EQ(colors.size(), 2u);
    EXPECT_NEAR(colors[0].prominence, 0.75, 0.05);
}

TEST(DominantColorTest, SizingSamplingAndClustering)
{
    EXPECT_EQ(DominantColorExtractor::targetSize({400, 100}, 200), QSize(200, 50));
    EXPECT_EQ(DominantColorExtractor::targetSize({100, 400}, 200), QSize(50, 200));
    EXPECT_EQ(DominantColorExtractor::targetSize({100, 100}, 200), QSize(200, 200));
    EXPECT_EQ(DominantColorExtractor::sample(flat(49, 10, Qt::red)).size(), 49u * 10u);
    EXPECT_EQ(DominantColorExtractor::sample(flat(100, 100, Qt::red)).size(), 50u * 50u);
    EXPECT_EQ(DominantColorExtractor::sample(flat(120, 4, Qt::red)).size(), 60u * 2u);

    DominantColorExtractor extractor;
    const std::vector<Color> two = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    const auto clusters = extractor.cluster(two, 5);
    ASSERT_EQ(clusters.size(), 2u);
    EXPECT_DOUBLE_EQ(clusters[0].prominence, 0.5);
    EXPECT_TRUE(extractor.cluster(two, 0).empty());

    // A mid grey passes the brightness test but not the saturation test, unless that is switched off.
    const auto grey = flat(50, 50, QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(DominantColorExtractor(DominantColorExtractor::Configuration(1, 200, 0.0)).extractNow(grey).size(), 1u);
    EXPECT_EQ(DominantColorExtractor::Configuration(0).colorCount, 1);
    EXPECT_EQ(DominantColorExtractor::Configuration(9).colorCount, 5);
}

TEST(DominantColorTest, NamesHexAndCodedForm)
{
    const std::vector<std::pair<Color, QString>> names = {{{1, 1, 1, 1}, "white"}, {{0.1, 0.1, 0.1, 1}, "black"}, {{0.5, 0.5, 0.5, 1}, "white"},
        {{0.3, 0.3, 0.3, 1}, "black"}, {{0.9, 0.2, 0.2, 1}, "red"}, {{0.0, 0.4, 1.0, 1}, "blue"}};
    for (const auto& [color, name] : names)
        EXPECT_EQ(color.closestFilterColorIdentifier(), name) << color.hexString().toStdString();
    const auto lab = Color{0.9, 0.2, 0.2, 1}.oklab();
    EXPECT_NEAR(lab.L, 0.6042, 1e-3);
    EXPECT_NEAR(lab.a, 0.1916, 1e-3);
    EXPECT_NEAR(lab.b, 0.0955, 1e-3);
    EXPECT_EQ(DominantColorExtractor::DominantColor::prototypes().size(), 43u);
    EXPECT_EQ((Color{1, 0.5, 0, 1}).hexString(), "#FF7F00");
    EXPECT_DOUBLE_EQ((Color{0, 0, 0, 1}).distance({0, 3.0 / 5, 4.0 / 5, 0}), 1.0);

    const std::vector<Color> list = {{0.1, 0.2, 0.3, 0.4}};
    const auto data = encodeToData(list);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(decodeFromData(*data), list);
    EXPECT_FALSE(decodeFromData(R"([{"red":1,"green":1,"blue":1}])").has_value());
}
