/*
 * Follows the showcase from files on disk to the finished page: the thumbnail index, the image
 * cache, the sample tiles with their picture lookups, the drawn patterns, and the page's card
 * sizes. The first four work on temporary folders, in-memory images or a lookup lambda and need no
 * window. The page test loads real QML and changes shared state, namely the thumbnail roots and
 * the forced theme, so both are set before the page that depends on them is loaded.
 */
#include "LumaveilUI/Showcase/ShowcaseContent.h"
#include "LumaveilUI/Showcase/ShowcaseData.h"
#include "LumaveilUI/Showcase/ShowcaseImageCache.h"
#include "LumaveilUI/Showcase/ShowcasePattern.h"
#include "TovraniCore/Theme/Theme.h"

#include "Testing/QuickTest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace lumaveil::showcase;
using tovrani::QuickHarness;

namespace {

// Creates the parent folders and an empty file. Zero bytes are enough here, since the index is
// tested on names and locations and not on picture data.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}

// Unlike touch, this writes a picture that can be decoded; QImage::save takes the format from the
// path's suffix.
void writeImage(const QString& path, QSize size, QColor color)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    image.save(path);
}

} // namespace

TEST(ShowcaseIndex, ScansTheFoldersInOrderWithTheirRules)
{
    QTemporaryDir home;
    // The order of the roots is also their priority: when two roots hold the same key, the earlier
    // one supplies the path.
    const QStringList roots = thumbnailRoots(home.path());
    ASSERT_EQ(roots.size(), 4);
    EXPECT_TRUE(roots[0].endsWith("Lumaveil/Catalog"));
    EXPECT_TRUE(roots[1].endsWith("Lumaveil/Library/Thumbnails"));
    EXPECT_TRUE(roots[3].endsWith("Lumaveil-debug/Library/Thumbnails"));
    EXPECT_TRUE(makeThumbnailIndex(roots).isEmpty()) << "no folders: nothing";

    touch(roots[0] + "/AAAA.heic");
    touch(roots[1] + "/AAAA.jpg");         // the catalog copy wins
    touch(roots[1] + "/BBBB.JPG");         // extension folded, key kept
    touch(roots[1] + "/CCCC-large.heic");  // large variants are never indexed
    touch(roots[1] + "/sub/DDDD.png");     // subfolders are searched
    touch(roots[1] + "/.EEEE.png");        // hidden files are not
    touch(roots[1] + "/.hidden/FFFF.png"); // nor hidden folders
    touch(roots[2] + "/GGGG.mov");
    touch(roots[2] + "/GGGG-preview.mov");
    touch(roots[3] + "/hhhh.webp");
    // A key is the file name without its folder and extension, and the value is the full path, so
    // sub/DDDD.png is found as plain DDDD.
    const QHash<QString, QString> index = makeThumbnailIndex(roots);
    EXPECT_EQ(index.value("AAAA"), roots[0] + "/AAAA.heic");
    EXPECT_EQ(index.value("BBBB"), roots[1] + "/BBBB.JPG");
    EXPECT_FALSE(index.contains("CCCC-large"));
    // The large variant must not turn up under its shortened name either, or a lookup of CCCC
    // would return it.
    EXPECT_FALSE(index.contains("CCCC"));
    EXPECT_EQ(index.value("DDDD"), roots[1] + "/sub/DDDD.png");
    EXPECT_FALSE(index.contains(".EEEE"));
    EXPECT_FALSE(index.contains("FFFF"));
    // The .mov files give no entry, neither under the plain name nor under the preview name.
    EXPECT_FALSE(index.contains("GGGG"));
    EXPECT_FALSE(index.contains("GGGG-preview"));
    EXPECT_TRUE(index.contains("hhhh"));
    EXPECT_FALSE(index.contains("HHHH")) << "case is not folded in keys";
}

TEST(ShowcaseImageCache, BoundedLeastRecentlyUsedWithoutKeepingFailures)
{
    QTemporaryDir dir;
    // Two limits apply together: at most 400 images and at most 256 MiB of pixels.
    ImageCache cache(400, 256LL * 1024 * 1024);
    const QString first = dir.filePath("first.png");
    writeImage(first, {4, 4}, Qt::red);
    EXPECT_FALSE(cache.load(first).isNull());
    EXPECT_FALSE(cache.load(first).isNull());
    EXPECT_EQ(cache.decodes(), 1) << "a second request is answered from memory";

    const QString missing = dir.filePath("missing.png");
    EXPECT_TRUE(cache.load(missing).isNull());
    EXPECT_TRUE(cache.load(missing).isNull());
    // The count covers attempts, not successes: one for first.png plus two failed ones for the
    // missing file.
    EXPECT_EQ(cache.decodes(), 3) << "a failure is tried again";
    EXPECT_FALSE(cache.contains(missing));

    QImage tiny(2, 2, QImage::Format_RGB32);
    // Starts at 1 because first.png already takes a place: 1 + 399 fills the cache to exactly 400
    // without an eviction. The pixels come to only a few kilobytes, so the count limit is the one
    // that acts.
    for (int i = 1; i < 400; ++i)
        cache.insert(QStringLiteral("/img/%1").arg(i), tiny);
    EXPECT_EQ(cache.count(), 400);
    // first.png is the oldest entry at this point. Reading it through cached() renews its use,
    // which leaves /img/1 as the next to go.
    cache.cached(first); // recently used: stays
    cache.insert("/img/400", tiny);
    EXPECT_EQ(cache.count(), 400);
    EXPECT_TRUE(cache.contains(first));
    EXPECT_FALSE(cache.contains("/img/1")) << "the 401st image evicts the least recently used";

    // The cost bound: w × h × 4 bytes.
    ImageCache small(400, 100 * 100 * 4 * 2);
    QImage big(100, 100, QImage::Format_RGB32);
    small.insert("a", big);
    small.insert("b", big);
    // Each image costs 40,000 bytes and the limit is 80,000. Two fit exactly, so reaching the
    // limit is allowed; the third would make 120,000 and pushes out "a", the oldest.
    small.insert("c", big);
    EXPECT_EQ(small.count(), 2);
    EXPECT_FALSE(small.contains("a"));
    EXPECT_EQ(small.cost(), 2 * 100 * 100 * 4);
}

TEST(ShowcaseContent, SampleTilesAndTheirLookups)
{
    QStringList asked;
    // The lambda records the requests in order and knows a picture for one identifier only, so a
    // tile with any other record gets no image.
    const SampleContent content = makeSampleContent([&](const QString& id) -> std::optional<QString> {
        asked << id;
        return id == QLatin1String("18F2DF4B-B42A-44DC-993E-F34D5A2295F6") ? std::optional<QString>("/pics/anime.heic") : std::nullopt;
    });
    // Repeated records are asked for again rather than merged: 46 requests for 30 different
    // identifiers. The comparison with sampleRecordIdentifiers() therefore covers order and
    // repeats as well.
    EXPECT_EQ(asked.size(), 46);
    EXPECT_EQ(QSet<QString>(asked.begin(), asked.end()).size(), 30);
    EXPECT_EQ(asked, sampleRecordIdentifiers());
    // A round trip through QUuid proves the spelling: toString gives lower case, so the
    // upper-cased result matches only a well-formed, upper-case identifier. A malformed one parses
    // to the null UUID and fails.
    for (const QString& id : asked)
        EXPECT_TRUE(QUuid::fromString(id).toString(QUuid::WithoutBraces).toUpper() == id);

    ASSERT_EQ(content.heroItems.size(), 4);
    EXPECT_EQ(content.heroItems[0].title, "After hours");
    EXPECT_EQ(content.heroItems[3].pattern, PatternKind::stars);
    ASSERT_EQ(content.collections.size(), 6);
    EXPECT_EQ(content.collections[0].count, 18);
    EXPECT_EQ(content.collections[0].artworks.size(), 3);
    EXPECT_EQ(content.collections[3].artworks.size(), 2);
    ASSERT_EQ(content.blocks.size(), 3);
    EXPECT_EQ(content.blocks[0].style, SectionStyle::shelf);
    EXPECT_EQ(content.blocks[2].style, SectionStyle::atmospheric);
    // A block carries its section with it, and the shared id ties it to the entry in
    // content.sections.
    EXPECT_EQ(content.blocks[2].section.id, content.sections[2].id);
    for (const Section& s : content.sections)
        EXPECT_EQ(s.wallpapers.size(), 7);
    EXPECT_EQ(content.utilitySection.wallpapers.size(), 5);
    EXPECT_EQ(content.utilitySection.title, "New This Week");

    // The anime collection's first artwork and the first anime wallpaper share a record: same picture,
    // different tiles.
    const Card& artwork = content.collections[2].artworks[0];
    const Card& wallpaper = content.sections[0].wallpapers[0];
    EXPECT_EQ(artwork.imageURL, std::optional<QString>("/pics/anime.heic"));
    EXPECT_EQ(wallpaper.imageURL, artwork.imageURL);
    // The record decides the picture and the id names the tile, so two tiles of one record can
    // still be told apart.
    EXPECT_NE(artwork.id, wallpaper.id);

    // Pictures filled in later keep the tiles' identities.
    SampleContent later = makeSampleContent({});
    // The content was built with an empty lookup. The id is kept before resolveImages runs, to
    // compare it with the one afterwards.
    const QUuid id = later.sections[0].wallpapers[0].id;
    resolveImages(later, [](const QString& recordID) -> std::optional<QString> { return "/pics/" + recordID; });
    EXPECT_EQ(later.sections[0].wallpapers[0].id, id);
    // The same wallpaper is reachable through its section and through the block, and both must
    // give the same picture path.
    EXPECT_EQ(later.blocks[0].section.wallpapers[0].imageURL, later.sections[0].wallpapers[0].imageURL);
}

TEST(ShowcasePattern, EachKindDrawsWhiteLines)
{
    // Each pattern draws in white only.
    for (int kind = 0; kind <= int(PatternKind::neon); ++kind) {
        // Starts fully transparent, so a pixel with alpha above 0 was painted by the pattern.
        QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        // The loop casts 0 up to neon, so it relies on the enumerators being consecutive and on
        // neon being the last; a kind placed after it would not be drawn here.
        drawPattern(PatternKind(kind), p, image.size());
        p.end();
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > 0) {
                    ++drawn;
                    // pixelColor undoes the premultiplication, so a soft edge of white stored as
                    // red 40 at alpha 40 still reads as 255.
                    EXPECT_EQ(c.red(), 255) << kind;
                }
            }
        // A pattern that drew nothing would pass the colour check, because no pixel would reach
        // it; this minimum rules that out.
        EXPECT_GT(drawn, 50) << kind;
    }
    // neon ray 0 runs from the top-left to the bottom-right corner.
    QImage neon(100, 100, QImage::Format_ARGB32_Premultiplied);
    neon.fill(Qt::transparent);
    QPainter p(&neon);
    drawPattern(PatternKind::neon, p, neon.size());
    p.end();
    EXPECT_GT(neon.pixelColor(50, 50).alpha(), 0);
    EXPECT_GT(neon.pixelColor(1, 1).alpha(), 0);
}

TEST(ShowcasePage, CardsFollowThePageWidthAndRender)
{
    // A root that does not exist yields an empty index, so the page does not depend on the
    // pictures installed on the machine. It is set before the first page is loaded.
    ShowcaseData::setRootsForTesting({QStringLiteral("/nonexistent")});
    struct Case {
        int width;
        QSizeF featured;
        QSizeF shelf;
    };
    // All the sizes keep 8:5. From 720 to 900 both cards grow with the page, 0.8 to 1 times 320
    // and 240. At 1200 they no longer keep pace with 1200 / 900 = 1.33: the featured card reaches
    // 1.25 and the shelf card 1.1.
    const Case cases[] = {{720, {256, 160}, {192, 120}}, {900, {320, 200}, {240, 150}}, {1200, {400, 250}, {264, 165}}};
    for (const Case& c : cases) {
        QuickHarness harness;
        QObject* root = harness.loadModule("Lumaveil.UI", "ShowcasePage", {}, {c.width, 800});
        ASSERT_TRUE(root) << harness.errors().toStdString();
        // Wait for a frame so that the layout has settled before sizes are read.
        ASSERT_TRUE(harness.waitForFrame());
        auto* featured = harness.find<QQuickItem>("showcaseFeaturedCard");
        ASSERT_TRUE(featured);
        EXPECT_NEAR(featured->width(), c.featured.width(), 1e-6) << c.width;
        EXPECT_NEAR(featured->height(), c.featured.height(), 1e-6) << c.width;
        // cardScale is relative to a shelf card 240 wide: 192 / 240 = 0.8 on the narrowest page.
        EXPECT_NEAR(root->property("cardScale").toDouble() * 240, c.shelf.width(), 1e-6);
        if (c.width == 720) {
            const QString dir = QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/renders");
            // QImage::save does not create folders, so the target must exist first.
            // LUMAVEIL_BUILD_DIR must be a string literal, since it is joined to the path at
            // compile time.
            QDir().mkpath(dir);
            harness.grab().save(dir + QStringLiteral("/showcase-narrow.png"));
        }
    }
    for (bool dark : {false, true}) {
        // The theme is forced before the page loads, so the page is built in that appearance from
        // the start.
        tovrani::Theme::shared()->setForcedDark(dark);
        QuickHarness harness;
        QObject* root = harness.loadModule("Lumaveil.UI", "ShowcasePage", {}, {1280, 800});
        ASSERT_TRUE(root) << harness.errors().toStdString();
        const QImage top = harness.grab();
        const QString dir = QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/renders");
        QDir().mkpath(dir);
        top.save(dir + QStringLiteral("/showcase-%1.png").arg(dark ? "dark" : "light"));
        // Scrolls by setting contentY directly, so the second picture shows the lower part of the
        // page without any pointer or wheel events.
        root->property("scrollView").value<QQuickItem*>()->setProperty("contentY", 1100);
        harness.grab().save(dir + QStringLiteral("/showcase-scrolled-%1.png").arg(dark ? "dark" : "light"));
    }
    // The theme object is shared, so the forced value is released here; otherwise later tests in
    // the same process would inherit the dark appearance.
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}
