// The sidebar on the application's real window: the selected row's title reads as body text must, on
// its highlight, in both looks at both sizes.
#include "AppFlowSupport.h"
#include "ContrastSupport.h"

#include "Testing/QuickTest.h"
#include "Testing/WindowGrabs.h"
#include "TovraniCore/Theme/Theme.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace lumaveil;
using contrast::Ink;
using contrast::inkOf;
using tovrani::QuickHarness;

namespace {
struct SidebarLook : appflow::AppFlow {};
} // namespace

// One launched window serves all twelve combinations of look, size and page, so each pass starts
// from the state the previous one left.
TEST_F(SidebarLook, TheSelectedRowsTitleStandsOutFromItsHighlight)
{
    constexpr double minimumTextContrast = 4.5;
    ASSERT_NO_FATAL_FAILURE(launch());
    for (const bool dark : {false, true}) {
        for (const QSize size : {QSize(1280, 800), QSize(980, 612)}) {
            for (const char* page : {"discover", "library", "settings"}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(dark ? "dark" : "light").arg(size.width()).arg(page).toStdString());
                tovrani::Theme::shared()->setForcedDark(dark);
                window->resize(size);
                // A resize is only a request to the window system, so nothing is measured until
                // the window reports the new size.
                ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == size; }, 5000));
                QQuickItem* entry = waitForShown(QStringLiteral("sidebarEntry_") + QString::fromLatin1(page));
                ASSERT_NE(entry, nullptr);
                click(entry);
                ASSERT_TRUE(QTest::qWaitFor([&] { return entry->property("selected").toBool(); }, 5000));
                QQuickItem* title = QuickHarness::findItem(entry, QStringLiteral("title"));
                ASSERT_NE(title, nullptr);
                // Drawn in this look once the frame after the change is on screen.
                Ink ink;
                QImage shown;
                // The selected property can turn true before the highlight is drawn, so each try
                // grabs a new frame. Checking the ground against the wanted look rejects a frame
                // left over from the other look, whose contrast could pass by itself. After a
                // timeout, shown and ink hold the last try.
                const bool readable = QTest::qWaitFor(
                    [&] {
                        shown = window->grabWindow();
                        ink = inkOf(title, shown);
                        return ink.isDarkGround() == dark && ink.contrast >= minimumTextContrast;
                    },
                    5000);
                // Saved before the expectation, so a failing combination leaves its picture too.
                tovrani::grabs::save(shown, QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/grabs/sidebar/selected-%1-%2-%3.png")
                                                .arg(QString::fromLatin1(page), dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                                .arg(size.width()));
                EXPECT_TRUE(readable) << ink.describe();
            }
        }
    }
    // The theme object is shared, so the forced look would otherwise carry over into later tests.
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}
