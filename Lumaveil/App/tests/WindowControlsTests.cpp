// The main window's push buttons in light and dark: Fusion draws the window's button colour as it is,
// so in dark the control colour (translucent white) must reach it composed over the window.
#include "WindowTestSupport.h"

#include "Lumaveil/App/Launch/ApplicationMain.h"
#include "TovraniCore/Theme/Theme.h"

#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace lumaveil;
using windowtest::AppWorld;
using windowtest::findItem;
using windowtest::isShown;

TEST(WindowControls, PushButtonsTakeTheSchemeOfTheWindow)
{
    // The application's style (it only takes effect before the process's first controls).
    useApplicationControlsStyle();
    // Dark from the start, and dark only once the window shows (a desktop portal answers late).
    struct Case {
        bool darkAtLaunch;
        bool dark;
    };
    for (const Case c : {Case{false, false}, Case{true, true}, Case{false, true}}) {
        const bool dark = c.dark;
        tovrani::Theme::shared()->setForcedDark(c.darkAtLaunch);
        AppWorld world;
        world.onboarding->completeOnboarding();
        QQuickWindow* window = world.launch();
        world.router->navigate(BrowserRoute::library());
        QQuickItem* button = nullptr;
        ASSERT_TRUE(windowtest::waitUntil([&] {
            button = findItem(window, QStringLiteral("librarySection_Favorites"));
            return isShown(button) && !isShown(findItem(window, QStringLiteral("discover")));
        }));
        tovrani::Theme::shared()->setForcedDark(dark);
        ASSERT_TRUE(windowtest::waitUntil([&] { return (window->color().lightness() < 128) == dark; }));
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        const qsizetype before = frames.count();
        window->update();
        ASSERT_TRUE(windowtest::waitUntil([&] { return frames.count() > before; }));
        const QImage image = window->grabWindow();
        const qreal dpr = window->devicePixelRatio();
        // Left of the label, inside the border.
        const QPointF inside = button->mapToScene(QPointF(5, button->height() / 2));
        const QColor face = image.pixelColor(int(inside.x() * dpr), int(inside.y() * dpr));
        const QColor label = button->property("labelColor").value<QColor>();
        // The unchosen segment lets the window's aurora glow through, so its face is judged by its label: a
        // dark label in light, a light one in dark, set off from the face either way.
        EXPECT_EQ(label.lightness() < 128, !dark) << label.name().toStdString() << " from " << c.darkAtLaunch;
        EXPECT_GT(std::abs(face.lightness() - label.lightness()), 100) << face.name().toStdString() << " " << label.name().toStdString();
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}
