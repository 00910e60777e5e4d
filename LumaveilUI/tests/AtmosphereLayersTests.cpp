/*
 * Checks the arithmetic behind the atmospheric hero's layers, the aurora glow and the blurred
 * artwork behind them. Most geometry and opacity cases call free functions with hand-computed
 * numbers, while the cross-fade case drives the layers through a scroll state they observe. The
 * blur cases work with real picture files in temporary folders and the process-wide blur cache, so
 * they wait for background jobs by running the event loop. Job counts are therefore compared with
 * a value taken at the start of the test.
 */
#include "LumaveilUI/Artwork/ArtworkBlur.h"
#include "LumaveilUI/Aurora/AuroraGlow.h"
#include "LumaveilUI/Hero/AtmosphericHeroLayers.h"
#include "LumaveilUI/Hero/AtmosphericHeroScrollState.h"

#include "Testing/GridHeic.h"
#include "Testing/TestFiles.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace lumaveil;
using namespace lumaveil::atmosphere;

TEST(AtmosphereLayers, ArtworkCrossFadeFollowsThePagePosition)
{
    AtmosphericHeroScrollState state;
    state.setItemCount(3);
    AtmosphericHeroLayers layers;
    layers.setState(&state);
    // Page 1.4 is picture 1 with 0.4 of the way to picture 2. The two share a total opacity of
    // 0.46: 0.46 × 0.6 = 0.276 below and 0.46 × 0.4 = 0.184 above.
    state.updateHeroPageProgress(1.4);
    EXPECT_EQ(layers.currentIndex(), 1);
    EXPECT_EQ(layers.nextIndex(), 2);
    EXPECT_NEAR(layers.lowerOpacity(), 0.276, 1e-12);
    EXPECT_NEAR(layers.upperOpacity(), 0.184, 1e-12);

    struct Case {
        double page;
        int current;
        int next;
        double progress;
    };
    // With three pictures the last index is 2. A next index of -1 means no second picture is
    // wanted, either because the position was clamped to an end or because the progress is too
    // small; the progress itself is still reported in the latter case.
    const Case cases[] = {
        {2.0005, 2, -1, 0},      // clamped to the last page
        {1.0005, 1, -1, 0.0005}, // too little progress to fetch the next artwork
        {-0.6, 0, -1, 0},
        {0.5, 0, 1, 0.5},
    };
    for (const Case& c : cases) {
        const ArtworkSelection s = selectArtwork(3, c.page);
        EXPECT_EQ(s.current, c.current) << c.page;
        EXPECT_EQ(s.next, c.next) << c.page;
        EXPECT_NEAR(s.progress, c.progress, 1e-9) << c.page;
    }
    // Moves the same state again to show that the layers follow later changes, not just the
    // position they first saw.
    state.updateHeroPageProgress(1.3);
    EXPECT_NEAR(layers.lowerOpacity(), 0.46 * 0.7, 1e-9);
    // With no pictures there is no valid index, so current is -1 as well.
    EXPECT_EQ(selectArtwork(0, 1).current, -1);
}

TEST(AtmosphereLayers, TintFillSizeMasksAndBand)
{
    AtmosphericHeroScrollConfiguration c;
    // For a hero of 510 the tint grows linearly from 0.3 at offset 0 to 0.7 at offset 730; 365 is
    // half way and gives 0.5.
    EXPECT_NEAR(tintOpacity(0, 510, c), 0.3, 1e-12);
    EXPECT_NEAR(tintOpacity(365, 510, c), 0.5, 1e-12);
    EXPECT_NEAR(tintOpacity(730, 510, c), 0.7, 1e-12);

    // The picture is scaled until it covers both the width and the height of 770. Width alone
    // would give 1200 × 675, which is too low, so the height decides: 1600 × 770 / 900 ≈ 1368.9.
    const QSizeF wide = fillSize({1600, 900}, {1200, 600}, 770);
    EXPECT_NEAR(wide.width(), 1368.9, 0.05);
    EXPECT_DOUBLE_EQ(wide.height(), 770);
    // Here the width decides: a scale of 1.2 gives 1200 × 2400, well above 770.
    EXPECT_EQ(fillSize({1000, 2000}, {1200, 600}, 770), QSizeF(1200, 2400));
    EXPECT_EQ(fillSize({100, 0}, {1200, 600}, 770), QSizeF(1200, 1200)) << "no height: a square";

    // The fade line b = offset + inset + visible hero.
    EXPECT_EQ(transitionMask(800, 0, 0, -100, c).kind, FadeMask::Opaque) << "b + continuation ≤ 0";
    // The fade begins 149 above b: 1000 - 149 = 851 lies below the bottom of an 800 high layer, so
    // nothing of it shows.
    EXPECT_EQ(transitionMask(800, 0, 1000, 0, c).kind, FadeMask::Hidden) << "b − fade ≥ H";
    // b = 20 + 0 + 510 = 530. The ramp runs from 381 to 620 and is stored as fractions of the
    // layer's height, 0.381 and 0.62.
    const FadeMask m = transitionMask(1000, 0, 510, 20, c);
    ASSERT_EQ(m.kind, FadeMask::Gradient);
    EXPECT_NEAR(m.from, (530 - 149) / 1000.0, 1e-12);
    EXPECT_NEAR(m.to, (530 + 90) / 1000.0, 1e-12);
    EXPECT_EQ(transitionMask(0.5, 0, 0.2, 0, c).from, 0) << "a tiny layer measures against 1";

    // A band with no extent on either side is reported as absent rather than as an empty span.
    c.boundaryMaterialFadeAboveHeight = 0;
    c.boundaryMaterialFadeBelowHeight = 0;
    EXPECT_FALSE(boundaryBand(1000, 0, 510, c).present);
    // A negative height above the edge counts as zero, so start and centre coincide at 0.51; the
    // end is (510 + 420) / 1000 = 0.93.
    c.boundaryMaterialFadeAboveHeight = -5;
    c.boundaryMaterialFadeBelowHeight = 420;
    const BandMask band = boundaryBand(1000, 0, 510, c);
    EXPECT_TRUE(band.present && band.visible);
    EXPECT_DOUBLE_EQ(band.start, band.center) << "opaque from the edge";
    EXPECT_NEAR(band.end, 0.93, 1e-12);

    const auto& pairs = easedFadePairs();
    // Comparing addresses shows that both calls return the same table, not a fresh copy.
    EXPECT_EQ(&pairs, &easedFadePairs());
    EXPECT_DOUBLE_EQ(pairs[0].y(), 0);
    EXPECT_NEAR(pairs[47].y(), 1, 1e-9);
    // The stops are evenly spaced, with index 47 at x = 1, so stop 23 lies at 23/47.
    EXPECT_NEAR(pairs[23].x(), 23 / 47.0, 1e-12);

    EXPECT_EQ(auroraBaseColor(true), QColor(10, 10, 10));
    EXPECT_EQ(auroraBaseColor(false), QColor(248, 247, 245));
}

TEST(AtmosphereLayers, MaskOpacityAtARow)
{
    // The span is 0.47 wide, which makes each of the 47 steps 0.01: stop 10 falls at 0.30, and
    // 0.305 is half way to stop 11.
    const FadeMask fade{FadeMask::Gradient, 0.2, 0.67};
    const auto& pairs = easedFadePairs();
    struct Case {
        FadeMask mask;
        double y;
        double opacity;
    };
    const Case cases[] = {
        {{FadeMask::Opaque, 0, 0}, 0.1, 1},
        {{FadeMask::Hidden, 0, 0}, 0.9, 0},
        {fade, 0.1999, 0},
        {fade, 0.67, 1},
        {fade, 0.2 + 0.47 * 10 / 47, pairs[10].y()},                         // on a stop
        {fade, 0.2 + 0.47 * 10.5 / 47, (pairs[10].y() + pairs[11].y()) / 2}, // between two stops: joined linearly
        {{FadeMask::Gradient, 0.4, 0.4}, 0.3999, 0},                         // an empty span is a step
        {{FadeMask::Gradient, 0.4, 0.4}, 0.4, 1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(fadeOpacity(c.mask, c.y), c.opacity, 1e-9) << c.mask.kind << " " << c.mask.from << "…" << c.mask.to << " at " << c.y;

    BandMask band;
    band.present = band.visible = true;
    // A tent with unequal sides. At 0.25 it is half way up from 0.2 to 0.3, giving 0.5; at 0.6 a
    // quarter of the way from 0.7 back to 0.3 remains, giving 0.25.
    band.start = 0.2;
    band.center = 0.3;
    band.end = 0.7;
    EXPECT_DOUBLE_EQ(bandOpacity(band, 0.2), 0);
    EXPECT_NEAR(bandOpacity(band, 0.25), 0.5, 1e-12);
    EXPECT_DOUBLE_EQ(bandOpacity(band, 0.3), 1);
    EXPECT_NEAR(bandOpacity(band, 0.6), 0.25, 1e-12);
    EXPECT_DOUBLE_EQ(bandOpacity(band, 0.7), 0);
    // With no rising side the band starts at full strength. At 0.0005 it has fallen by 0.0005 /
    // 0.7 ≈ 0.0007, within the tolerance.
    band.start = band.center = 0;
    EXPECT_NEAR(bandOpacity(band, 0.0005), 1, 1e-3) << "opaque right below the edge it starts at";
    // The zero comes from the flag: the geometry alone would give about 0.57 at 0.3.
    band.visible = false;
    EXPECT_DOUBLE_EQ(bandOpacity(band, 0.3), 0);
}

// A row drawn as colour + weight × (C − C.a × under) at alpha 1 − clearance + weight × C.a is the
// pictures C under the artwork mask, the material over them, the band over that and (opaque) the page.
TEST(AtmosphereLayers, ARowIsItsLayersLaidOverThePictures)
{
    // The colours are premultiplied, so no colour channel exceeds its alpha. The compositing
    // formula below depends on that.
    const QVector4D material(0.3f, 0.32f, 0.35f, 0.8f), band(0.05f, 0.06f, 0.07f, 0.4f);
    const QVector3D base(248 / 255.f, 247 / 255.f, 245 / 255.f);
    const QVector4D pictures[] = {{0, 0, 0, 0}, {0.4f, 0.1f, 0.2f, 0.46f}, {0.1f, 0.3f, 0.05f, 0.3f}};
    // Each triple holds the strengths of artwork, material and band, in that order. The ends 0 and
    // 1 are mixed with partial values so that a swapped pair of layers would show.
    const double masks[][3] = {{0, 0, 0}, {1, 0, 0}, {0.5, 0.25, 0}, {1, 1, 1}, {0.7, 0.4, 0.6}, {0.2, 0, 0.9}};
    const auto over = [](const QVector4D& top, const QVector4D& below) { return top + below * (1 - top.w()); };
    for (bool opaque : {false, true}) {
        for (const auto& m : masks) {
            const AtmosphereRow row = atmosphereRow(m[0], m[1], m[2], material, band, base, opaque);
            for (const QVector4D& c : pictures) {
                // Built from the bottom up, the slow way; the row must reach the same result with
                // one weight for the picture.
                QVector4D expected = over(band * float(m[2]), over(material * float(m[1]), c * float(m[0])));
                if (opaque)
                    expected = over(expected, QVector4D(base, 1));
                const QVector3D under = opaque ? base : QVector3D();
                const QVector3D color = row.color + float(row.pictureWeight) * (c.toVector3D() - c.w() * under);
                // For masks 0.5/0.25/0 the material covers 0.25 × 0.8 = 0.2, so the clearance is
                // 0.8 and the picture weight 0.4. A picture alpha of 0.46 then gives 1 - 0.8 + 0.4
                // × 0.46 = 0.384, the same as laying the layers one by one.
                const double alpha = opaque ? 1 : 1 - row.clearance + row.pictureWeight * c.w();
                const QVector4D drawn(color, float(alpha));
                for (int i = 0; i < 4; ++i)
                    EXPECT_NEAR(drawn[i], expected[i], 1e-5)
                        << "opaque " << opaque << ", masks " << m[0] << "/" << m[1] << "/" << m[2] << ", channel " << i;
            }
        }
    }
}

TEST(AtmosphereLayers, VignetteCoversTheLeadingInset)
{
    // The inset widens the layer to 1020 and is added to the leading band, 420 + 20 = 440. The
    // first 20 of those 440 are solid, so the inset is fully covered before the fade starts.
    const Vignette v = vignette(1000, 20);
    EXPECT_DOUBLE_EQ(v.width, 1020);
    EXPECT_DOUBLE_EQ(v.shift, 20);
    EXPECT_DOUBLE_EQ(v.leadingBand, 440);
    EXPECT_DOUBLE_EQ(v.leadingSolid, 20.0 / 440);
    EXPECT_DOUBLE_EQ(v.trailingBand, 420);
    // An empty layer keeps bands of 1 and a small solid part above zero, so the gradient positions
    // stay finite and distinct.
    const Vignette none = vignette(0, 0);
    EXPECT_DOUBLE_EQ(none.leadingBand, 1);
    EXPECT_DOUBLE_EQ(none.trailingBand, 1);
    EXPECT_DOUBLE_EQ(none.leadingSolid, 0.001);
}

TEST(ArtworkBlur, BlursSaturatesAndFadesAtTheEdges)
{
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(200, 60, 60));
    // The unnamed painter is destroyed at the end of the statement, so painting has finished
    // before the image is read.
    QPainter(&image).fillRect(0, 0, 100, 100, QColor(60, 60, 200));
    // The last argument limits the longer side: 200 × 100 becomes 100 × 50. Coordinates below are
    // therefore half the source's.
    const QImage blurred = blurredArtwork(image, 20, 1.0, 100);
    ASSERT_EQ(blurred.size(), QSize(100, 50));
    // The hard edge in the middle becomes a ramp; the picture's own edges fade towards transparency.
    const QColor mid = blurred.pixelColor(50, 25);
    // x = 50 lies on the seam, where an even mix of 200 and 60 is about 130; both channels must be
    // well above the 60 of the opposite half.
    EXPECT_GT(mid.red(), 90);
    EXPECT_GT(mid.blue(), 90);
    EXPECT_LT(blurred.pixelColor(0, 0).alpha(), 200);
    EXPECT_EQ(blurred.pixelColor(25, 25).alpha(), 255);

    QImage grey(1, 1, QImage::Format_ARGB32_Premultiplied);
    grey.fill(QColor(100, 100, 100));
    saturateImage(grey, 5);
    EXPECT_EQ(grey.pixelColor(0, 0), QColor(100, 100, 100)) << "greys keep their colour";
    QImage red(1, 1, QImage::Format_ARGB32_Premultiplied);
    red.fill(QColor(150, 100, 100));
    // Red is the channel above the pixel's grey level, so stronger saturation raises it and lowers
    // the other two.
    saturateImage(red, 2);
    EXPECT_GT(red.pixelColor(0, 0).red(), 150);
    EXPECT_LT(red.pixelColor(0, 0).green(), 100);
}

TEST(ArtworkBlur, OneJobPerArtworkAndFailuresAreNotKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("art.png");
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(path));
    ArtworkBlurCache& cache = ArtworkBlurCache::shared();
    QSignalSpy ready(&cache, &ArtworkBlurCache::ready);
    const ArtworkBlurCache::Key key{QUrl::fromLocalFile(path).toString(), 15, 1.25};
    // The counter covers the whole process and other tests may have started jobs, so only
    // differences are checked.
    const int before = ArtworkBlurCache::jobsStarted();
    // A miss returns nothing and starts the job; the result can be fetched only after the event
    // loop has run.
    EXPECT_FALSE(cache.image(key));
    EXPECT_FALSE(cache.image(key)) << "a second request joins the running job";
    ASSERT_TRUE(ready.wait(5000));
    EXPECT_EQ(ArtworkBlurCache::jobsStarted(), before + 1);
    ASSERT_TRUE(cache.image(key));
    EXPECT_EQ(cache.image(key)->width(), 64);
    EXPECT_EQ(ArtworkBlurCache::jobsStarted(), before + 1);

    const ArtworkBlurCache::Key missing{QUrl::fromLocalFile(dir.filePath("none.png")).toString(), 15, 1.25};
    EXPECT_FALSE(cache.image(missing));
    // Polls the pending state until the failed job has ended. Asking earlier would join that job
    // instead of starting the next.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cache.isPending(missing); }, 5000));
    EXPECT_FALSE(cache.image(missing));
    // One job for the good picture and two for the missing file, since a failure leaves no entry
    // to answer from.
    EXPECT_EQ(ArtworkBlurCache::jobsStarted(), before + 3) << "asked again, it tries again";
}

TEST(ArtworkBlur, LargeArtworkIsReadAtTheWorkingSizeAndBlursAsWhenReadWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("large.png");
    QImage image(2400, 1200, QImage::Format_RGB32);
    image.fill(QColor(200, 60, 60));
    QPainter(&image).fillRect(0, 0, 1200, 1200, QColor(60, 60, 200));
    ASSERT_TRUE(image.save(path));
    // The requested size is covered, not fitted into: the shorter side goes from 1200 to 480, and
    // the longer follows to 960.
    EXPECT_EQ(readArtworkImage(path, QSize(480, 480)).size(), QSize(960, 480));

    ArtworkBlurCache& cache = ArtworkBlurCache::shared();
    const ArtworkBlurCache::Key key{QUrl::fromLocalFile(path).toString(), 240, 1.0};
    EXPECT_FALSE(cache.image(key));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cache.isPending(key); }, 10000));
    const auto blurred = cache.image(key);
    ASSERT_TRUE(blurred);
    // The radius is in the stored picture's pixels: reading a smaller copy does not widen the blur.
    const QImage whole = blurredArtwork(image, 240, 1.0);
    ASSERT_EQ(blurred->size(), whole.size());
    // The points sample the seam, the inside of the blue half and the faded corner. A radius
    // applied at the wrong scale would change the seam or the corner; the tolerance of 6 leaves
    // room for resampling differences.
    for (const QPoint at : {QPoint(whole.width() / 2, whole.height() / 2), QPoint(whole.width() / 4, whole.height() / 2), QPoint(10, 10)}) {
        const QColor ours = blurred->pixelColor(at), expected = whole.pixelColor(at);
        EXPECT_NEAR(ours.red(), expected.red(), 6) << at.x() << "," << at.y();
        EXPECT_NEAR(ours.blue(), expected.blue(), 6) << at.x() << "," << at.y();
        EXPECT_NEAR(ours.alpha(), expected.alpha(), 6) << at.x() << "," << at.y();
    }

    // A picture past the allocation limit gives no artwork instead of gigabytes.
    const QString huge = dir.filePath("huge.heic");
    // At four bytes per pixel 16000 × 16000 would need 1,024,000,000 bytes decoded.
    const auto hugeData = tovrani::testing::gridHeic(QSize(16000, 16000));
    ASSERT_TRUE(hugeData);
    tovrani::testing::writeFile(huge, *hugeData);
    const ArtworkBlurCache::Key hugeKey{QUrl::fromLocalFile(huge).toString(), 30, 1.0};
    EXPECT_FALSE(cache.image(hugeKey));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !cache.isPending(hugeKey); }, 10000));
    EXPECT_FALSE(cache.image(hugeKey));
}

TEST(AtmosphereLayers, APositionWithinTheThresholdOfAWholePageIsThatPage)
{
    AtmosphericHeroScrollState state;
    state.setItemCount(3);
    state.updateHeroPageProgress(0.9985);
    // A step of about 0.0015 lands so close to 1 that the state takes exactly 1.0, and the visible
    // items become page 1 and its successor.
    state.updateHeroPageProgress(0.999996);
    EXPECT_DOUBLE_EQ(state.fractionalPage(), 1.0);
    EXPECT_EQ(state.visibleItems(), (QList<int>{1, 2}));
    // The stored position is not clamped to the last index: three items end at 2, yet 3.0 is kept.
    // The following 2.9995 is only 0.0005 away and leaves it unchanged.
    state.updateHeroPageProgress(3.0);
    state.updateHeroPageProgress(2.9995);
    EXPECT_DOUBLE_EQ(state.fractionalPage(), 3.0) << "a fraction within the threshold is still dropped";
}

TEST(Aurora, FalloffCentreAndDarkening)
{
    // White to transparent makes alpha the quantity to check: full at the first stop, about 0.7 at
    // the seventh and zero at 0.85, before the gradient's end.
    const QGradientStops stops = auroraFalloff(Qt::white, Qt::transparent);
    ASSERT_EQ(stops.size(), 18);
    EXPECT_DOUBLE_EQ(stops.last().first, 0.85);
    EXPECT_EQ(stops.last().second.alpha(), 0);
    EXPECT_NEAR(stops[6].second.alphaF(), 0.7, 1e-3);
    EXPECT_EQ(stops.first().second, QColor(Qt::white));

    AuroraGlow glow;
    glow.setSize({1000, 800});
    glow.setLeadingInset(200);
    // The glow is centred in the width right of the inset: 200 + (1000 - 200) / 2 = 600. Without
    // an inset it returns to 500.
    EXPECT_DOUBLE_EQ(glow.center().x(), 600);
    EXPECT_DOUBLE_EQ(glow.radius(), 800 * 0.5);
    EXPECT_NEAR(glow.center().y(), 800 * 0.06, 1e-9) << "6 % below the top";
    glow.setLeadingInset(0);
    EXPECT_DOUBLE_EQ(glow.center().x(), 500);

    const auto d = artworkDarkening(0.5);
    EXPECT_NEAR(d[0], 0.6, 1e-12);
    EXPECT_NEAR(d[1], 0.21, 1e-12);
    EXPECT_NEAR(d[2], 0.66, 1e-12);
    const auto none = artworkDarkening(0);
    // With no input the first value keeps a floor of 0.1 while the second vanishes.
    EXPECT_NEAR(none[0], 0.1, 1e-12);
    EXPECT_EQ(none[1], 0);

    EXPECT_EQ(saturatedColor(QColor(128, 128, 128), 5), QColor(128, 128, 128));
    // Blue lies far above the colour's grey level, so a factor of 5 drives it into the limit of
    // 255, while red is pushed down.
    const QColor accent = saturatedColor(QColor(80, 120, 200), 5);
    EXPECT_EQ(accent.blue(), 255);
    EXPECT_LT(accent.red(), 80);
}
