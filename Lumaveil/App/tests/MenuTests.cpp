/*
 * Tests the main window's menus and the commands behind them, mostly against a fresh AppWorld
 * whose launched window is read through its QML properties. The helpers find a menu by object name
 * below the window's menu bar and flatten its items into rows that can be compared with a table.
 * Command tests call the help actions directly or send real keys, then read the router, the opened
 * addresses and the recorded alerts. Some tests replace process-wide state, such as the
 * environment, the shared link opener or the main bundle, and put it back at their end.
 */
#include "WindowTestSupport.h"

#include "Lumaveil/App/Menus/MenuManager.h"

#include "TovraniCore/Links/LinkOpener.h"
#include "TovraniFoundation/Bundle.h"

#include <QKeySequence>
#include <QQmlProperty>
#include <QQuickItem>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

using namespace lumaveil;
using windowtest::AppWorld;

namespace {

// One menu item as read from the window. A separator has "-" as its object name and leaves the
// other two fields empty.
struct ItemRow {
    QString objectName;
    QString text;
    QString shortcut;
};

// The menu's items in order, separators as "-".
std::vector<ItemRow> itemsOf(QObject* menu)
{
    std::vector<ItemRow> rows;
    const int count = QQmlProperty::read(menu, QStringLiteral("count")).toInt();
    for (int i = 0; i < count; ++i) {
        QObject* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, reinterpret_cast<QQuickItem*&>(item)), Q_ARG(int, i));
        // An index that yields no item adds no row, so the result can be shorter than the menu's
        // count; the size check in the table test would show that.
        if (!item)
            continue;
        // Matched as a part of the class name, because a type defined in QML gets a generated
        // suffix on its name and an exact comparison would miss it.
        if (QString::fromLatin1(item->metaObject()->className()).contains(QLatin1String("MenuSeparator"))) {
            rows.push_back({QStringLiteral("-"), {}, {}});
            continue;
        }
        // The shortcut belongs to the item's action, not to the item. An item without an action
        // keeps an empty shortcut.
        QString shortcut;
        if (QObject* action = QQmlProperty::read(item, QStringLiteral("action")).value<QObject*>())
            shortcut = QQmlProperty::read(action, QStringLiteral("shortcut")).toString();
        rows.push_back({item->objectName(), QQmlProperty::read(item, QStringLiteral("text")).toString(), shortcut});
    }
    return rows;
}

// The search goes through all the descendants of the bar, so it finds single items such as
// "quitItem" as well as menus. It gives null when there is no bar or no object of that name.
QObject* menuNamed(QQuickWindow* window, const QString& name)
{
    QObject* bar = QQmlProperty::read(window, QStringLiteral("menuBar")).value<QObject*>();
    return bar ? bar->findChild<QObject*>(name) : nullptr;
}

} // namespace

TEST(MenuTables, EveryMenuHoldsItsItemsAndKeys)
{
    AppWorld world;
    QQuickWindow* window = world.launch();
    QObject* bar = QQmlProperty::read(window, QStringLiteral("menuBar")).value<QObject*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->objectName(), QStringLiteral("mainMenu"));

    const QString name = MenuManager::applicationName();
    // The expected content of one menu. Separators are written as "-" with no shortcut, in the
    // same form as the rows are compared below.
    struct Table {
        QString menu;
        QString title;
        std::vector<std::pair<QString, QString>> items; // text, shortcut
    };
    const std::vector<Table> tables{
        {"applicationMenu", name,
            {{"About " + name, ""}, {"-", ""}, {"Updates Come with the Package", ""}, {"-", ""}, {"Hide " + name, "Ctrl+H"}, {"-", ""},
                {"Quit " + name, "Ctrl+Q"}}},
        {"fileMenu", "File", {{"Create New Lumaveil", "Ctrl+N"}}},
        {"editMenu", "Edit",
            {{"Undo", "Ctrl+Z"}, {"Redo", "Ctrl+Shift+Z"}, {"-", ""}, {"Cut", "Ctrl+X"}, {"Copy", "Ctrl+C"}, {"Paste", "Ctrl+V"},
                {"Select All", "Ctrl+A"}}},
        {"viewMenu", "View", {{"Hide Sidebar", ""}}},
        {"windowMenu", "Window", {{"Close", "Ctrl+W"}, {"Minimize", "Ctrl+M"}, {"Zoom", ""}, {"-", ""}, {"Enter Full Screen", "F11"}}},
        {"helpMenu", "Help", {{"Visit Website", ""}, {"Report a Problem", ""}, {"-", ""}, {"Extra Debug Logging", ""}}},
    };
    // The menus' order is read by their index in the bar, apart from the lookups by name below,
    // which would not notice two menus swapped. A missing menu adds an empty string, so the
    // comparison fails and shows its place.
    QStringList order;
    const int menuCount = QQmlProperty::read(bar, QStringLiteral("count")).toInt();
    for (int i = 0; i < menuCount; ++i) {
        QObject* menu = nullptr;
        // The return type is given by name because invokeMethod compares it with the declared type
        // of the method. QQuickMenu has no public header, so the result is received as a QObject
        // pointer.
        QMetaObject::invokeMethod(bar, "menuAt", QReturnArgument<QObject*>("QQuickMenu*", menu), Q_ARG(int, i));
        order.append(menu ? menu->objectName() : QString());
    }
    EXPECT_EQ(order, QStringList({"applicationMenu", "fileMenu", "editMenu", "viewMenu", "windowMenu", "helpMenu"}));
    for (const Table& table : tables) {
        QObject* menu = menuNamed(window, table.menu);
        ASSERT_NE(menu, nullptr) << table.menu.toStdString();
        EXPECT_EQ(QQmlProperty::read(menu, QStringLiteral("title")).toString(), table.title);
        const auto rows = itemsOf(menu);
        // Has to stop the test on a mismatch: the loop below uses one index for both lists.
        ASSERT_EQ(rows.size(), table.items.size()) << table.menu.toStdString();
        for (size_t i = 0; i < rows.size(); ++i) {
            // A separator carries its "-" in the object name and has no text, so it is turned into
            // the form that the table uses.
            const QString text = rows[i].objectName == QLatin1String("-") ? QStringLiteral("-") : rows[i].text;
            EXPECT_EQ(text, table.items[i].first) << table.menu.toStdString() << " " << i;
            // Both sides go through QKeySequence, so two spellings of the same keys compare equal.
            // An empty shortcut stays an empty sequence and matches "" in the table.
            EXPECT_EQ(QKeySequence(rows[i].shortcut).toString(), QKeySequence(table.items[i].second).toString())
                << table.items[i].first.toStdString();
        }
    }
    // No updater: the item is disabled and says where updates come from.
    EXPECT_FALSE(QQmlProperty::read(menuNamed(window, QStringLiteral("checkForUpdatesItem")), QStringLiteral("enabled")).toBool());
}

TEST(MenuCommands, CtrlNOpensTheEditorAndReportAProblemTheFeedbackBase)
{
    AppWorld world;
    // Past onboarding: its overlay holds the commands that open pages.
    world.onboarding->completeOnboarding();
    QQuickWindow* window = world.launch();
    // Another test's window on the shared display can hold the activation, and the key is then lost: asked
    // again until the editor is the base route.
    ASSERT_TRUE(windowtest::waitUntil([&] {
        // Looked at before pressing again, so no second Ctrl+N is sent once the editor is open.
        if (world.router->currentBaseRoute().id() == QStringLiteral("editor"))
            return true;
        window->requestActivate();
        if (QTest::qWaitForWindowActive(window, 500))
            QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        return world.router->currentBaseRoute().id() == QStringLiteral("editor");
    })) << world.router->currentBaseRoute().id().toStdString();

    // A page is put on top first, so that the checks below mean something: reporting a problem has
    // to change the base route and also clear what was pushed over it.
    world.router->push(BrowserRoute::settings());
    world.delegate->shell()->help()->reportProblem();
    EXPECT_EQ(world.router->currentBaseRoute().id(), QStringLiteral("feedback"));
    EXPECT_TRUE(world.router->browserRoute().isEmpty());

    world.delegate->shell()->help()->visitWebsite();
    // Exactly one address after both commands, so reporting a problem opened none by itself. The
    // assertion also guards the call to front().
    ASSERT_EQ(world.openedURLs.size(), 1);
    EXPECT_EQ(world.openedURLs.front().scheme(), QStringLiteral("https"));
}

// Without a browser the desktop opens nothing: the user is told so, with the address.
TEST(MenuCommands, VisitWebsiteThatNoBrowserOpensSaysSoWithTheAddress)
{
    // The two ways the desktop can fail: an opener that runs, prints an error and exits with 3,
    // and, where the script is null, no opener on PATH at all.
    const struct {
        const char* label;
        const char* xdgOpen; // the desktop's opener on PATH, or none
    } cases[] = {
        {"xdg-open finds no browser", "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n"},
        {"no xdg-open and no browser", nullptr},
    };
    // Kept so that both variables can be put back after the loop. BROWSER is then unset, since a
    // browser named there could open the address and no alert would come.
    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    qunsetenv("BROWSER");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir tools;
        if (c.xdgOpen) {
            QFile script(tools.filePath(QStringLiteral("xdg-open")));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(c.xdgOpen);
            script.close();
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        // PATH holds just this folder, so an opener or browser installed on the machine is not
        // found through it. It is set before the link opener is made.
        qputenv("PATH", QFile::encodeName(tools.path()));
        tovrani::LinkOpener desktop(QDBusConnection::sessionBus(), {});
        tovrani::LinkOpener::setShared(&desktop);
        {
            // The inner block ends the world while `desktop` still exists and is still the shared
            // opener. After it the shared pointer is cleared, and `desktop` itself goes at the end
            // of the pass.
            AppWorld world;
            // Set before the command, so that the address goes on to the real link opener as well
            // as into `openedURLs`.
            world.opensThroughTheDesktop = true;
            world.delegate->shell()->help()->visitWebsite();
            ASSERT_EQ(world.openedURLs.size(), 1);
            const QString address = world.openedURLs.front().toDisplayString();
            // The opener's failure may be known only after the command has returned, so the alert
            // is waited for. The count is checked afterwards, before the first alert is read.
            EXPECT_TRUE(windowtest::waitUntil([&] { return !world.alerts.empty(); })) << "nothing said";
            ASSERT_EQ(world.alerts.size(), 1u);
            EXPECT_EQ(world.alerts[0].message, QStringLiteral("No Browser Opened the Address"));
            EXPECT_TRUE(world.alerts[0].informativeText.contains(address)) << world.alerts[0].informativeText.toStdString();
        }
        tovrani::LinkOpener::setShared(nullptr);
    }
    qputenv("PATH", path);
    // A null value means that BROWSER was not set at all, and it then stays unset. A variable that
    // was set but empty is not null and is put back as empty.
    if (!browser.isNull())
        qputenv("BROWSER", browser);
}

TEST(MenuCommands, ExtraDebugLoggingOnThenOffShowsBothAlerts)
{
    AppWorld world;
    HelpMenuActions& help = *world.delegate->shell()->help();
    EXPECT_FALSE(help.extraDebugLoggingEnabled());
    // Has to exist before the first toggle, since it collects the log messages that are counted at
    // the end.
    platform::ScopedLogCapture capture;
    // The call returns the state after the toggle: given false it returns true, and given true it
    // returns false. One round trip therefore ends where it began, with logging off.
    EXPECT_TRUE(help.toggleExtraDebugLogging(false));
    EXPECT_FALSE(help.toggleExtraDebugLogging(true));
    EXPECT_FALSE(help.extraDebugLoggingEnabled());
    ASSERT_EQ(world.alerts.size(), 2u);
    EXPECT_EQ(world.alerts[0].message, QStringLiteral("Extra Debug Logging Enabled"));
    EXPECT_EQ(world.alerts[0].informativeText,
        QStringLiteral("Restart Lumaveil, reproduce the issue, then use Help > Report a Problem so the diagnostic logs are attached."));
    EXPECT_EQ(world.alerts[1].message, QStringLiteral("Extra Debug Logging Disabled"));
    EXPECT_EQ(world.alerts[1].informativeText, QStringLiteral("Restart Lumaveil to stop the extra diagnostic logging."));
    EXPECT_EQ(world.alerts[1].style, AppAlert::Style::informational);
    // One message for each toggle: a second copy fails the test just as a missing one does.
    EXPECT_EQ(apptest::messagesContaining(capture, QStringLiteral("Extra debug logging enabled. Restart Lumaveil to apply.")).size(), 1);
    EXPECT_EQ(apptest::messagesContaining(capture, QStringLiteral("Extra debug logging disabled. Restart Lumaveil to apply.")).size(), 1);
}

TEST(MenuNames, WithoutABundleNameTheApplicationIsApp)
{
    // This bundle has an identifier but no CFBundleName, so the name falls back to "App" and is
    // not taken from the identifier. It is put in place before the window is launched, as the
    // menu's texts are checked there too.
    tovrani::Bundle::setMainForTesting(tovrani::Bundle(QStringLiteral("com.tovrani.Lumaveil"), {}));
    EXPECT_EQ(MenuManager::applicationName(), QStringLiteral("App"));
    {
        // Scoped so that the window is gone before the main bundle is replaced again below.
        AppWorld world;
        QQuickWindow* window = world.launch();
        EXPECT_EQ(
            QQmlProperty::read(menuNamed(window, QStringLiteral("applicationMenu")), QStringLiteral("title")).toString(), QStringLiteral("App"));
        EXPECT_EQ(QQmlProperty::read(menuNamed(window, QStringLiteral("quitItem")), QStringLiteral("text")).toString(), QStringLiteral("Quit App"));
    }
    // With CFBundleName present the same call gives that name, which shows that the result is not
    // held from the first call.
    tovrani::Bundle::setMainForTesting(
        tovrani::Bundle(QStringLiteral("com.tovrani.Lumaveil"), {{QStringLiteral("CFBundleName"), QStringLiteral("Lumaveil")}}));
    EXPECT_EQ(MenuManager::applicationName(), QStringLiteral("Lumaveil"));
    // Drops the test's bundle so that later tests do not inherit it.
    tovrani::Bundle::setMainForTesting(std::nullopt);
}

TEST(MenuNames, TheUpdatesItemSaysWhereUpdatesComeFromWithoutAnUpdateFeed)
{
    // The callbacks hold these two by reference, so changing `canCheck` takes effect on the
    // manager's next call, without building another one.
    bool canCheck = false;
    int checks = 0;
    MenuManager menus({{}, [&] { ++checks; }, [&] { return canCheck; }, {}});
    EXPECT_EQ(menus.checkForUpdatesTitle(), QStringLiteral("Updates Come with the Package"));
    // While checking is not possible the command does nothing: the count stays 0. After `canCheck`
    // turns true the same call raises it to 1, and the title changes with it.
    menus.checkForUpdates();
    EXPECT_EQ(checks, 0);
    canCheck = true;
    EXPECT_EQ(menus.checkForUpdatesTitle(), QStringLiteral("Check for Updates..."));
    menus.checkForUpdates();
    EXPECT_EQ(checks, 1);
}

// The application menu opened from the menu bar by a click draws every item's text whole.
TEST(MenuTables, TheApplicationMenuShowsItsItemsUncut)
{
    AppWorld world;
    QQuickWindow* window = world.launch();
    QObject* bar = QQmlProperty::read(window, QStringLiteral("menuBar")).value<QObject*>();
    ASSERT_NE(bar, nullptr);
    QQuickItem* title = nullptr;
    // Index 0 is the application menu, the first in the order that the table test checks.
    QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem*, title), Q_ARG(int, 0));
    ASSERT_NE(title, nullptr);
    // Mouse events take window coordinates, so the centre of the title is mapped out of the
    // title's own coordinates.
    const QPoint at = title->mapToScene(QPointF(title->width() / 2, title->height() / 2)).toPoint();
    QTest::mouseMove(window, at);
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    QObject* menu = menuNamed(window, QStringLiteral("applicationMenu"));
    // `opened` turns true when the menu is visible and its opening transition has ended, so the
    // labels are examined at their final size.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, 5000)) << "the application menu did not open";

    // The texts the items' labels cut short.
    std::function<void(QQuickItem*, QStringList&)> cut = [&](QQuickItem* node, QStringList& found) {
        // Text sets `truncated` when its content does not fit and is cut or elided. Invisible
        // labels are ignored, and the full text of each one found is collected for the failure
        // message.
        if (node->inherits("QQuickText") && node->isVisible() && node->property("truncated").toBool())
            found << node->property("text").toString();
        for (QQuickItem* child : node->childItems())
            cut(child, found);
    };
    QStringList truncated;
    const int count = QQmlProperty::read(menu, QStringLiteral("count")).toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
        if (item)
            cut(item, truncated);
    }
    EXPECT_TRUE(truncated.isEmpty()) << truncated.join(QStringLiteral(", ")).toStdString();
    // Closed here so that the world does not end with a menu still open.
    QMetaObject::invokeMethod(menu, "close");
}

// Each item shows its key, and a menu closed with Escape leaves no title of the bar lit.
TEST(MenuLooks, ItemsShowTheirKeysAndEscapeLeavesNoTitleLit)
{
    AppWorld world;
    world.onboarding->completeOnboarding();
    QQuickWindow* window = world.launch();
    ASSERT_NE(window, nullptr);
    window->requestActivate();
    // The Escape sent later is a key event, which needs the window to be active to reach the menu.
    ASSERT_TRUE(windowtest::waitUntil([&] { return window->isActive(); }));
    QObject* bar = QQmlProperty::read(window, QStringLiteral("menuBar")).value<QObject*>();
    QObject* editMenu = menuNamed(window, QStringLiteral("editMenu"));
    ASSERT_TRUE(bar && editMenu);
    QQuickItem* editTitle = nullptr;
    for (int i = 0; i < QQmlProperty::read(bar, QStringLiteral("count")).toInt() && !editTitle; ++i) {
        QQuickItem* title = nullptr;
        QMetaObject::invokeMethod(bar, "itemAt", Q_RETURN_ARG(QQuickItem*, title), Q_ARG(int, i));
        // Found through the menu that it opens, so the test does not depend on Edit's place in the
        // bar. The loop stops at the first match.
        if (title && QQmlProperty::read(title, QStringLiteral("menu")).value<QObject*>() == editMenu)
            editTitle = title;
    }
    ASSERT_NE(editTitle, nullptr);

    const QPoint titleCentre = editTitle->mapToScene(QPointF(editTitle->width() / 2, editTitle->height() / 2)).toPoint();
    QTest::mouseClick(window, Qt::LeftButton, {}, titleCentre);
    ASSERT_TRUE(windowtest::waitUntil([&] { return QQmlProperty::read(editMenu, QStringLiteral("opened")).toBool(); }));
    // Shows that the title does light up while its menu is open. Without this the last check could
    // pass on a title that was not lit in the first place.
    EXPECT_TRUE(QQmlProperty::read(editTitle, QStringLiteral("highlighted")).toBool());
    const struct {
        const char* item;
        const char* keys;
    } labels[] = {{"undoItem", "Ctrl+Z"}, {"redoItem", "Ctrl+Shift+Z"}, {"selectAllItem", "Ctrl+A"}};
    for (const auto& label : labels) {
        QQuickItem* shown = nullptr;
        const int count = QQmlProperty::read(editMenu, QStringLiteral("count")).toInt();
        for (int i = 0; i < count && !shown; ++i) {
            QQuickItem* candidate = nullptr;
            QMetaObject::invokeMethod(editMenu, "itemAt", Q_RETURN_ARG(QQuickItem*, candidate), Q_ARG(int, i));
            // The key label has the same object name in the different items, so the item is found
            // first and the label is searched for inside it.
            if (candidate && candidate->objectName() == QLatin1String(label.item))
                shown = windowtest::findItem(candidate, QStringLiteral("shortcutLabel"));
        }
        ASSERT_NE(shown, nullptr) << label.item;
        EXPECT_TRUE(windowtest::isShown(shown)) << label.item;
        // The label shows keys in the platform's own notation, so the expected text is made with
        // NativeText instead of being compared with the literal.
        EXPECT_EQ(QQmlProperty::read(shown, QStringLiteral("text")).toString(),
            QKeySequence(QString::fromLatin1(label.keys)).toString(QKeySequence::NativeText))
            << label.item;
    }

    QTest::keyClick(window, Qt::Key_Escape);
    // Closing and unlighting are waited for one after the other, because the title may lose its
    // highlight a little after the menu has disappeared.
    ASSERT_TRUE(windowtest::waitUntil([&] { return !QQmlProperty::read(editMenu, QStringLiteral("visible")).toBool(); }));
    EXPECT_TRUE(windowtest::waitUntil([&] { return !QQmlProperty::read(editTitle, QStringLiteral("highlighted")).toBool(); }, 3000))
        << "the Edit title stayed lit";
}
