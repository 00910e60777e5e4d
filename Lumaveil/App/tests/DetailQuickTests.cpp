/*
 * Loads two QML views and checks what a user sees of them: clicks on and beside the publish form,
 * and the related section once its load has ended. The publish form is loaded by name and works on
 * the installed DetailServices, so the fixture installs the world's services before each test and
 * removes them afterwards. The related section is handed its model directly.
 */
#include "Lumaveil/App/tests/DetailTestSupport.h"

#include "Lumaveil/App/Detail/PublishLumaveilFormModel.h"
#include "Lumaveil/App/Detail/RelatedLumaveilsViewModel.h"
#include "Testing/QuickTest.h"

#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QTest>

using namespace lumaveil;
using namespace lumaveil::detailtest;

namespace {

struct DetailQuick : ::testing::Test {
    DetailWorld world;
    void SetUp() override { DetailServices::install(world.services()); }
    // The installed services outlast a test while the world does not, so they are cleared before
    // the world is destroyed.
    void TearDown() override { DetailServices::install(std::nullopt); }
};

TEST_F(DetailQuick, AClickOnTheShadeClosesThePublishFormAndOneOnTheCardDoesNot)
{
    Lumaveil row = world.addRow("ID1", std::nullopt);
    world.publishing = row;
    DetailServices::install(world.services());
    tovrani::QuickHarness harness;
    ASSERT_NE(harness.loadModule(QStringLiteral("Lumaveil.App"), QStringLiteral("PublishLumaveilView")), nullptr) << harness.errors().toStdString();
    ASSERT_TRUE(harness.waitForFrame());
    QQuickItem* card = harness.find<QQuickItem>("publishLumaveilCard");
    ASSERT_NE(card, nullptr);
    // Mouse events take window coordinates, so the point is mapped from the card: half its width
    // across and 200 down.
    const QPointF onCard = card->mapToScene(QPointF(card->width() / 2, 200));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, onCard.toPoint());
    EXPECT_TRUE(world.publishing.has_value());
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(world.publishing.has_value());
}

TEST_F(DetailQuick, TheRelatedSectionShowsItsHeaderWhileLoadingAndNothingWhenNothingWasFound)
{
    for (const bool found : {true, false}) {
        SCOPED_TRACE(found ? "found" : "nothing found");
        std::vector<LumaveilCatalogItem> given;
        if (found)
            given.push_back(LumaveilCatalogItem("A", "Alpha", "A-thumb", 1));
        // No keywords: the model finishes when the view asks it to load.
        RelatedLumaveilsViewModel model(makeRecord("SHOWN"), given, world.services());
        // Building the model loads nothing, so the finished state checked below is the view's
        // doing.
        EXPECT_FALSE(model.hasLoaded());
        // Declared after the model, so the view is destroyed before the model it is bound to.
        tovrani::QuickHarness harness;
        ASSERT_NE(harness.loadData(R"(
import QtQuick
import Lumaveil.App
Item {
    property alias model: related.model
    RelatedLumaveilsView { id: related; width: 1000 }
})",
                      {{QStringLiteral("model"), QVariant::fromValue(&model)}}, QSize(1000, 800)),
            nullptr)
            << harness.errors().toStdString();
        ASSERT_TRUE(harness.waitForFrame());
        EXPECT_TRUE(model.hasFinishedLoading());
        EXPECT_EQ(tovrani::QuickHarness::isShown(harness.find<QQuickItem>("relatedLumaveilsHeader")), found);
        EXPECT_EQ(tovrani::QuickHarness::isShown(harness.find<QQuickItem>("relatedLumaveilsGrid")), found);
        EXPECT_FALSE(tovrani::QuickHarness::isShown(harness.find<QQuickItem>("relatedLumaveilsLoading")));
        EXPECT_EQ(tovrani::QuickHarness::isShown(harness.find<QQuickItem>("relatedLumaveilsBottomSpacer")), found);
    }
}

} // namespace
