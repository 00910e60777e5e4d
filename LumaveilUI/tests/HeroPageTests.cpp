/*
 * Loads a whole hero page, with carousel, blurred artwork behind it and shelves below, and checks
 * how the background follows scrolling and paging. Artworks are painted into a temporary folder
 * and passed to the page as file URLs; their blur finishes later, so tests wait for an item's
 * "ready" before they look at pixels. Paging runs from the carousel through heroContext into the
 * page's scroll state, which the tests read back. The pixel tests recompute the expected colours
 * from the same layer values that the drawing pass receives, or compare two grabs. Some tests also
 * save their grabs as images.
 */
#include "LumaveilUI/Artwork/ArtworkBlur.h"
#include "LumaveilUI/Hero/AtmosphericHeroLayers.h"
#include "LumaveilUI/Hero/AtmosphericHeroScrollState.h"
#include "LumaveilUI/Hero/HeroCarouselController.h"
#include "TovraniCore/Theme/Theme.h"

#include "Testing/QuickTest.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <QVector4D>

using namespace lumaveil;
using namespace lumaveil::atmosphere;
using tovrani::QuickHarness;

namespace {

QString renderDirectory()
{
    // An environment variable can redirect the images; if it is unset or empty they go to the
    // build folder.
    const QByteArray configured = qgetenv("LUMAVEIL_RENDER_OUTPUT");
    const QString dir = configured.isEmpty() ? QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/renders") : QString::fromLocal8Bit(configured);
    QDir().mkpath(dir);
    return dir;
}

// Three 1600 × 900 artworks of distinct colours, with a few shapes so the blur shows.
QStringList makeArtworks(const QTemporaryDir& dir)
{
    const QColor tones[3][2] = {
        {QColor(235, 90, 60), QColor(90, 30, 120)}, {QColor(40, 170, 140), QColor(20, 50, 110)}, {QColor(240, 200, 70), QColor(200, 60, 130)}};
    QStringList urls;
    for (int i = 0; i < 3; ++i) {
        QImage image(1600, 900, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 1600, 900);
        g.setColorAt(0, tones[i][0]);
        g.setColorAt(1, tones[i][1]);
        p.fillRect(image.rect(), g);
        p.setPen(Qt::NoPen);
        for (int k = 0; k < 6; ++k) {
            // fmod() keeps the hue within 0 to 1, the range fromHsvF() accepts: picture 2, circle
            // 5 gives 0.5 + 0.6 = 1.1 and becomes 0.1.
            p.setBrush(QColor::fromHsvF(std::fmod(0.1 * k + 0.3 * i, 1.0), 0.5, 1.0, 0.6));
            p.drawEllipse(QPointF(200 + 240 * k, 300 + 80 * (k % 3)), 120, 120);
        }
        // Painting must be finished before the image is saved.
        p.end();
        // The names depend on the index alone, so a second call with the same folder writes the
        // same pictures and returns the same URLs.
        const QString path = dir.filePath(QStringLiteral("artwork-%1.png").arg(i));
        image.save(path);
        urls.append(QUrl::fromLocalFile(path).toString());
    }
    return urls;
}

// The page under test. The carousel reports its position and engagement to heroContext, which is
// how the background learns of paging. "reported" keeps the ids of the last list of visible items
// for the tests. The two flags switch hero media on and let them claim to be opaque; their
// rectangle has the same solid colour either way, so the claim alone must not change the picture.
const char* heroPage = R"(
import QtQuick
import Lumaveil.UI
import Tovrani.Core
AtmosphericHeroScrollView {
    id: page
    property var artworkUrls: []
    property var reported: []
    property bool withHeroMedia: false
    // Whether the media say they cover their area with opaque pixels (as a playing preview does).
    property bool mediaCoversOpaque: false
    property Component media: Component { Rectangle { color: "#203040"; readonly property bool coversOpaque: page.mediaCoversOpaque } }
    heroMedia: withHeroMedia ? media : null
    title: "Discover"
    items: artworkUrls.map((url, i) => ({ id: "item" + i, url: url, title: ["After hours", "Slow mornings", "Beyond the familiar"][i] }))
    backgroundImage: item => item.url
    onVisibleAtmosphericItemsChange: (list) => reported = list.map(item => item.id)
    hero: Component {
        HeroCarouselView {
            objectName: "carousel"
            items: parent.heroContext.items
            rendersPageLayer: true
            page: Component { Image { source: parent.modelItem.url; fillMode: Image.PreserveAspectCrop; asynchronous: false } }
            overlay: Component {
                Text {
                    x: 48; y: parent.height - 110
                    color: "white"; font.pixelSize: 34; font.weight: Font.Bold
                    text: parent.modelItem.title
                }
            }
            onScrollProgress: (position) => parent.heroContext.updateHeroPageProgress(position)
            onScrollEngagementChange: (engaged) => parent.heroContext.updateHeroScrollEngagement(engaged)
        }
    }
    content: Component {
        Column {
            width: parent.width
            topPadding: 24
            spacing: 28
            Repeater {
                model: 6
                Column {
                    required property int index
                    x: 40
                    spacing: 12
                    Text { text: "Shelf " + (index + 1); font.pixelSize: 20; font.weight: Font.Bold; color: Theme.labelColor }
                    Row {
                        spacing: 18
                        Repeater {
                            model: 5
                            Rectangle {
                                required property int index
                                width: 220; height: 132; radius: 14
                                color: Qt.hsla(((index + 3) * 0.13) % 1, 0.45, 0.55, 1)
                            }
                        }
                    }
                }
            }
        }
    }
}
)";

// The blurred picture as the rasteriser samples it: bilinear between texel centres, clamped to the edge,
// premultiplied, in 0…1.
QVector4D sampleBilinear(const QImage& image, double u, double v)
{
    // Texel centres lie at half steps, so u = 0.5 / width gives s = 0 and texel 0 alone. At u = 0,
    // s is -0.5: floor() gives -1 with a fraction of 0.5, and the clamp turns both neighbours into
    // texel 0. A plain cast to int would give 0 and a negative fraction.
    const double s = u * image.width() - 0.5, t = v * image.height() - 0.5;
    const int x0 = int(std::floor(s)), y0 = int(std::floor(t));
    const double fx = s - x0, fy = t - y0;
    const auto texel = [&](int x, int y) {
        const QRgb p = image.pixel(std::clamp(x, 0, image.width() - 1), std::clamp(y, 0, image.height() - 1));
        return QVector4D(qRed(p), qGreen(p), qBlue(p), qAlpha(p)) / 255.f;
    };
    return (texel(x0, y0) * float(1 - fx) + texel(x0 + 1, y0) * float(fx)) * float(1 - fy)
           + (texel(x0, y0 + 1) * float(1 - fx) + texel(x0 + 1, y0 + 1) * float(fx)) * float(fy);
}

struct HeroPageFixture : ::testing::Test {
    // Declared first and so destroyed last: the artwork files outlive the window that loads them.
    QTemporaryDir dir;
    std::unique_ptr<QuickHarness> ownHarness = std::make_unique<QuickHarness>();
    // Bound to the first harness. A test that replaces ownHarness must take a new reference, as
    // the local variables of the same name do below, because this one then refers to a destroyed
    // object.
    QuickHarness& harness = *ownHarness;
    QObject* root = nullptr;
    AtmosphericHeroScrollState* state = nullptr;

    void load()
    {
        root = harness.loadData(heroPage, {{"artworkUrls", makeArtworks(dir)}}, {1280, 800});
        ASSERT_TRUE(root) << harness.errors().toStdString();
        state = root->property("heroState").value<AtmosphericHeroScrollState*>();
        ASSERT_TRUE(state);
        // The scene has loaded by now, but the blurred picture comes later. The fixture waits for
        // the lower artwork only; a test that needs the upper one waits for it itself.
        auto* lower = harness.find<QQuickItem>("atmosphereLowerArtwork");
        ASSERT_TRUE(lower);
        ASSERT_TRUE(QTest::qWaitFor([&] { return lower->property("ready").toBool(); }, 10000));
    }
};

} // namespace

TEST_F(HeroPageFixture, AtmosphereFollowsTheHeroAndScrollingStartsNoBlur)
{
    load();
    // The current artwork and the next one are reported, since these two can show at the same
    // time. After one page forward the pair becomes item1 and item2.
    EXPECT_EQ(root->property("reported").toStringList(), (QStringList{"item0", "item1"}));
    EXPECT_NEAR(state->heroHeight(), 1280 / 2.35, 0.01);

    // Scrolling the page moves masks and tint only: no picture is blurred again.
    const int jobs = ArtworkBlurCache::jobsStarted();
    auto* scroll = harness.find<QQuickItem>("heroScrollView");
    ASSERT_TRUE(scroll);
    for (int y = 0; y <= 600; y += 40) {
        scroll->setProperty("contentY", y);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_NEAR(state->scrollOffset(), 600, 0.75);
    EXPECT_EQ(ArtworkBlurCache::jobsStarted(), jobs);
    scroll->setProperty("contentY", 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->scrollOffset() == 0; }, 2000));

    // Paging the hero cross-fades the atmosphere to the next artwork.
    auto* view = harness.find<QQuickItem>("carousel");
    ASSERT_TRUE(view);
    auto* carousel = view->property("controller").value<HeroCarouselController*>();
    ASSERT_TRUE(carousel);
    // advance() has to wait for this, since the position is not followed while the carousel
    // aligns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !carousel->isAligning(); }, 5000));
    carousel->advance(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->fractionalPage() == 1; }, 5000)) << state->fractionalPage();
    EXPECT_EQ(root->property("reported").toStringList(), (QStringList{"item1", "item2"}));
}

TEST_F(HeroPageFixture, RendersThreeArtworksLightAndDark)
{
    for (bool dark : {false, true}) {
        // The theme is shared by the whole process. It is set before the dark window is built, so
        // that page is created dark from the start, and the old harness is destroyed before the
        // new one is made.
        tovrani::Theme::shared()->setForcedDark(dark);
        if (dark) {
            ownHarness.reset();
            ownHarness = std::make_unique<QuickHarness>();
        }
        QuickHarness& harness = *ownHarness;
        root = harness.loadData(heroPage, {{"artworkUrls", makeArtworks(dir)}}, {1280, 800});
        ASSERT_TRUE(root) << harness.errors().toStdString();
        state = root->property("heroState").value<AtmosphericHeroScrollState*>();
        // Wait for the next artwork's blur too, then page half-way so both show in the atmosphere.
        auto* view = harness.find<QQuickItem>("carousel");
        auto* carousel = view->property("controller").value<HeroCarouselController*>();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !carousel->isAligning(); }, 5000));
        carousel->advance(1);
        // Reaching page 1 is not yet rest: the engagement can last a little longer than the
        // movement, so both are awaited before the grab.
        ASSERT_TRUE(QTest::qWaitFor([&] { return state->fractionalPage() == 1 && !state->isHeroScrollEngaged(); }, 5000));
        auto* upper = harness.find<QQuickItem>("atmosphereLowerArtwork");
        ASSERT_TRUE(QTest::qWaitFor([&] { return upper->property("ready").toBool(); }, 10000));
        const QImage image = harness.grab();
        ASSERT_FALSE(image.isNull());
        image.save(renderDirectory() + QStringLiteral("/hero-page-%1.png").arg(dark ? "dark" : "light"));
        // Below the hero the atmosphere tints the page: not the flat page colour.
        const QColor base = dark ? QColor(10, 10, 10) : QColor(248, 247, 245);
        const QColor below = image.pixelColor(image.width() / 2, image.height() - 20);
        // The distance is summed over the three channels. More than 12 means a visible tint, so a
        // background that failed to draw and left the flat page colour would not pass.
        EXPECT_GT(std::abs(below.red() - base.red()) + std::abs(below.green() - base.green()) + std::abs(below.blue() - base.blue()), 12)
            << below.name().toStdString();
        // Scrolled, the artwork spreads out of the hero into the page.
        harness.find<QQuickItem>("heroScrollView")->setProperty("contentY", 320);
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(state->scrollOffset() - 320) < 1; }, 2000));
        harness.grab().save(renderDirectory() + QStringLiteral("/hero-page-scrolled-%1.png").arg(dark ? "dark" : "light"));
    }
    // Takes the forced theme off again, since later tests in this process use the same Theme
    // object.
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

TEST_F(HeroPageFixture, NarrowWindowKeepsTheMinimumHeroHeight)
{
    root = harness.loadData(heroPage, {{"artworkUrls", makeArtworks(dir)}}, {760, 700});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    state = root->property("heroState").value<AtmosphericHeroScrollState*>();
    // 760 / 2.35 would give about 323, so the lower limit of 470 applies; at a width of 1280 the
    // ratio gives 545 and the limit plays no part.
    EXPECT_DOUBLE_EQ(state->heroHeight(), 470) << "760 / 2.35 is below the minimum";
    auto* lower = harness.find<QQuickItem>("atmosphereLowerArtwork");
    ASSERT_TRUE(QTest::qWaitFor([&] { return lower->property("ready").toBool(); }, 10000));
    harness.grab().save(renderDirectory() + QStringLiteral("/hero-page-narrow.png"));
}

// Down a column the shelves leave free, the page shows the atmosphere alone: each pixel is the
// pictures under the artwork mask, the material over them, the band over that and the page colour
// under all of it, whether the pass draws opaque (no hero media) or blends over the hero media.
TEST_F(HeroPageFixture, AtmospherePixelsAreItsLayersLaidOverEachOther)
{
    for (bool withMedia : {false, true}) {
        ownHarness.reset();
        ownHarness = std::make_unique<QuickHarness>();
        QuickHarness& harness = *ownHarness;
        const QStringList urls = makeArtworks(dir);
        root = harness.loadData(heroPage, {{"artworkUrls", urls}, {"withHeroMedia", withMedia}}, {1280, 800});
        ASSERT_TRUE(root) << harness.errors().toStdString();
        state = root->property("heroState").value<AtmosphericHeroScrollState*>();
        auto* background = harness.find<QQuickItem>("atmosphericBackground");
        auto* layers = background->property("layers").value<AtmosphericHeroLayers*>();
        auto* pass = harness.find<QQuickItem>("atmosphereMaterial");
        auto* lower = harness.find<QQuickItem>("atmosphereLowerArtwork");
        auto* upper = harness.find<QQuickItem>("atmosphereUpperArtwork");
        ASSERT_TRUE(layers && pass && lower && upper);
        ASSERT_TRUE(QTest::qWaitFor([&] { return lower->property("ready").toBool(); }, 10000));
        // With hero media the pass has to blend so that the media show through; without them it
        // draws opaque and includes the page colour itself.
        EXPECT_EQ(pass->property("blending").toBool(), withMedia);
        auto* view = harness.find<QQuickItem>("carousel");
        auto* carousel = view->property("controller").value<HeroCarouselController*>();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !carousel->isAligning(); }, 5000));

        struct Step {
            double offset;
            double page; // between two pages both pictures show
        };
        // The hero is about 545 high. Offset 0 leaves the rows below it, 260 uncovers more of the
        // background, and at 700 the hero has left the window. The last step stops between two
        // pages, so the lower and upper pictures mix.
        for (const Step step : {Step{0, 0}, Step{260, 0}, Step{700, 0}, Step{260, 0.5}}) {
            state->updateHeroPageProgress(step.page);
            if (step.page > 0) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return upper->property("ready").toBool(); }, 10000));
            }
            harness.find<QQuickItem>("heroScrollView")->setProperty("contentY", step.offset);
            ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(state->scrollOffset() - step.offset) < 1; }, 2000));
            ASSERT_TRUE(harness.waitForFrame());
            const QImage image = harness.grab().convertToFormat(QImage::Format_RGB32);
            // The loop below maps rows to fractions of 800, so a grab at another scale would
            // compare the wrong places.
            ASSERT_EQ(image.height(), 800);

            // Gives one picture's premultiplied colour at a window position, with fx and fy as
            // fractions of the window like the pass's rectangles. Outside the rectangle, or
            // without a blurred image, it is transparent. Because colour and alpha are
            // premultiplied, one factor applies the fade to both.
            const auto picture = [&](QQuickItem* item, const QString& url, double fx, double fy) {
                if (url.isEmpty())
                    return QVector4D();
                const QRectF frame = pass->property(item == lower ? "lowerRect" : "upperRect").toRectF();
                const double u = (fx - frame.x()) / frame.width(), v = (fy - frame.y()) / frame.height();
                // The key must have the same URL, radius and saturation as the page used, or the
                // lookup would not find the picture on screen.
                const auto blurred = ArtworkBlurCache::shared().image({url, layers->blurRadius(), layers->saturation()});
                if (!blurred || u < 0 || u > 1 || v < 0 || v > 1)
                    return QVector4D();
                return sampleBilinear(*blurred, u, v) * float(item->property("shownFade").toDouble());
            };
            const QVector4D material = pass->property("materialColor").value<QVector4D>();
            const QVector4D band = pass->property("bandColor").value<QVector4D>();
            const QVector3D base = pass->property("baseColor").value<QVector4D>().toVector3D();
            const double firstRow = pass->property("firstRow").toDouble();
            const double heroBottom = state->heroHeight() - step.offset;
            // The shelves start at x = 40, so column 12 shows nothing but the background. Every
            // 23rd row is taken: at offset 0 these are rows 555 to 785, eleven in all, which is
            // just enough for the check that more than 10 were compared.
            const int x = 12;
            int checked = 0;
            for (int y = 3; y < 800; y += 23) {
                if (y < heroBottom + 1)
                    continue; // the hero covers it
                // Samples at pixel centres, where the rasteriser evaluates them: row 785 is 785.5
                // / 800.
                const double fx = (x + 0.5) / 1280, fy = (y + 0.5) / 800;
                // Lays the upper picture over the lower one, which shows through by 1 minus the
                // upper alpha. An index past the end of the list gives an empty URL and so a
                // transparent picture.
                QVector4D c = picture(upper, urls.value(layers->nextIndex()), fx, fy);
                c += picture(lower, urls.value(layers->currentIndex()), fx, fy) * (1 - c.w());
                const double artwork = fadeOpacity(layers->artworkFade(), fy);
                const AtmosphereRow row =
                    atmosphereRow(artwork, fadeOpacity(layers->materialFade(), fy), bandOpacity(layers->bandMask(), fy), material, band, base, true);
                // row.color is worked out as if there were no picture, with the page colour in its
                // place. The picture then adds its own colour and takes away the page colour it
                // hides, c.w() × base, both scaled by the weight left after the layers above. A
                // transparent picture thus changes nothing. Rows above firstRow show the plain
                // page colour.
                const QVector3D expected = fy < firstRow ? base : row.color + float(row.pictureWeight) * (c.toVector3D() - c.w() * base);
                const QColor drawn = image.pixelColor(x, y);
                const QVector3D got(drawn.redF(), drawn.greenF(), drawn.blueF());
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(got[i] * 255, expected[i] * 255, 4.0)
                        << "media " << withMedia << ", offset " << step.offset << ", page " << step.page << ", row " << y << ", channel " << i;
                ++checked;
            }
            EXPECT_GT(checked, 10);

            // Over hero media the pass blends down to the media's bottom edge only; below it a second pass
            // draws opaque, and the page colour is not filled under it.
            auto* opaquePass = harness.find<QQuickItem>("atmosphereLowerMaterial");
            auto* pageColour = harness.find<QQuickItem>("atmosphereBackground");
            auto* media = harness.find<QQuickItem>("heroMediaLayer");
            ASSERT_TRUE(opaquePass && pageColour && media);
            // The opaque pass starts at the media's bottom edge, or at the first row of the
            // atmosphere if that is lower. Multiplying by 800 turns the row fractions into pixels.
            const double opaqueFrom = std::max(firstRow * 800, media->y() + media->height());
            EXPECT_EQ(opaquePass->isVisible(), withMedia && firstRow < 1);
            if (withMedia) {
                EXPECT_FALSE(opaquePass->property("blending").toBool());
                EXPECT_NEAR(opaquePass->property("firstRow").toDouble() * 800, opaqueFrom, 0.5) << "offset " << step.offset;
                // The blending pass must end where the opaque one begins: a gap would leave rows
                // undrawn, and an overlap would draw rows twice.
                EXPECT_NEAR(pass->property("lastRow").toDouble() * 800, opaqueFrom, 0.5);
                EXPECT_NEAR(pageColour->height(), opaqueFrom, 1) << "offset " << step.offset;
            }
        }
    }
}

// Opaque hero media (a settled, playing preview) hide the page colour under them: it is then filled only
// above the media, and the page looks the same.
TEST_F(HeroPageFixture, OpaqueHeroMediaLeaveThePageColourOutUnderThem)
{
    root = harness.loadData(heroPage, {{"artworkUrls", makeArtworks(dir)}, {"withHeroMedia", true}}, {1280, 800});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    state = root->property("heroState").value<AtmosphericHeroScrollState*>();
    auto* lower = harness.find<QQuickItem>("atmosphereLowerArtwork");
    ASSERT_TRUE(QTest::qWaitFor([&] { return lower->property("ready").toBool(); }, 10000));
    auto* pageColour = harness.find<QQuickItem>("atmosphereBackground");
    auto* media = harness.find<QQuickItem>("heroMediaLayer");
    auto* background = harness.find<QQuickItem>("atmosphericBackground");
    ASSERT_TRUE(pageColour && media && background);
    // The carousel's arrows come and go with the pointer over the hero: left out of the grabs.
    for (const char* name : {"heroLeftButton", "heroRightButton"})
        QQmlProperty::write(harness.find<QQuickItem>(name), QStringLiteral("visible"), false);
    for (const double offset : {0.0, 260.0}) {
        harness.find<QQuickItem>("heroScrollView")->setProperty("contentY", offset);
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(state->scrollOffset() - offset) < 1; }, 2000));
        // Set back for every offset, because the previous round left it true; the first grab needs
        // the page colour filled in full.
        root->setProperty("mediaCoversOpaque", false);
        ASSERT_TRUE(harness.waitForFrame());
        const double fullHeight = pageColour->height();
        EXPECT_NEAR(fullHeight, media->y() + media->height(), 1) << "offset " << offset;
        const QImage before = harness.grab();

        root->setProperty("mediaCoversOpaque", true);
        // Read without waiting for a frame: the claim travels through property bindings, which
        // update at once.
        EXPECT_TRUE(background->property("heroMediaCoversOpaque").toBool());
        // The height is rounded up so that a row partly above the media is still filled. Media
        // that start at or above the top of the window leave nothing to fill, and max() keeps the
        // height from going negative.
        EXPECT_DOUBLE_EQ(pageColour->height(), std::max(0.0, std::ceil(media->y()))) << "offset " << offset;
        ASSERT_TRUE(harness.waitForFrame());
        const QImage after = harness.grab();
        ASSERT_FALSE(before.isNull() || after.isNull());
        // Every pixel must match exactly. The counter rises only for a differing pixel, and its
        // old value of 0 marks the first one, whose position goes into the failure message.
        int differing = 0;
        QPoint first;
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y) && differing++ == 0)
                    first = QPoint(x, y);
        EXPECT_EQ(differing, 0) << "offset " << offset << ", first at " << first.x() << "," << first.y() << " media y " << media->y();
    }
}
