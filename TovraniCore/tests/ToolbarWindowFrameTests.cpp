// A ToolbarWindow under a window manager that moves windows for their clients (icewm): frameless, its
// toolbar is its title bar behind the window buttons, and the real pointer (XTest) drags, maximises,
// resizes and closes it with the manager taking part.
#include "Testing/QuickTest.h"
#include "Testing/WindowManagerTest.h"
#include "Testing/WindowGrabs.h"
#include "TovraniCore/Navigation/Toolbar.h"
#include "TovraniCore/Navigation/View.h"
#include "TovraniCore/Theme/Theme.h"

#include <QDir>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

using namespace tovrani;
using wmtest::Pointer;
using wmtest::waitUntil;

namespace {

// The host item fills its parent, so its position shows where the window's content area begins.
const QByteArray windowQml = R"(
import QtQuick
import Tovrani.Core
ToolbarWindow {
    title: "Gallery"
    Item { objectName: "host"; anchors.fill: parent }
}
)";

// The presses property counts clicks, which tells a real click from a drag that merely passed over
// the toolbar.
const QByteArray leadingQml = R"(
import QtQuick
import Tovrani.Core
ToolbarButton {
    objectName: "libraryButton"
    property int presses: 0
    text: "Library"
    onClicked: presses++
}
)";

const QByteArray trailingQml = R"(
import QtQuick
import Tovrani.Core
Text { objectName: "trailingLabel"; text: "Trailing group"; font.pixelSize: 13; color: Theme.labelColor }
)";

// Goes from item to scene to screen coordinates, since the real pointer works on the screen. The
// item must already be in a window.
QPoint centreOnScreen(const QQuickItem* item)
{
    return item->window()->mapToGlobal(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// Light and dark, at 1280 × 800 and narrow, where the window buttons stand out from the toolbar; the
// window keeps its size afterwards.
void grabInBothLooks(QuickHarness& harness, const QString& name)
{
    const QString folder = QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/grabs/window-frames");
    QQuickWindow* window = harness.window();
    const QSize size = window->size();
    for (const QSize grabSize : {QSize(1280, 800), QSize(420, 300)}) {
        window->resize(grabSize);
        // The window manager takes part in a resize, so the new size comes later; a grab before
        // that would show the old layout.
        ASSERT_TRUE(waitUntil([&] { return window->contentItem()->size() == QSizeF(grabSize); }, 5000));
        for (const bool dark : {false, true}) {
            Theme::shared()->setForcedDark(dark);
            const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                     .arg(folder, name)
                                     .arg(grabSize.width())
                                     .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));
            const QImage image = harness.grab();
            grabs::save(image, file);
            // The window buttons stand out from the toolbar behind them.
            const QList<QQuickItem*> buttons = grabs::shownWindowButtons(window->contentItem());
            // The count is checked first, because the loop below would pass without checking
            // anything if no button were found.
            EXPECT_EQ(buttons.size(), 3);
            for (const QQuickItem* button : buttons)
                EXPECT_GE(grabs::glyphContrast(button, image), 3.0)
                    << button->objectName().toStdString() << (dark ? " dark " : " light ") << grabSize.width();
        }
    }
    // The shared theme outlives this helper, so the forced scheme is lifted before going back to
    // the caller.
    Theme::shared()->setForcedDark(std::nullopt);
    window->resize(size);
    ASSERT_TRUE(waitUntil([&] { return window->contentItem()->size() == QSizeF(size); }, 5000));
}

} // namespace

TEST(ToolbarWindowFrame, UnderAWindowManagerTheToolbarIsTheTitleBarThatMovesMaximisesResizesAndCloses)
{
    // The manager has to run before the window is made, so that it manages the window from the
    // start.
    START_WINDOW_MANAGER_OR_SKIP(manager);
    QuickHarness harness;
    ASSERT_TRUE(harness.loadData(windowQml, {}, QSize(900, 600))) << harness.errors().toStdString();
    QQuickWindow* window = harness.window();
    Toolbar* toolbar = customToolbar(window);
    ASSERT_TRUE(toolbar);
    QQmlComponent leading(&harness.engine());
    leading.setData(leadingQml, QUrl());
    QQmlComponent trailing(&harness.engine());
    trailing.setData(trailingQml, QUrl());
    toolbar->setLeadingContent(View::fromComponent(&leading));
    toolbar->setTrailingContent(View::fromComponent(&trailing));
    // The groups are waited for until they are fully opaque as well as present, since half-faded
    // content would spoil the grabs and the measurements.
    ASSERT_TRUE(waitUntil([&] {
        return harness.item(QStringLiteral("libraryButton")) && harness.item(QStringLiteral("trailingLabel"))
               && harness.item(QStringLiteral("toolbarLeading"))->opacity() == 1 && harness.item(QStringLiteral("toolbarTrailing"))->opacity() == 1;
    }));
    ASSERT_TRUE(harness.waitForFrame());

    // Frameless: the toolbar fills the window's own title bar, 52 high, behind the buttons; the title
    // stays for taskbars and is not drawn.
    ASSERT_TRUE(window->flags() & Qt::FramelessWindowHint);
    ASSERT_TRUE(window->property("chrome").value<QObject*>()->property("clientDrawn").toBool());
    // With no margins the window's position and size are also those of its frame, so the drag and
    // resize checks below can use them directly.
    EXPECT_EQ(window->frameMargins(), QMargins());
    QQuickItem* bar = harness.item(QStringLiteral("toolbarView"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->parentItem()->objectName(), QStringLiteral("titleBarBackdrop"));
    EXPECT_EQ(bar->mapToScene(QPointF(0, 0)), QPointF(0, 0));
    EXPECT_EQ(bar->height(), 52);
    EXPECT_EQ(bar->width(), window->width());
    // The host fills its parent and yet begins at 52, just below the toolbar: the window keeps its
    // content clear of the bar.
    EXPECT_EQ(harness.item(QStringLiteral("host"))->mapToScene(QPointF(0, 0)).y(), 52);
    EXPECT_TRUE(QuickHarness::isShown(QuickHarness::findItem(bar, QStringLiteral("toolbarMaterial"))));
    EXPECT_FALSE(QuickHarness::isShown(harness.item(QStringLiteral("titleBarMaterial"))));
    EXPECT_FALSE(QuickHarness::isShown(harness.item(QStringLiteral("titleBarTitle"))));
    EXPECT_EQ(window->title(), QStringLiteral("Gallery"));
    QQuickItem* close = harness.item(QStringLiteral("windowButton_close"));
    QQuickItem* minimize = harness.item(QStringLiteral("windowButton_minimize"));
    QQuickItem* maximize = harness.item(QStringLiteral("windowButton_maximize"));
    ASSERT_TRUE(QuickHarness::isShown(close) && QuickHarness::isShown(minimize) && QuickHarness::isShown(maximize));
    // The buttons are drawn over the toolbar, and its groups keep clear of them.
    const QList<QQuickItem*> titleBarChildren = bar->parentItem()->parentItem()->childItems();
    // Siblings with equal z are painted in child order, so the buttons' parent must come after the
    // toolbar's backdrop. If it were not a sibling at all, indexOf would give -1 and the check
    // would fail too.
    EXPECT_GT(titleBarChildren.indexOf(close->parentItem()), titleBarChildren.indexOf(bar->parentItem()));
    QQuickItem* label = harness.item(QStringLiteral("trailingLabel"));
    const qreal labelEnd = label->mapToScene(QPointF(label->width(), 0)).x();
    // Taking the smaller x finds the left end of the buttons whichever of the two comes first.
    const qreal firstButton = std::min(minimize->mapToScene(QPointF(0, 0)).x(), close->mapToScene(QPointF(0, 0)).x());
    EXPECT_LE(labelEnd, firstButton - 8) << labelEnd << " " << firstButton;
    // A failed ASSERT in the helper returns from the helper alone; this wrapper makes it end the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(harness, QStringLiteral("toolbar-window")));

    // The groups still take the pointer.
    QQuickItem* library = harness.item(QStringLiteral("libraryButton"));
    Pointer pointer;
    pointer.click(centreOnScreen(library));
    ASSERT_TRUE(waitUntil([&] { return library->property("presses").toInt() == 1; }, 10000));

    // A drag of free toolbar area moves the window with the pointer (the manager moves it).
    const auto freeArea = [&] { return window->mapToGlobal(QPoint(window->width() / 2, 26)); };
    const QPoint before = window->position();
    pointer.drag(freeArea(), QPoint(70, 40));
    // The wait ends once the window has gone more than half of the 70, and the checks after it
    // accept 50 to 90 across and 20 to 60 down.
    ASSERT_TRUE(waitUntil([&] { return window->position().x() > before.x() + 35; }, 10000)) << window->position().x();
    EXPECT_NEAR(window->position().x() - before.x(), 70, 20);
    EXPECT_NEAR(window->position().y() - before.y(), 40, 20);
    // Still the one press from before: the drag did not reach the button.
    EXPECT_EQ(library->property("presses").toInt(), 1);

    // A double-click maximises it and another restores it.
    const auto maximized = [&] { return bool(window->windowStates() & Qt::WindowMaximized); };
    pointer.doubleClick(freeArea());
    ASSERT_TRUE(waitUntil(maximized, 10000));
    pointer.doubleClick(freeArea());
    ASSERT_TRUE(waitUntil([&] { return !maximized(); }, 10000));

    // The bottom right corner resizes it.
    const QSize size = window->size();
    // Three pixels inside the corner is still within the strip that resizes, though the window has
    // no frame of its own to grab.
    pointer.drag(window->mapToGlobal(QPoint(window->width() - 3, window->height() - 3)), QPoint(60, 40));
    ASSERT_TRUE(waitUntil([&] { return window->width() > size.width() + 30; }, 10000)) << window->width();
    EXPECT_NEAR(window->height() - size.height(), 40, 15);

    // The close button closes it.
    pointer.click(centreOnScreen(close));
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }, 10000));
}

TEST(ToolbarWindowFrame, WithTheManagersFrameTheToolbarHasNoWindowButtons)
{
    // The variable holds for the whole process. It is set before the window is loaded and removed
    // straight afterwards, so that other tests do not get the manager's frame.
    qputenv("LUMAVEIL_WINDOW_FRAME", "manager");
    // This test also runs where no window manager is available, since what it checks is the
    // window's own flags and items. When there is one, the optional keeps it running until the
    // test ends.
    std::optional<wmtest::WindowManager> manager;
    if (wmtest::WindowManager::available()) {
        manager.emplace();
        ASSERT_TRUE(manager->start()) << "icewm did not start";
    }
    QuickHarness harness;
    ASSERT_TRUE(harness.loadData(windowQml, {}, QSize(900, 600))) << harness.errors().toStdString();
    qunsetenv("LUMAVEIL_WINDOW_FRAME");
    EXPECT_FALSE(harness.window()->flags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(QuickHarness::isShown(harness.item(QStringLiteral("windowButton_close"))));
    QQuickItem* bar = harness.item(QStringLiteral("toolbarView"));
    ASSERT_TRUE(bar);
    // The toolbar keeps its height of 52 and the full width of 900; the manager's frame takes away
    // only the window buttons.
    EXPECT_EQ(bar->height(), 52);
    EXPECT_EQ(bar->width(), 900);
    EXPECT_TRUE(QuickHarness::isShown(QuickHarness::findItem(bar, QStringLiteral("toolbarMaterial"))));
}
