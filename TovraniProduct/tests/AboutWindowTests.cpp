/*
 * Tests the About window, the acknowledgements window it opens, and the Markdown rendering. The
 * fixture points the shared AboutWindowController at a made-up bundle, temporary settings and a
 * temporary resource folder, and undoes most of that after each test. A test first writes the
 * resource files it needs, then calls showAbout(), waits for exposure and looks items up by object
 * name. Some tests use a real window manager and pointer to check dragging, minimising and
 * closing. The theme and the main bundle are shared by the whole process, so a test that forces a
 * look releases it at the end.
 */
#include "Testing/GTestWaits.h"

#include "Platform/Defaults/UserDefaults.h"
#include "Testing/QuickTest.h"
#include "Testing/WindowManagerTest.h"
#include "Testing/WindowGrabs.h"
#include "TovraniCore/Theme/Theme.h"
#include "TovraniFoundation/Bundle.h"
#include "TovraniProduct/About/AboutWindowController.h"
#include "TovraniProduct/About/Markdown.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QTest>

#include <gtest/gtest.h>

#include <optional>

using namespace tovrani;

namespace {

// The order of the members matters: `defaults` is built on the path of `settingsDir`, so the
// folder has to be declared first, and it is removed after the defaults are gone.
class AboutWindowTest : public ::testing::Test {
protected:
    QTemporaryDir settingsDir;
    QTemporaryDir resources;
    platform::UserDefaults defaults{QStringLiteral("com.tovrani.Lumaveil"), settingsDir.path()};
    QuickHarness harness;
    AboutWindowController* controller = AboutWindowController::shared();
    QUrl website{QStringLiteral("https://example.org")};

    // The bundle comes first, so that whatever the controller reads afterwards finds the test's
    // name and version.
    void SetUp() override
    {
        useBundle(QStringLiteral("1.2"), QStringLiteral("34"));
        // The source returns the member's current value, so a test can change `website` later
        // without setting a new source.
        controller->setWebsiteSource([this] { return website; });
        defaults.setValue(QStringLiteral("TovraniKit.makerName"), QStringLiteral("Example Maker"));
        defaults.setValue(QStringLiteral("TovraniKit.developerName"), QStringLiteral("Ada"));
        controller->setDefaults(&defaults);
        controller->setEngine(&harness.engine());
    }
    // The controller outlives the fixture, so it must not keep a pointer to `defaults` or a
    // function that captured `this`. The window is closed first, while both are still in place.
    void TearDown() override
    {
        if (controller->window())
            controller->window()->close();
        controller->setDefaults(nullptr);
        controller->setWebsiteSource({});
        Bundle::setMainForTesting(std::nullopt);
    }
    // Makes a new main bundle with the given version and build; std::nullopt leaves the key out
    // altogether, which is different from an empty value. It can be called again in the middle of
    // a test to replace the bundle.
    void useBundle(std::optional<QString> version, std::optional<QString> build)
    {
        QVariantMap info{{QStringLiteral("CFBundleName"), QStringLiteral("Lumaveil")}};
        if (version)
            info.insert(QStringLiteral("CFBundleShortVersionString"), *version);
        if (build)
            info.insert(QStringLiteral("CFBundleVersion"), *build);
        Bundle bundle(QStringLiteral("com.tovrani.Lumaveil"), info);
        // Resources are looked up in the temporary folder, so a test decides by the files it
        // writes there whether acknowledgements and an icon exist.
        bundle.setResourceDirectory(resources.path());
        Bundle::setMainForTesting(bundle);
    }
    // The file is flushed when `file` goes out of scope, so its content is complete on return. The
    // tests call this before showAbout().
    void writeAcknowledgements(const QByteArray& text)
    {
        QFile file(resources.filePath(QStringLiteral("Acknowledgements.md")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Searches the About window's content and gives null while there is no window. The
    // acknowledgements are a window of their own, out of its reach; shownIn() serves for that one.
    QQuickItem* find(const QString& name) const
    {
        return controller->window() ? QuickHarness::findItem(controller->window()->contentItem(), name) : nullptr;
    }
    // An item that does not exist counts as not shown, so a test expecting false passes both for a
    // hidden item and for one that was never made.
    bool shown(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item && QuickHarness::isShown(item);
    }
    static bool shownIn(QQuickWindow* window, const QString& name)
    {
        return QuickHarness::isShown(QuickHarness::findItem(window->contentItem(), name));
    }
    // The test pointer works in screen coordinates, so the item's centre goes from item to scene
    // and from there to the screen.
    static QPoint centreOnScreen(const QQuickItem* item)
    {
        return item->window()->mapToGlobal(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    // A drag at `at` in the window moves it by about as much as the pointer went.
    static void expectDragMoves(QQuickWindow* window, QPoint at)
    {
        const QPoint before = window->position();
        wmtest::Pointer().drag(window->mapToGlobal(at), QPoint(70, 40));
        // The window manager moves the window in its own time, so this waits until more than half
        // of the 70 pixels are covered. The checks below then accept 50 to 90 across and 20 to 60
        // down. A failed ASSERT leaves just this helper, which is why the callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(wmtest::waitUntil([&] { return window->position().x() > before.x() + 35; }, 10000)) << window->position().x();
        EXPECT_NEAR(window->position().x() - before.x(), 70, 20);
        EXPECT_NEAR(window->position().y() - before.y(), 40, 20);
    }
    // Light and dark, saved for a look; in each the window buttons stand out from what lies behind them.
    static void grabInBothLooks(QQuickWindow* window, const QString& name)
    {
        const QString folder = QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/grabs/window-frames");
        for (const bool dark : {false, true}) {
            Theme::shared()->setForcedDark(dark);
            // The spy exists before the update is requested, so the frame it causes cannot be
            // missed. If no frame comes within 2 s the grab is made all the same.
            QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
            window->requestUpdate();
            swapped.wait(2000);
            const QImage image = window->grabWindow();
            grabs::save(image, QStringLiteral("%1/%2-%3.png").arg(folder, name, dark ? QStringLiteral("dark") : QStringLiteral("light")));
            const QList<QQuickItem*> buttons = grabs::shownWindowButtons(window->contentItem());
            // Without this check a window with no buttons would pass, since the loop below would
            // have nothing to measure.
            EXPECT_FALSE(buttons.isEmpty());
            for (const QQuickItem* button : buttons)
                EXPECT_GE(grabs::glyphContrast(button, image), 3.0) << button->objectName().toStdString() << (dark ? " dark" : " light");
        }
        // The theme is shared, so the forced look would otherwise carry over into whatever runs
        // next.
        Theme::shared()->setForcedDark(std::nullopt);
    }
};

} // namespace

// One document exercises the extensions beyond basic Markdown together: table, bare address,
// strikethrough, task list and the filtering of raw tags.
TEST(Markdown, RendersTablesAutolinksAndTaskListsAndFiltersTags)
{
    const QString html =
        markdownToHtml(QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n\nsee https://example.org ~~old~~\n\n- [x] done\n\n<script>x</script>\n"));
    EXPECT_TRUE(html.contains(QStringLiteral("<table>")));
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"https://example.org\">")));
    EXPECT_TRUE(html.contains(QStringLiteral("<del>old</del>")));
    EXPECT_TRUE(html.contains(QStringLiteral("checkbox")));
    // Looks for the literal tag, so this holds whether the tag is dropped or escaped.
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
}

TEST_F(AboutWindowTest, ShowsVersionCreditsAndCopyright)
{
    EXPECT_EQ(controller->versionText(), QStringLiteral("Version 1.2 (34)"));
    EXPECT_EQ(controller->creditText(), QStringLiteral("Made with ❤️ for Linux\nBy Ada"));
    // The year is taken from today's date, so the expectation does not go stale.
    EXPECT_EQ(controller->copyrightText(), QStringLiteral("© %1 Example Maker").arg(QDate::currentDate().year()));
    // A version without a build gives no version text at all, not a shortened "Version 1.2".
    useBundle(QStringLiteral("1.2"), std::nullopt);
    EXPECT_TRUE(controller->versionText().isEmpty());
    // With neither identifier nor info there is no name to take, and the fallback appears.
    Bundle::setMainForTesting(Bundle(std::nullopt, {}));
    EXPECT_EQ(controller->productName(), QStringLiteral("Unknown"));
}

TEST_F(AboutWindowTest, TheWebsiteSourceAndSettingsDecideTheLinkAndNames)
{
    defaults.setValue(QStringLiteral("TovraniKit.developerName"), QString());
    defaults.setValue(QStringLiteral("TovraniKit.makerName"), QString());
    EXPECT_EQ(controller->creditText(), QStringLiteral("Made with ❤️ for Linux"));
    EXPECT_EQ(controller->copyrightText(), QStringLiteral("© %1").arg(QDate::currentDate().year()));
    EXPECT_EQ(controller->websiteURL(), QUrl(QStringLiteral("https://example.org")));
    // Besides a plain https address, which passed above, other schemes and an https address
    // without a host must give no link. The controller asks the source again on each reading, so
    // assigning `website` is enough.
    for (const char* address : {"", "http://example.org", "file:///etc/passwd", "javascript:alert(1)", "https://"}) {
        website = QUrl(QString::fromLatin1(address));
        EXPECT_TRUE(controller->websiteURL().isEmpty()) << address;
    }
    controller->setWebsiteSource({});
    EXPECT_TRUE(controller->websiteURL().isEmpty());
}

// No acknowledgements file is written here, and that absence is what hides the button.
TEST_F(AboutWindowTest, WithoutAcknowledgementsOnlyTheWebsiteButton)
{
    controller->showAbout();
    ASSERT_NE(controller->window(), nullptr);
    QTRY_VERIFY(controller->window()->isExposed());
    // Exposure does not mean that the items are laid out and visible, so the content is waited for
    // separately before the checks that do not wait.
    QTRY_VERIFY(shown(QStringLiteral("versionText")));
    EXPECT_FALSE(shown(QStringLiteral("acknowledgementsButton")));
    EXPECT_TRUE(shown(QStringLiteral("websiteButton")));
    EXPECT_EQ(find(QStringLiteral("versionText"))->property("text").toString(), QStringLiteral("Version 1.2 (34)"));

    // Escape closes it, as its close button does.
    QQuickWindow* window = controller->window();
    window->requestActivate();
    // The key is sent once the window is active, so that it reaches the window's focused content.
    QTRY_VERIFY(window->isActive());
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(!window->isVisible());
}

// Follows ownership through a close and reopen: the view owns its acknowledgements window, the
// About window is kept, and its view is replaced.
TEST_F(AboutWindowTest, AcknowledgementsWindowIsMadeAnewAfterReopening)
{
    writeAcknowledgements("# Thanks\n\n| Project | Licence |\n|---|---|\n| Widget | MIT |\n");
    controller->showAbout();
    QTRY_VERIFY(shown(QStringLiteral("acknowledgementsButton")));
    QQuickItem* view = find(QStringLiteral("aboutView"));
    ASSERT_NE(view, nullptr);
    QMetaObject::invokeMethod(view, "showAcknowledgements");
    auto* first = view->property("acknowledgementsWindow").value<QQuickWindow*>();
    ASSERT_NE(first, nullptr);
    // The casts pick QObject::parent(), the owner. QWindow has a parent() of its own, which hides
    // it and returns the parent window instead.
    EXPECT_EQ(static_cast<QObject*>(first)->parent(), static_cast<QObject*>(view)) << "the view that made the window ends it";
    QTRY_VERIFY(first->isExposed());
    QQuickItem* text = QuickHarness::findItem(first->contentItem(), QStringLiteral("acknowledgementsText"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->property("text").toString().contains(QStringLiteral("<td>Widget</td>")));

    // The same view brings the same window forward.
    QMetaObject::invokeMethod(view, "showAcknowledgements");
    EXPECT_EQ(view->property("acknowledgementsWindow").value<QQuickWindow*>(), first);

    // A QPointer turns null when the window is deleted, which a plain pointer could not show.
    QPointer<QQuickWindow> firstWindow = first;
    QQuickWindow* aboutWindow = controller->window();
    controller->window()->close();
    controller->showAbout();
    // Reopening reuses the same About window object; what changes is the view inside it.
    EXPECT_EQ(controller->window(), aboutWindow);
    // The new view may arrive later than showAbout() returns, so this waits until the name leads
    // to a different item.
    QTRY_VERIFY(find(QStringLiteral("aboutView")) && find(QStringLiteral("aboutView")) != view);
    QQuickItem* fresh = find(QStringLiteral("aboutView"));
    EXPECT_EQ(fresh->property("acknowledgementsWindow").value<QQuickWindow*>(), nullptr);
    // The old view's end must delete the window it owned. This is waited for, as deletion may be
    // deferred to the event loop.
    QTRY_VERIFY(firstWindow.isNull());
    QMetaObject::invokeMethod(fresh, "showAcknowledgements");
    auto* second = fresh->property("acknowledgementsWindow").value<QQuickWindow*>();
    ASSERT_NE(second, nullptr);
    // TearDown() closes the About window alone, so this one is closed here.
    second->close();
}

TEST_F(AboutWindowTest, RendersInLightAndDark)
{
    writeAcknowledgements("# Thanks\n");
    // QFile::copy() does not overwrite, which is no obstacle because the resource folder is new
    // for each test.
    ASSERT_TRUE(QFile::copy(QStringLiteral(LUMAVEIL_SOURCE_DIR "/share/lumaveil/AppIcon.svg"), resources.filePath(QStringLiteral("AppIcon.svg"))));
    // The window stays open between the two rounds, so the second showAbout() meets a window that
    // is already there, now in the other look.
    for (const bool dark : {false, true}) {
        Theme::shared()->setForcedDark(dark);
        controller->showAbout();
        QQuickWindow* window = controller->window();
        ASSERT_NE(window, nullptr);
        QTRY_VERIFY(window->isExposed());
        QTRY_VERIFY(shown(QStringLiteral("acknowledgementsButton")));
        EXPECT_EQ(window->width(), 600);
        const QImage image = window->grabWindow();
        ASSERT_FALSE(image.isNull());
        // The pictures are kept on request: nothing is written unless LUMAVEIL_GRAB_DIR names a
        // folder.
        if (const QByteArray out = qgetenv("LUMAVEIL_GRAB_DIR"); !out.isEmpty())
            image.save(QString::fromLocal8Bit(out) + (dark ? QStringLiteral("/about-dark.png") : QStringLiteral("/about.png")));
        // The icon column and the bottom bar draw something over their backgrounds.
        const auto drawnAlong = [&image](int y, int from, int to) {
            const QColor background = image.pixelColor(from, 4);
            for (int x = from; x < to; x += 2)
                if (image.pixelColor(x, y) != background && image.pixelColor(x, y) != image.pixelColor(2, image.height() - 2))
                    return true;
            return false;
        };
        EXPECT_TRUE(drawnAlong(117, 40, 240)) << "icon";
        EXPECT_TRUE(drawnAlong(image.height() - 25, 20, image.width())) << "bottom bar";
    }
    Theme::shared()->setForcedDark(std::nullopt);
}

// Beside the icon the window names the product and its version, as its bundle gives them, readable in
// both looks, above the credits and clear of the bar below.
TEST_F(AboutWindowTest, NamesTheProductAndItsVersionBesideTheIcon)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(LUMAVEIL_SOURCE_DIR "/share/lumaveil/AppIcon.svg"), resources.filePath(QStringLiteral("AppIcon.svg"))));
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Theme::shared()->setForcedDark(dark);
        controller->showAbout();
        QQuickWindow* window = controller->window();
        ASSERT_NE(window, nullptr);
        QTRY_VERIFY(window->isExposed());
        QTRY_VERIFY(shown(QStringLiteral("productName")) && shown(QStringLiteral("versionText")));
        QQuickItem* name = find(QStringLiteral("productName"));
        QQuickItem* version = find(QStringLiteral("versionText"));
        QQuickItem* credit = find(QStringLiteral("creditText"));
        QQuickItem* panel = find(QStringLiteral("aboutPanel"));
        ASSERT_TRUE(name && version && credit && panel);
        EXPECT_EQ(name->property("text").toString(), QStringLiteral("Lumaveil"));
        EXPECT_EQ(version->property("text").toString(), QStringLiteral("Version 1.2 (34)"));
        // Positions are taken in scene coordinates because the items may have different parents,
        // which makes their own y values incomparable.
        const auto top = [](QQuickItem* item) { return item->mapToScene(QPointF(0, 0)).y(); };
        const auto bottom = [](QQuickItem* item) { return item->mapToScene(QPointF(0, item->height())).y(); };
        // Equal edges pass: the items may touch but not overlap.
        EXPECT_LE(bottom(name), top(version));
        EXPECT_LE(bottom(version), top(credit));
        EXPECT_LE(bottom(credit), bottom(panel)) << "the credits run into the bar";
        QImage image;
        // Both start below the 4.5 asked for, so the checks after the wait fail if no frame ever
        // reaches it.
        double nameContrast = 1;
        double versionContrast = 1;
        // Until a frame in the new look has been drawn.
        QTest::qWaitFor(
            [&] {
                // Each try grabs again and overwrites `image`, so the picture saved below is the
                // one the final contrast values were measured on.
                image = window->grabWindow();
                nameContrast = grabs::glyphContrast(name, image);
                versionContrast = grabs::glyphContrast(version, image);
                return nameContrast >= 4.5 && versionContrast >= 4.5;
            },
            5000);
        // The result of the wait is not used; these checks report which of the two texts fell
        // short and by how much.
        EXPECT_GE(nameContrast, 4.5);
        EXPECT_GE(versionContrast, 4.5);
        grabs::save(
            image, QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/grabs/about/about-%1.png").arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
        // Closed in each round, so the second look is tested on a window shown afresh.
        window->close();
    }
    Theme::shared()->setForcedDark(std::nullopt);
}

TEST_F(AboutWindowTest, UnderAWindowManagerAboutHasItsOwnBarWithOnlyAClose)
{
    START_WINDOW_MANAGER_OR_SKIP(manager);
    writeAcknowledgements("# Thanks\n");
    ASSERT_TRUE(QFile::copy(QStringLiteral(LUMAVEIL_SOURCE_DIR "/share/lumaveil/AppIcon.svg"), resources.filePath(QStringLiteral("AppIcon.svg"))));
    controller->showAbout();
    QQuickWindow* window = controller->window();
    ASSERT_NE(window, nullptr);
    QTRY_VERIFY(window->isExposed());
    QTRY_VERIFY(shown(QStringLiteral("acknowledgementsButton")));

    // Frameless, the size of its content, with a close button only and no title over its content.
    ASSERT_TRUE(window->flags() & Qt::FramelessWindowHint);
    // Empty margins confirm that the window manager has put no frame of its own around the window.
    EXPECT_EQ(window->frameMargins(), QMargins());
    QQuickItem* view = find(QStringLiteral("aboutView"));
    EXPECT_EQ(window->size(), QSize(int(view->implicitWidth()), int(view->implicitHeight())));
    // Equal limits are what make the size fixed.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_TRUE(shown(QStringLiteral("windowButton_close")));
    EXPECT_FALSE(shown(QStringLiteral("windowButton_minimize")));
    EXPECT_FALSE(shown(QStringLiteral("windowButton_maximize")));
    EXPECT_FALSE(shown(QStringLiteral("titleBarTitle")));
    EXPECT_FALSE(shown(QStringLiteral("titleBarMaterial")));
    // Its bar lies over the window's own content, not over a picture: no shade across the top.
    EXPECT_FALSE(shown(QStringLiteral("titleBarShade")));
    // The content starts at the very top of the window, so the bar lies over it and does not push
    // it down.
    EXPECT_EQ(view->mapToScene(QPointF(0, 0)), QPointF(0, 0));
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(window, QStringLiteral("about")));

    // A double-click on its top leaves it as it is (a dialog does not maximise); a drag there moves it; the
    // close button closes it.
    wmtest::Pointer().doubleClick(window->mapToGlobal(QPoint(window->width() / 2, 20)));
    ASSERT_NO_FATAL_FAILURE(expectDragMoves(window, QPoint(window->width() / 2, 20)));
    // Checked after the drag, whose movement was waited for, so a maximise caused by the earlier
    // double-click has had time to show.
    EXPECT_FALSE(window->windowStates() & Qt::WindowMaximized);
    // A real click at the button's place on the screen, so it also fails if something covers the
    // button.
    wmtest::Pointer().click(centreOnScreen(find(QStringLiteral("windowButton_close"))));
    // The request travels through the window system, hence the longer limit.
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
}

TEST_F(AboutWindowTest, UnderAWindowManagerAcknowledgementsHaveATitledBarThatMovesMinimisesAndCloses)
{
    START_WINDOW_MANAGER_OR_SKIP(manager);
    writeAcknowledgements("# Thanks\n\n| Project | Licence |\n|---|---|\n| Widget | MIT |\n");
    controller->showAbout();
    QTRY_VERIFY(shown(QStringLiteral("acknowledgementsButton")));
    QQuickItem* view = find(QStringLiteral("aboutView"));
    QMetaObject::invokeMethod(view, "showAcknowledgements");
    auto* window = view->property("acknowledgementsWindow").value<QQuickWindow*>();
    ASSERT_NE(window, nullptr);
    QTRY_VERIFY(window->isExposed());
    // Besides being exposed, the window has to be active before the pointer steps begin.
    QTRY_VERIFY(window->isActive());

    // Frameless: its title, close and minimise in its own bar, the text below it; no maximise and a
    // size of its own.
    ASSERT_TRUE(window->flags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->frameMargins(), QMargins());
    QQuickItem* title = QuickHarness::findItem(window->contentItem(), QStringLiteral("titleBarTitle"));
    ASSERT_TRUE(QuickHarness::isShown(title));
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Acknowledgements"));
    // Unlike About, which has a close button alone, this window can be minimised as well.
    for (const char* button : {"windowButton_close", "windowButton_minimize"})
        EXPECT_TRUE(shownIn(window, QString::fromLatin1(button))) << button;
    EXPECT_FALSE(shownIn(window, QStringLiteral("windowButton_maximize")));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    QQuickItem* card = QuickHarness::findItem(window->contentItem(), QStringLiteral("acknowledgementsCard"));
    ASSERT_TRUE(card);
    // The text card starts at 52 or lower, clear of the window's own bar. With the manager's frame
    // there is no such bar and the last test expects the card at 16.
    EXPECT_GE(card->mapToScene(QPointF(0, 0)).y(), 52);
    ASSERT_NO_FATAL_FAILURE(grabInBothLooks(window, QStringLiteral("acknowledgements")));

    // The bar moves it and a double-click there leaves it as it is; the bottom right corner does not
    // resize it; minimise and close do what they say.
    ASSERT_NO_FATAL_FAILURE(expectDragMoves(window, QPoint(window->width() / 2, 10)));
    wmtest::Pointer().doubleClick(window->mapToGlobal(QPoint(window->width() / 2, 10)));
    // Taken before the corner is dragged, for the comparison below.
    const QSize size = window->size();
    wmtest::Pointer().drag(window->mapToGlobal(QPoint(window->width() - 3, window->height() - 3)), QPoint(60, 40));
    // This second move does more than repeat the first: it is waited for, so a resize started by
    // the corner drag would have taken effect before the size is compared.
    ASSERT_NO_FATAL_FAILURE(expectDragMoves(window, QPoint(window->width() / 2, 10)));
    EXPECT_EQ(window->size(), size);
    EXPECT_FALSE(window->windowStates() & Qt::WindowMaximized);
    wmtest::Pointer().click(centreOnScreen(QuickHarness::findItem(window->contentItem(), QStringLiteral("windowButton_minimize"))));
    QTRY_VERIFY_WITH_TIMEOUT(window->windowStates() & Qt::WindowMinimized, 10000);
    // The window must be back on the screen before the close button can be clicked at its screen
    // position.
    window->showNormal();
    window->requestActivate();
    QTRY_VERIFY_WITH_TIMEOUT(window->isExposed() && window->isActive(), 10000);
    wmtest::Pointer().click(centreOnScreen(QuickHarness::findItem(window->contentItem(), QStringLiteral("windowButton_close"))));
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
}

TEST_F(AboutWindowTest, WithTheManagersFrameAboutAndAcknowledgementsDrawNoBar)
{
    // Set before either window is made and cleared once both are exposed, so the two are created
    // under the setting and later tests are not affected.
    qputenv("LUMAVEIL_WINDOW_FRAME", "manager");
    // Held in an optional because the test also runs where no window manager is available: the
    // window flags and the missing bar can be checked without one. When started, it stays alive
    // until the test ends.
    std::optional<wmtest::WindowManager> manager;
    if (wmtest::WindowManager::available()) {
        manager.emplace();
        ASSERT_TRUE(manager->start()) << "icewm did not start";
    }
    writeAcknowledgements("# Thanks\n");
    controller->showAbout();
    QTRY_VERIFY(shown(QStringLiteral("acknowledgementsButton")));
    QQuickItem* view = find(QStringLiteral("aboutView"));
    QMetaObject::invokeMethod(view, "showAcknowledgements");
    auto* acknowledgements = view->property("acknowledgementsWindow").value<QQuickWindow*>();
    ASSERT_NE(acknowledgements, nullptr);
    QTRY_VERIFY(acknowledgements->isExposed());
    qunsetenv("LUMAVEIL_WINDOW_FRAME");
    for (QQuickWindow* window : {controller->window(), acknowledgements}) {
        EXPECT_FALSE(window->flags() & Qt::FramelessWindowHint) << window->objectName().toStdString();
        EXPECT_FALSE(shownIn(window, QStringLiteral("windowButton_close"))) << window->objectName().toStdString();
        EXPECT_FALSE(shownIn(window, QStringLiteral("titleBarTitle"))) << window->objectName().toStdString();
    }
    // With no bar of its own to clear, the card keeps just a small margin from the top.
    EXPECT_EQ(QuickHarness::findItem(acknowledgements->contentItem(), QStringLiteral("acknowledgementsCard"))->mapToScene(QPointF(0, 0)).y(), 16);
    acknowledgements->close();
}
