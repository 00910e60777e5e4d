// The application's menus on its real window are drawn in the window's scheme, light and dark and across
// a scheme change while one is open: every row's ground is in the scheme shown, and its title and keys
// stand out from it, on the highlighted row as well.
#include "AppFlowSupport.h"
#include "ContrastSupport.h"

#include "Lumaveil/App/Playlists/PlaylistManager.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "LumaveilKit/Cloud/CloudKitManager.h"
#include "Platform/Cloud/EmbeddedCloudContainer.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"
#include "Testing/WindowGrabs.h"

#include <QDir>
#include <QImage>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

using namespace lumaveil;
using contrast::Ink;
using contrast::inkOf;
using tovrani::QuickHarness;

namespace {

// Helpers that look things up in the live window by walking its item tree. They keep nothing
// between calls, because rows and cards can come and go as menus open and pages lay out.
struct MenuSchemes : appflow::AppFlow {
    // The rows of the menus open now, in the order the window holds them.
    std::vector<QQuickItem*> shownRows() const
    {
        // Goes depth first from the content item. The walk is a std::function because a lambda
        // cannot call itself by name. Rows that are hidden or have no width are left out, so an
        // empty result means that no menu is showing, and the test waits on that both to open and
        // to close a menu.
        std::vector<QQuickItem*> rows;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* node) {
            if (node->inherits("QQuickMenuItem") && QuickHarness::isShown(node) && node->width() > 0)
                rows.push_back(node);
            for (QQuickItem* child : node->childItems())
                walk(child);
        };
        walk(window->contentItem());
        return rows;
    }

    // The first shown text below `root` other than the row's keys.
    static QQuickItem* titleOf(QQuickItem* root)
    {
        // A hidden item ends the search of its whole branch. Null is accepted and gives null.
        if (!root || !QuickHarness::isShown(root) || root->objectName() == QLatin1String("shortcutLabel"))
            return nullptr;
        // Empty texts are passed over, so the search goes on to a text that has something to
        // measure.
        if (root->inherits("QQuickText") && !root->property("text").toString().isEmpty())
            return root;
        for (QQuickItem* child : root->childItems())
            if (QQuickItem* found = titleOf(child))
                return found;
        return nullptr;
    }

    // The title of the bar's menu `menuName`, to click.
    QQuickItem* barTitle(const QString& menuName) const
    {
        // With no bar or no such menu, one of the loop's conditions fails at once and the result
        // is null.
        QObject* bar = QQmlProperty::read(window, QStringLiteral("menuBar")).value<QObject*>();
        QObject* menu = bar ? bar->findChild<QObject*>(menuName) : nullptr;
        const int count = bar ? QQmlProperty::read(bar, QStringLiteral("count")).toInt() : 0;
        for (int i = 0; i < count && menu; ++i) {
            QQuickItem* title = nullptr;
            QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem*, title), Q_ARG(int, i));
            // The title is matched by the menu it opens, not by its place or wording, so
            // reordering or renaming the bar's menus does not break the lookup.
            if (title && QQmlProperty::read(title, QStringLiteral("menu")).value<QObject*>() == menu)
                return title;
        }
        return nullptr;
    }

    // The first shown item named with `prefix` whose centre is inside the window.
    QQuickItem* firstShown(QQuickItem* root, const QString& prefix) const
    {
        // An item can count as shown and still be scrolled beyond the window's edge, where a click
        // at its centre would not land; that is why the centre is tested too. `root` must not be
        // null.
        if (root->objectName().startsWith(prefix) && QuickHarness::isShown(root) && QRect(QPoint(), window->size()).contains(centre(root)))
            return root;
        for (QQuickItem* child : root->childItems())
            if (QQuickItem* found = firstShown(child, prefix))
                return found;
        return nullptr;
    }
};

// One menu a test (each opens its page and tries every scheme at two widths).
struct MenuSchemesOf : MenuSchemes, ::testing::WithParamInterface<const char*> {};

// The parameter picks one menu. Its page is opened once, then for each scheme case and width the
// menu is opened, a row lit, the window grabbed and measured, and the menu closed with Escape. A
// pass relies on the one before having closed its menu.
TEST_P(MenuSchemesOf, TheMenuIsInTheWindowsSchemeAndEveryRowReadsWell)
{
    constexpr double minimumTextContrast = 4.5;
    const QString grabFolder = QStringLiteral(LUMAVEIL_BUILD_DIR "/tests/grabs/menus");
    QTemporaryDir media;
    // Seeded before the launch so that the application finds the catalog when it starts. `media`
    // lives until the end of the test, and its folder with it.
    ASSERT_TRUE(appflow::seedDemoCatalog(platform::EmbeddedCloudContainer::defaultRootPath(CloudKitManager::containerIdentifier), media.path()));
    ASSERT_NO_FATAL_FAILURE(launch());
    services->playlistManager().create(QStringLiteral("Rock & Roll"));

    // Each menu with the page it is on and the real clicks that open it.
    struct Menu {
        // An empty `page` means the menu is reached from any page, so the sidebar is not used.
        // `open` returns true once its click is sent, which does not yet mean that the menu is up;
        // it returns false when there was nothing to click.
        const char* name;
        QString page;
        QString sidebarEntry;
        std::function<bool()> open;
    };
    const auto clickBarTitle = [&](const QString& menuName) {
        QQuickItem* title = barTitle(menuName);
        if (!title)
            return false;
        click(title);
        return true;
    };
    // These functions hold references to `clickBarTitle` and to the fixture, so they may be called
    // only while this test body runs.
    const std::vector<Menu> menus = {
        {"edit", {}, {}, [&] { return clickBarTitle(QStringLiteral("editMenu")); }},
        {"application", {}, {}, [&] { return clickBarTitle(QStringLiteral("applicationMenu")); }},
        {"discover-card", QStringLiteral("discoverView"), QStringLiteral("sidebarEntry_discover"),
            [&] {
                QQuickItem* card = nullptr;
                // Looked up again until a card is there, as cards may arrive after their page. The
                // assignment inside the condition leaves `card` non-null when the wait succeeds.
                if (!QTest::qWaitFor([&] { return (card = firstShown(window->contentItem(), QStringLiteral("discoverCard_"))) != nullptr; }, 30000))
                    return false;
                QTest::mouseMove(window, centre(card));
                QTest::mouseClick(window, Qt::RightButton, {}, centre(card));
                return true;
            }},
        {"browse-card", QStringLiteral("browseView"), QStringLiteral("sidebarEntry_browse"),
            [&] {
                QQuickItem* card = nullptr;
                if (!QTest::qWaitFor([&] { return (card = firstShown(window->contentItem(), QStringLiteral("browseCard_"))) != nullptr; }, 30000))
                    return false;
                QTest::mouseMove(window, centre(card));
                QTest::mouseClick(window, Qt::RightButton, {}, centre(card));
                return true;
            }},
        // A playlist's menu: its destructive entry is red.
        {"playlist-card", QStringLiteral("newPlaylistButton"), QStringLiteral("sidebarEntry_playlists"),
            [&] {
                QQuickItem* card = nullptr;
                // Playlist cards share one object name, so the right one is told by the text of
                // its name label, compared whole with "Rock & Roll". A card with another name does
                // not end the search: it goes on to the card's children and then its siblings.
                const auto named = [&] {
                    std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* node) -> QQuickItem* {
                        if (node->objectName() == QLatin1String("playlistCard") && QuickHarness::isShown(node)) {
                            QQuickItem* name = QuickHarness::findItem(node, QStringLiteral("playlistCardName"));
                            if (name && name->property("text").toString() == QLatin1String("Rock & Roll"))
                                return node;
                        }
                        for (QQuickItem* child : node->childItems())
                            if (QQuickItem* found = find(child))
                                return found;
                        return nullptr;
                    };
                    return (card = find(window->contentItem())) != nullptr;
                };
                if (!QTest::qWaitFor(named, 10000))
                    return false;
                QTest::mouseMove(window, centre(card));
                QTest::mouseClick(window, Qt::RightButton, {}, centre(card));
                return true;
            }},
        {"library-sort", QStringLiteral("libraryPage"), QStringLiteral("sidebarEntry_library"),
            [&] {
                QQuickItem* sort = waitForShown(QStringLiteral("librarySortButton"));
                if (!sort)
                    return false;
                click(sort);
                return true;
            }},
    };

    // Without this check a misspelt parameter would skip all the entries below and the test would
    // pass with nothing measured.
    ASSERT_TRUE(std::any_of(menus.begin(), menus.end(), [](const Menu& menu) { return std::strcmp(menu.name, GetParam()) == 0; }))
        << "no menu named " << GetParam();
    for (const Menu& menu : menus) {
        if (std::strcmp(menu.name, GetParam()) != 0)
            continue;
        if (!menu.page.isEmpty()) {
            QQuickItem* entry = waitForShown(menu.sidebarEntry);
            ASSERT_NE(entry, nullptr) << menu.sidebarEntry.toStdString();
            click(entry);
            ASSERT_NE(waitForShown(menu.page), nullptr) << menu.page.toStdString();
        }
        for (const contrast::SchemeCase& c : contrast::schemeCases) {
            SCOPED_TRACE(c.name);
            for (const QSize size : {QSize(1280, 800), QSize(980, 800)}) {
                SCOPED_TRACE(size.width());
                // Set before the menu opens, so that it is built in the first scheme of the case.
                // This also undoes the change that the previous width may have made while its menu
                // was open.
                tovrani::Theme::shared()->setForcedDark(c.darkWhenOpened);
                window->resize(size);
                // A resize may take effect later than the call. Positions for the clicks are
                // worked out from the layout, so the new size has to be in place first.
                ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == size; }, 5000));
                // Again if a click went astray (a card that moved with the new width).
                std::vector<QQuickItem*> rows;
                const bool opened = QTest::qWaitFor(
                    [&] {
                        // Rows already showing are accepted before another click is sent, since a
                        // click beside an open menu can dismiss it. A try waits up to 3 s for
                        // rows, so 30 s leaves room for about ten tries when the clicks themselves
                        // are quick.
                        if (!(rows = shownRows()).empty())
                            return true;
                        return menu.open() && QTest::qWaitFor([&] { return !(rows = shownRows()).empty(); }, 3000);
                    },
                    30000);
                ASSERT_TRUE(opened) << "the menu did not open";
                if (c.darkAfterwards)
                    tovrani::Theme::shared()->setForcedDark(*c.darkAfterwards);
                // The scheme that the grab must show. A case opened light with `darkAfterwards`
                // true expects dark; one with no `darkAfterwards` expects what it was opened in.
                const bool dark = c.darkAfterwards.value_or(c.darkWhenOpened);

                // The keyboard lights the first row that can be chosen.
                QQuickItem* lit = nullptr;
                // Looks afresh on each call and stores the result in `lit`, which the fault texts
                // below use to mark the row. With no highlighted row, `lit` goes back to null.
                const auto litRow = [&] {
                    for (QQuickItem* row : shownRows())
                        if (row->property("highlighted").toBool())
                            return lit = row;
                    return lit = nullptr;
                };
                // A menu opened at the pointer (the library's sort menu) may leave the keys to its row
                // under the pointer: the pointer lights a row then.
                QTest::keyClick(window, Qt::Key_Down);
                if (!QTest::qWaitFor([&] { return litRow() != nullptr; }, 2000)) {
                    QQuickItem* first = nullptr;
                    for (QQuickItem* row : shownRows())
                        if (!first && row->isEnabled())
                            first = row;
                    ASSERT_NE(first, nullptr) << "no row can be chosen";
                    QuickHarness::hoverUntil(window, centre(first), [&] { return litRow() != nullptr; });
                }
                // An expectation and not an assertion: the rows are still measured and the menu
                // still closed when none was lit.
                EXPECT_NE(litRow(), nullptr) << "neither the keyboard nor the pointer lit a row";

                // Every row's ground is in the scheme shown now; the title and keys of a row that can be
                // chosen stand out from it.
                QImage grab;
                QStringList faults;
                const bool readable = QTest::qWaitFor(
                    [&] {
                        // The window may repaint some time after the scheme changes, so a fresh
                        // grab is measured on each try. Faults are cleared with it, and what is
                        // reported and saved belongs to the last grab.
                        grab = window->grabWindow();
                        faults.clear();
                        for (QQuickItem* row : shownRows()) {
                            const QString rowName = row->property("text").toString();
                            std::vector<std::pair<QString, QQuickItem*>> texts = {{rowName, titleOf(row)}};
                            // The keys are measured as a text of their own, and only on rows that
                            // show them.
                            if (QQuickItem* keys = QuickHarness::findItem(row, QStringLiteral("shortcutLabel")); keys && QuickHarness::isShown(keys))
                                texts.emplace_back(rowName + QStringLiteral(" keys"), keys);
                            for (const auto& [name, text] : texts) {
                                if (!text)
                                    continue;
                                const Ink ink = inkOf(text, grab);
                                // The ground is checked on disabled rows too, but their contrast
                                // is not. With a contrast of 3.0 an enabled row is a fault and a
                                // disabled one passes if its ground is right; exactly 4.5 passes.
                                if (ink.isDarkGround() != dark || (row->isEnabled() && ink.contrast < minimumTextContrast))
                                    faults << name + (row == lit ? QStringLiteral(" (lit)") : QString()) + QStringLiteral(": ")
                                                  + QString::fromStdString(ink.describe());
                            }
                        }
                        return faults.isEmpty();
                    },
                    5000);
                // Saved before the verdict, so a failure leaves its picture as well. The three
                // strings fill %1 to %3 in one call and the width fills %4, giving for example a
                // name that starts with "edit-" and ends with "-980.png".
                tovrani::grabs::save(grab,
                    QStringLiteral("%1/%2-%3-%4.png").arg(grabFolder, QString::fromLatin1(menu.name), QString::fromLatin1(c.name)).arg(size.width()));
                EXPECT_TRUE(readable) << faults.join(QStringLiteral("; ")).toStdString();

                QTest::keyClick(window, Qt::Key_Escape);
                // The menu must be gone before the next pass. Rows left over would be taken there
                // for a newly opened menu, though it had been opened in the earlier scheme.
                ASSERT_TRUE(QTest::qWaitFor([&] { return shownRows().empty(); }, 5000)) << "Escape left the menu open";
            }
        }
    }
    // The theme object is shared, so the forced scheme is lifted for whatever uses it next.
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

// GoogleTest does not accept a hyphen in a parameter's name, so the hyphens are dropped and the
// letter after each is raised: "discover-card" becomes "DiscoverCard" and "edit" becomes "Edit".
INSTANTIATE_TEST_SUITE_P(, MenuSchemesOf, ::testing::Values("edit", "application", "discover-card", "browse-card", "playlist-card", "library-sort"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        std::string name;
        bool upper = true;
        for (const char* c = info.param; *c; ++c) {
            if (*c == '-') {
                upper = true;
                continue;
            }
            name += upper ? char(std::toupper(*c)) : *c;
            upper = false;
        }
        return name;
    });

} // namespace
