/*
 * Checks the feedback page's colours and bottom inset, first on the C++ class and then on the
 * loaded QML view, and checks where the board's toolbar sits under a title bar. The QML tests
 * build a new harness on each loop pass, so no page carries over from one appearance or bar height
 * to the next. The forced appearance lives in a shared theme object, so the test that sets it also
 * clears it.
 */
#include "Lumaveil/App/NowPlaying/FeedbackPageColors.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"

#include <QColor>
#include <QQuickItem>
#include <QVariantList>

#include <gtest/gtest.h>

using namespace lumaveil;

TEST(NowPlayingLooks, FeedbackBoardColoursAndInset)
{
    using N = tovrani::Theme::NamedColor;
    EXPECT_EQ(FeedbackPageColors::colors(true),
        (QList<QColor>{tovrani::Theme::namedColor(N::lumaveilPink, true), tovrani::Theme::namedColor(N::lumaveilSalmon, true),
            tovrani::Theme::namedColor(N::lumaveilYellow, true), tovrani::Theme::namedColor(N::lumaveilTeal, true)}));
    EXPECT_EQ(FeedbackPageColors::colors(false),
        (QList<QColor>{tovrani::Theme::namedColor(N::lumaveilBlue, false), tovrani::Theme::namedColor(N::lumaveilTeal, false)}));
    EXPECT_DOUBLE_EQ(FeedbackPageColors().bottomInset(), 54);
}

TEST(NowPlayingLooks, FeedbackPageHandsTheBoardItsColoursAndTheBarsInset)
{
    for (bool dark : {false, true}) {
        // Set before the page is loaded, so its colours are read under the forced appearance from
        // the start.
        tovrani::Theme::shared()->setForcedDark(dark);
        tovrani::QuickHarness harness;
        QObject* page = harness.loadModule("Lumaveil.App", "FeedbackView");
        ASSERT_TRUE(page) << harness.errors().toStdString();
        EXPECT_EQ(page->objectName(), "feedbackView") << "the board itself, nothing around it";
        const QVariantList colors = page->property("colors").toList();
        ASSERT_EQ(colors.size(), dark ? 4 : 2);
        EXPECT_EQ(colors.first().value<QColor>(), FeedbackPageColors::colors(dark).first());
        EXPECT_DOUBLE_EQ(page->property("bottomInset").toDouble(), 54);
    }
    // Clears the override on the shared theme, which would otherwise carry over into tests that
    // run later in the same process.
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

// Under a window's 52-point title bar the board's toolbar and its topics start below the bar.
TEST(NowPlayingLooks, FeedbackPageStartsBelowTheTitleBar)
{
    for (const qreal bar : {0.0, 52.0}) {
        tovrani::QuickHarness harness;
        QObject* window = harness.loadData("import QtQuick\nimport Lumaveil.App\nWindow { property real topSafeArea: " + QByteArray::number(bar)
                                               + "\n  FeedbackView { anchors.fill: parent } }",
            {}, {1280, 800});
        ASSERT_TRUE(window) << harness.errors().toStdString();
        auto* toolbar = harness.find<QQuickItem>("feedbackToolbar");
        ASSERT_TRUE(toolbar);
        // The 12 is the toolbar's own gap: its top lies at scene y 12 without a bar and at 64
        // under a bar of 52.
        EXPECT_EQ(toolbar->mapToScene(QPointF(0, 0)).y(), bar + 12) << bar;
    }
}
