#include "Lumaveil/App/tests/DetailTestSupport.h"

#include "Lumaveil/App/Root/BrowserDestination.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"

#include <gtest/gtest.h>

#include <QQmlProperty>
#include <QTest>

using namespace lumaveil;
using namespace lumaveil::detailtest;

namespace {

struct DetailRender : ::testing::Test {
    DetailWorld world;
    QTemporaryDir home;

    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
        DetailServices::install(world.services());
    }
    void TearDown() override
    {
        DetailServices::install(std::nullopt);
        tovrani::Theme::shared()->setForcedDark(std::nullopt);
    }
    static void save(tovrani::QuickHarness& harness, const QString& name)
    {
        const QString folder = qEnvironmentVariable("LUMAVEIL_RENDER_OUTPUT");
        if (!folder.isEmpty())
            harness.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    static QString text(tovrani::QuickHarness& harness, const char* name)
    {
        return QQmlProperty::read(harness.find<QQuickItem>(QString::fromLatin1(name)), QStringLiteral("text")).toString();
    }
};

TEST_F(DetailRender, TheDetailPageAt1280x800AndNarrowInLightAndDark)
{
    LumaveilRecord first = makeRecord("A", QString("Aurora Drift"), {"aurora", "night"});
    first.setDetails(QStringLiteral("Green ribbons over a frozen lake."));
    first.setWidth(3840);
    first.setHeight(2160);
    first.setFileSize(250'000'000);
    first.setDuration(65);
    first.setLinkURL(QStringLiteral("https://example.com/artist"));
    first.setLinkTitle(QStringLiteral("Artist"));
    first.setAuthor(platform::Reference{platform::RecordID("user1")});
    BrowserDestination destination(
        BrowserRoute::lumaveilDetailSequence(LumaveilDetailSequence({first, makeRecord("B", QString("Second"))}, QStringLiteral("A"))));
    for (const bool dark : {false, true}) {
        for (const QSize size : {QSize(1280, 800), QSize(760, 800)}) {
            tovrani::Theme::shared()->setForcedDark(dark);
            tovrani::QuickHarness harness;
            ASSERT_NE(harness.loadModule(QStringLiteral("Lumaveil.App"), QStringLiteral("DetailPage"),
                          {{QStringLiteral("destination"), QVariant::fromValue(&destination)}}, size),
                nullptr)
                << harness.errors().toStdString();
            ASSERT_TRUE(harness.waitForFrame());
            ASSERT_TRUE(QTest::qWaitFor([&] { return harness.find<QQuickItem>("detailHeroTitle") != nullptr; }, 5000));
            for (const char* name : {"detailHeroTitle", "detailHeroDetails", "detailHeroMetadata", "detailAuthorLine", "detailHeroLinkButton",
                     "detailFavoriteButton", "downloadLumaveilButton"})
                EXPECT_TRUE(tovrani::QuickHarness::isShown(harness.find<QQuickItem>(QString::fromLatin1(name)))) << name;
            EXPECT_EQ(text(harness, "detailHeroTitle"), "Aurora Drift");
            EXPECT_EQ(text(harness, "downloadLumaveilButtonTitle"), "Download");
            EXPECT_EQ(text(harness, "detailHeroLinkTitle"), "Artist");
            EXPECT_FALSE(tovrani::QuickHarness::isShown(harness.find<QQuickItem>("lumaveilDetailEmptyState")));
            harness.waitForFrame();
            save(harness, QStringLiteral("detail-%1-%2").arg(dark ? "dark" : "light").arg(size.width()));
        }
    }
}

TEST_F(DetailRender, AnEmptyRouteShowsTheUnavailableState)
{
    BrowserDestination destination(BrowserRoute::lumaveilDetailSequence(LumaveilDetailSequence({}, QStringLiteral("A"))));
    tovrani::QuickHarness harness;
    ASSERT_NE(harness.loadModule(
                  QStringLiteral("Lumaveil.App"), QStringLiteral("DetailPage"), {{QStringLiteral("destination"), QVariant::fromValue(&destination)}}),
        nullptr)
        << harness.errors().toStdString();
    ASSERT_TRUE(harness.waitForFrame());
    EXPECT_TRUE(tovrani::QuickHarness::isShown(harness.find<QQuickItem>("lumaveilDetailEmptyState")));
    EXPECT_TRUE(world.events.empty());
    save(harness, QStringLiteral("detail-empty"));
}

TEST_F(DetailRender, ThePublishFormInLightAndDark)
{
    Lumaveil row = world.addRow("ID1", std::nullopt);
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
        EXPECT_EQ(harness.find<QQuickItem>("publishLumaveilCard")->width(), 340);
        save(harness, QStringLiteral("publish-%1").arg(dark ? "dark" : "light"));
    }
}

} // namespace
