/*
 * Loads the detail page and the publish form at fixed window sizes, mostly in both light and dark,
 * and checks their texts, their layout and how they answer clicks and scrolling. Each test also
 * saves pictures when an output folder is set. The page takes its route and hero media as
 * properties, with thumbnails drawn by ffmpeg and a fake player behind them, while the rest comes
 * from the installed DetailServices. Those services and the forced theme are shared by the whole
 * process, so the fixture resets both after each test.
 */
#include "Lumaveil/App/tests/DetailTestSupport.h"
#include "Lumaveil/App/tests/AppTestSupport.h"

#include "Lumaveil/App/Hero/DiscoverHeroMediaStore.h"
#include "Lumaveil/App/Root/BrowserDestination.h"
#include "Platform/Media/PlayerBackendFake.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QQmlProperty>
#include <QTest>

using namespace lumaveil;
using namespace lumaveil::detailtest;

namespace {

// A thumbnail as the demo catalog makes them: one 640 × 360 frame of an FFmpeg test source.
QString demoThumbnail(const QString& name, const QString& source)
{
    // Static, so the folder lasts until the process ends and the thumbnails are shared by the
    // tests that use them.
    static QTemporaryDir folder;
    const QString path = folder.filePath(name + QStringLiteral(".jpg"));
    // The name alone decides whether a picture is reused: asking for a known name with another
    // source returns the first picture.
    if (!QFile::exists(path)) {
        QProcess ffmpeg;
        // The test sources run without end, so the limit of one video frame is what makes ffmpeg
        // stop.
        ffmpeg.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"), source, QStringLiteral("-frames:v"), QStringLiteral("1"), path});
        ffmpeg.waitForFinished(60000);
    }
    return path;
}

// The hero's media: the demo thumbnails for "A-thumb" and "B-thumb", no preview clips.
DiscoverHeroMediaServices artworkServices()
{
    // Both pictures are made here, before a view can ask for them, so a lookup only has to return
    // a path.
    const std::map<QString, QString> files{
        {QStringLiteral("A-thumb"), demoThumbnail(QStringLiteral("A"), QStringLiteral("gradients=c0=navy:c1=teal:size=640x360:rate=24"))},
        {QStringLiteral("B-thumb"), demoThumbnail(QStringLiteral("B"), QStringLiteral("mandelbrot=size=640x360:rate=24"))}};
    // The files are captured by value because the lookup is stored in the services and used after
    // this function has returned.
    auto lookup = [files](const QString& id) -> std::optional<QString> {
        const auto found = files.find(id);
        return found == files.end() ? std::nullopt : std::optional<QString>(found->second);
    };
    DiscoverHeroMediaServices s;
    // Neither the cache nor the fetch below has a clip, so the hero is left with its thumbnails.
    s.cachedPreviewFile = [](const QString&) { return std::optional<QString>(); };
    s.fetchCatalogMedia = [](QString, QString, QString, QString) -> tovrani::Task<std::optional<QString>> { co_return std::nullopt; };
    s.cachedThumbnail = lookup;
    // Gives the same answer as the cached lookup, and nothing for an id other than the two in the
    // map.
    s.loadThumbnail = [lookup](QString id) -> tovrani::Task<std::optional<QString>> { co_return lookup(id); };
    s.makeBackend = [] { return std::make_unique<platform::PlayerBackendFake>(); };
    return s;
}

struct DetailRender : ::testing::Test {
    DetailWorld world;
    QTemporaryDir home;

    void SetUp() override
    {
        // Points the settings and data folders at a temporary place before anything is loaded, so
        // a run neither reads nor changes the user's own files.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
        DetailServices::install(world.services());
    }
    void TearDown() override
    {
        DetailServices::install(std::nullopt);
        // Undoes the forced light or dark, which would otherwise carry over into the next test.
        tovrani::Theme::shared()->setForcedDark(std::nullopt);
    }
    static void save(tovrani::QuickHarness& harness, const QString& name)
    {
        const QString folder = qEnvironmentVariable("LUMAVEIL_RENDER_OUTPUT");
        // Without LUMAVEIL_RENDER_OUTPUT no picture is taken, and the checks run all the same.
        if (!folder.isEmpty())
            harness.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    static QRectF sceneRect(tovrani::QuickHarness& harness, const char* name)
    {
        const QQuickItem* item = harness.find<QQuickItem>(QString::fromLatin1(name));
        // A missing item gives an empty rectangle. That fails a check such as top >= 52, but it
        // also intersects nothing, so overlap checks need items already known to be there.
        return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    }
    static QString text(tovrani::QuickHarness& harness, const char* name)
    {
        return QQmlProperty::read(harness.find<QQuickItem>(QString::fromLatin1(name)), QStringLiteral("text")).toString();
    }
};

TEST_F(DetailRender, TheDetailPageAt1280x800AndNarrowInLightAndDark)
{
    // Details, size, duration, link and author are all filled in, so that every part of the hero
    // has something to show.
    LumaveilRecord first = makeRecord("A", QString("Aurora Drift"), {"aurora", "night"});
    first.setDetails(QStringLiteral("Green ribbons over a frozen lake."));
    first.setWidth(3840);
    first.setHeight(2160);
    first.setFileSize(250'000'000);
    first.setDuration(65);
    first.setLinkURL(QStringLiteral("https://example.com/artist"));
    first.setLinkTitle(QStringLiteral("Artist"));
    first.setAuthor(platform::Reference{platform::RecordID("user1")});
    // Declared outside the loops and before each harness, so the route outlives the views that use
    // it.
    BrowserDestination destination(
        BrowserRoute::lumaveilDetailSequence(LumaveilDetailSequence({first, makeRecord("B", QString("Second"))}, QStringLiteral("A"))));
    for (const bool dark : {false, true}) {
        // The two widths lie on either side of the 1000 used below, so both arrangements of the
        // action row are covered.
        for (const QSize size : {QSize(1280, 800), QSize(760, 800)}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(dark ? "dark" : "light").arg(size.width()).toStdString());
            // Set before the page is loaded, so its first frame is already drawn in the right
            // colours.
            tovrani::Theme::shared()->setForcedDark(dark);
            // A new store for each round, declared before the harness so that it outlives the page
            // bound to it.
            DiscoverHeroMediaStore media(artworkServices());
            tovrani::QuickHarness harness;
            ASSERT_NE(harness.loadModule(QStringLiteral("Lumaveil.App"), QStringLiteral("DetailPage"),
                          {{QStringLiteral("destination"), QVariant::fromValue(&destination)},
                              {QStringLiteral("heroMediaStore"), QVariant::fromValue(&media)}},
                          size),
                nullptr)
                << harness.errors().toStdString();
            ASSERT_TRUE(harness.waitForFrame());
            // The first frame may come before the hero has been created, so the title is waited
            // for.
            ASSERT_TRUE(QTest::qWaitFor([&] { return harness.find<QQuickItem>("detailHeroTitle") != nullptr; }, 5000));
            // Waits for the artwork too, so that the saved picture does not show a hero without
            // it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !media.thumbnailURL(QStringLiteral("A-thumb")).isEmpty(); }, 5000));
            for (const char* name : {"detailHeroTitle", "detailHeroDetails", "detailHeroMetadata", "detailAuthorLine", "detailHeroLinkButton",
                     "detailFavoriteButton", "downloadLumaveilButton"})
                EXPECT_TRUE(tovrani::QuickHarness::isShown(harness.find<QQuickItem>(QString::fromLatin1(name)))) << name;
            EXPECT_EQ(text(harness, "detailHeroTitle"), "Aurora Drift");
            EXPECT_EQ(text(harness, "downloadLumaveilButtonTitle"), "Download");
            EXPECT_EQ(text(harness, "detailHeroLinkTitle"), "Artist");
            EXPECT_FALSE(tovrani::QuickHarness::isShown(harness.find<QQuickItem>("lumaveilDetailEmptyState")));
            // The author fetch fails here (no profile service): wait for the line to settle on "Creator unavailable".
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const QQuickItem* unavailable = harness.find<QQuickItem>("detailAuthorUnavailable");
                    // Full opacity and a hidden placeholder together mean the change is over.
                    // Measuring earlier could catch the line halfway.
                    return unavailable && unavailable->opacity() == 1.0 && !harness.find<QQuickItem>("detailAuthorPlaceholder")->isVisible();
                },
                5000));
            // The action row keeps clear of the author line: beside the info column when both fit, else below it.
            const QRectF info = sceneRect(harness, "detailHeroInfo");
            const QRectF author = sceneRect(harness, "detailAuthorLine");
            const QRectF actions = sceneRect(harness, "detailHeroActions");
            EXPECT_FALSE(author.intersects(actions));
            EXPECT_FALSE(info.intersects(actions));
            // The facts line stays on one line and whole while there is room for it.
            const QQuickItem* metadata = harness.find<QQuickItem>("detailHeroMetadata");
            EXPECT_EQ(metadata->property("lineCount").toInt(), 1);
            EXPECT_FALSE(metadata->property("truncated").toBool()) << text(harness, "detailHeroMetadata").toStdString();
            // Both sides are compared, so this works in two directions: at 760 the buttons must
            // start at or below the info column's end, and at 1280 they must start above it.
            EXPECT_EQ(actions.top() >= info.bottom(), size.width() < 1000);
            // The buttons keep 48 from the right edge, so at 1280 they may reach 1232 and at 760
            // they may reach 712. The extra 0.5 allows for fractional positions.
            EXPECT_LE(actions.right(), size.width() - 48 + 0.5);
            // The hero runs under the window's title bar: none of its texts or buttons sit in the bar's 52 points.
            for (const char* name : {"detailHeroInfo", "detailHeroActions", "heroPageDots"})
                EXPECT_GE(sceneRect(harness, name).top(), 52) << name;
            harness.waitForFrame();
            save(harness, QStringLiteral("detail-%1-%2").arg(dark ? "dark" : "light").arg(size.width()));

            // The bar over it is transparent while the page rests at its top.
            QQuickItem* page = harness.rootItem();
            // The scroll position belongs to the inner view that this property exposes, not to the
            // named item itself.
            auto* scroll = harness.find<QObject>("lumaveilDetailScroll")->property("scrollView").value<QQuickItem*>();
            ASSERT_TRUE(scroll);
            EXPECT_TRUE(page->property("titlebarTransparent").toBool());
            // Moved down and back again to show that the bar follows the position: opaque at 47,
            // transparent once more at 0.
            scroll->setProperty("contentY", 47);
            EXPECT_FALSE(page->property("titlebarTransparent").toBool());
            scroll->setProperty("contentY", 0);
            EXPECT_TRUE(page->property("titlebarTransparent").toBool());
        }
    }
}

// In the default window the page is 800 wide: a title longer than the info column wraps whole.
TEST_F(DetailRender, ATitleLongerThanTheInfoColumnWrapsWhole)
{
    BrowserDestination destination(BrowserRoute::lumaveilDetailSequence(
        LumaveilDetailSequence({makeRecord("A", QString("Rainbow Sweep Night")), makeRecord("B", QString("Second"))}, QStringLiteral("A"))));
    DiscoverHeroMediaStore media(artworkServices());
    tovrani::QuickHarness harness;
    ASSERT_NE(
        harness.loadModule(QStringLiteral("Lumaveil.App"), QStringLiteral("DetailPage"),
            {{QStringLiteral("destination"), QVariant::fromValue(&destination)}, {QStringLiteral("heroMediaStore"), QVariant::fromValue(&media)}},
            QSize(800, 576)),
        nullptr)
        << harness.errors().toStdString();
    ASSERT_TRUE(harness.waitForFrame());
    ASSERT_TRUE(QTest::qWaitFor([&] { return harness.find<QQuickItem>("detailHeroTitle") != nullptr; }, 5000));
    const QQuickItem* title = harness.find<QQuickItem>("detailHeroTitle");
    // A line count of at least one means the text has been laid out. Before that, "not truncated"
    // would say nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return title->property("lineCount").toInt() >= 1; }, 5000));
    EXPECT_FALSE(title->property("truncated").toBool()) << title->property("lineCount").toInt() << " lines";
    // Each extra title line makes the info column taller, and it must still not run into the
    // buttons.
    EXPECT_FALSE(sceneRect(harness, "detailHeroInfo").intersects(sceneRect(harness, "detailHeroActions")));
    save(harness, QStringLiteral("detail-long-title"));
}

TEST_F(DetailRender, AnEmptyRouteShowsTheUnavailableState)
{
    // The route still names A as its selection, but with no records there is nothing to open.
    BrowserDestination destination(BrowserRoute::lumaveilDetailSequence(LumaveilDetailSequence({}, QStringLiteral("A"))));
    tovrani::QuickHarness harness;
    // No media store is passed, so the empty page has to load without one.
    ASSERT_NE(harness.loadModule(
                  QStringLiteral("Lumaveil.App"), QStringLiteral("DetailPage"), {{QStringLiteral("destination"), QVariant::fromValue(&destination)}}),
        nullptr)
        << harness.errors().toStdString();
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_TRUE(tovrani::QuickHarness::isShown(harness.find<QQuickItem>("lumaveilDetailEmptyState")));
    EXPECT_FALSE(harness.rootItem()->property("titlebarTransparent").toBool()) << "no hero, no transparent bar";
    EXPECT_FALSE(harness.rootItem()->property("titlebarOverPicture").toBool()) << "no hero, no picture";
    // The page was shown, but without a record no view may be reported.
    EXPECT_TRUE(world.events.empty());
    save(harness, QStringLiteral("detail-empty"));
}

TEST_F(DetailRender, ThePublishFormInLightAndDark)
{
    Lumaveil row = world.addRow("ID1", std::nullopt);
    // Title, category and tags are filled in, since Publish is expected to be enabled below. The
    // edits are made before the row is copied into the world.
    row.title = QStringLiteral("Northern Lights");
    row.categoryIdentifier = QStringLiteral("sci-fi");
    row.tags = QStringLiteral("aurora,night");
    world.publishing = row;
    for (const bool dark : {false, true}) {
        tovrani::Theme::shared()->setForcedDark(dark);
        DetailServices::install(world.services());
        tovrani::QuickHarness harness;
        ASSERT_NE(harness.loadModule(QStringLiteral("Lumaveil.App"), QStringLiteral("PublishLumaveilView")), nullptr)
            << harness.errors().toStdString();
        ASSERT_TRUE(harness.waitForFrame());
        for (const char* name :
            {"publishLumaveilCard", "publishLumaveilPreview", "publishLumaveilPublish", "publishLumaveilCancel", "publishLumaveilClose"})
            EXPECT_TRUE(tovrani::QuickHarness::isShown(harness.find<QQuickItem>(QString::fromLatin1(name)))) << name;
        EXPECT_TRUE(QQmlProperty::read(harness.find<QQuickItem>("publishLumaveilPublish"), QStringLiteral("enabled")).toBool());
        // The card has a fixed width, the same in both themes.
        EXPECT_EQ(harness.find<QQuickItem>("publishLumaveilCard")->width(), 340);
        save(harness, QStringLiteral("publish-%1").arg(dark ? "dark" : "light"));

        // The category list, opened by a click, shows "Movies & TV" with its "&".
        QQuickItem* category = harness.find<QQuickItem>("communityCategoryButton");
        ASSERT_NE(category, nullptr);
        const QPoint at = category->mapToScene(QPointF(category->width() / 2, category->height() / 2)).toPoint();
        // The pointer is moved there first, as a real one would be, so the button is hovered
        // before it is pressed.
        QTest::mouseMove(harness.window(), at);
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, at);
        // Looked up again on each try, because the entry may not exist until the list is open.
        // Once the wait succeeds it points at a shown item.
        QQuickItem* movies = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                movies = harness.find<QQuickItem>("communityCategory_movies-tv");
                return tovrani::QuickHarness::isShown(movies);
            },
            5000))
            << "the category list did not open";
        // Checks the drawn label rather than the stored text: controls can take "&" as a shortcut
        // marker and leave it out.
        EXPECT_TRUE(apptest::drawsLabel(movies, QStringLiteral("Movies & TV")));
        harness.waitForFrame();
        save(harness, QStringLiteral("publish-categories-%1").arg(dark ? "dark" : "light"));
    }
}

// While "Publishing…" runs the form keeps its fields inside the card and says it once; when the upload
// ends the form closes with the success message.
TEST_F(DetailRender, ThePublishFormWhilePublishingAndAfter)
{
    Lumaveil row = world.addRow("ID1", std::nullopt);
    row.title = QStringLiteral("Northern Lights");
    row.categoryIdentifier = QStringLiteral("sci-fi");
    row.tags = QStringLiteral("aurora,night");
    // Unlike in the test above, publishing really runs here, so the row is also saved in the
    // store.
    world.store.saveLumaveil(row);
    world.publishing = row;
    DetailServices services = world.services();
    // The library's own asset serves as the playable copy, so nothing is converted.
    services.preparePlayableCopy = [this](Lumaveil item) -> tovrani::Task<QString> { co_return world.library->assetURL(item.id()); };
    services.makePreviewClip = [](QString, QString output, bool, double, QSize) -> tovrani::Task<> {
        DetailWorld::writeFile(output, "clip");
        co_return;
    };
    // Stops halfway so that the test can look at the form during an upload. The progress function
    // is taken by value, which keeps it alive in the coroutine until it is resumed.
    services.publish = [this](Lumaveil, std::function<void(double)> progress) -> tovrani::Task<> {
        HeldWrite held;
        // Handed to the world before waiting, so a non-empty list tells the test that the upload
        // has begun.
        world.heldWrites.push_back(held.state);
        co_await held;
        progress(1);
    };
    DetailServices::install(services);
    tovrani::QuickHarness harness;
    ASSERT_NE(harness.loadModule(QStringLiteral("Lumaveil.App"), QStringLiteral("PublishLumaveilView")), nullptr) << harness.errors().toStdString();
    ASSERT_TRUE(harness.waitForFrame());
    QQuickItem* publish = harness.find<QQuickItem>("publishLumaveilPublish");
    // The button may not be ready on the first frame, and a click on a disabled button would start
    // nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return publish->isEnabled(); }, 5000));
    const QPoint at = publish->mapToScene(QPointF(publish->width() / 2, publish->height() / 2)).toPoint();
    QTest::mouseMove(harness.window(), at);
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !world.heldWrites.empty(); }, 10000)) << "the upload did not start";
    ASSERT_TRUE(harness.waitForFrame());

    const QRectF card = sceneRect(harness, "publishLumaveilCard");
    QStringList outside;
    int publishingTexts = 0;
    // Walks the item tree depth first. It is a std::function so that it can call itself by name.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* node) {
        // A hidden item ends its branch: neither it nor its children can stick out or be read.
        if (!tovrani::QuickHarness::isShown(node))
            return;
        const QRectF frame = node->mapRectToScene(QRectF(0, 0, node->width(), node->height()));
        // Only the left and right edges are compared, with half a unit for rounding. What sticks
        // out is collected by object name, or by class name when it has none, for the failure
        // message.
        if (frame.left() < card.left() - 0.5 || frame.right() > card.right() + 0.5)
            outside << (node->objectName().isEmpty() ? QString::fromLatin1(node->metaObject()->className()) : node->objectName());
        // Compares the whole text, including the single "…" character, so a longer sentence
        // containing the word does not count.
        if (node->inherits("QQuickText") && node->property("text").toString() == QStringLiteral("Publishing\u2026"))
            ++publishingTexts;
        for (QQuickItem* child : node->childItems())
            walk(child);
    };
    for (QQuickItem* child : harness.find<QQuickItem>("publishLumaveilCard")->childItems())
        walk(child);
    EXPECT_TRUE(outside.isEmpty()) << outside.join(QStringLiteral(", ")).toStdString();
    // Exactly one: zero would mean the form does not say it is busy, and two that it says so
    // twice.
    EXPECT_EQ(publishingTexts, 1);
    save(harness, QStringLiteral("publish-publishing"));

    // Lets the held upload go on to report full progress and finish. The form then closes itself,
    // which clears the row being published.
    world.releaseWrites();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !world.publishing.has_value(); }, 10000)) << "the form stayed open";
    // The form is gone by now, so the success message has to be in the overlay.
    EXPECT_TRUE(world.overlay->isShown());
    EXPECT_EQ(world.overlay->message(), QStringLiteral("Lumaveil published successfully!"));
}

} // namespace
