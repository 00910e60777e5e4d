// The Settings page in a window: tag entry by Return and "+", removing chips, the blocking switch and
// its explanation, lock-screen support with its popover, the helper card, and the style chips with their help texts.
#include "AppTestSupport.h"

#include "Lumaveil/Playback/SharedSettings.h"
#include "Lumaveil/Store/MainSettings.h"
#include "Platform/Defaults/UserDefaults.h"
#include "Platform/System/SystemRoot.h"
#include "Testing/QuickTest.h"
#include "TovraniCore/Theme/Theme.h"

#include <QFile>
#include <QQmlProperty>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

using namespace lumaveil;

namespace {

struct SettingsQuickTest : ::testing::Test {
    QTemporaryDir home;
    std::unique_ptr<tovrani::QuickHarness> harness;

    SettingsQuickTest()
    {
        // The page's models read the process's suites: a fresh folder unless another test opened them.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
        MainSettings& settings = MainSettings::standard();
        settings.enableTagBlocking().set(true);
        settings.blockedTags().set({QStringLiteral("anime girl")});
    }

    void showPage()
    {
        harness = std::make_unique<tovrani::QuickHarness>();
        ASSERT_NE(harness->loadModule(QStringLiteral("Lumaveil.App"), QStringLiteral("SettingsPage"), {}, QSize(1280, 800)), nullptr)
            << harness->errors().toStdString();
        ASSERT_TRUE(harness->waitForFrame());
    }

    QQuickItem* item(const QString& name) const { return harness->find<QQuickItem>(name); }
    // Keys and hover go to the active window; other tests' windows share the display, so ask again until
    // this one is.
    bool activate() const
    {
        return QTest::qWaitFor(
            [&] {
                if (!harness->window()->isActive())
                    harness->window()->requestActivate();
                return harness->window()->isActive();
            },
            10000);
    }
    bool shown(const QString& name) const { return tovrani::QuickHarness::isShown(item(name)); }
    static QPoint centreOf(QQuickItem* target) { return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint(); }
    // Scrolls the page so that the item is inside the window.
    void reveal(QQuickItem* target)
    {
        QQuickItem* flickable = target->parentItem();
        while (flickable && !flickable->inherits("QQuickFlickable"))
            flickable = flickable->parentItem();
        if (!flickable)
            return;
        auto* content = flickable->property("contentItem").value<QQuickItem*>();
        const QRectF rect = target->mapRectToItem(content, QRectF(0, 0, target->width(), target->height()));
        const qreal top = flickable->property("contentY").toReal();
        if (rect.top() >= top && rect.bottom() <= top + flickable->height())
            return;
        const qreal most = std::max<qreal>(0, flickable->property("contentHeight").toReal() - flickable->height());
        flickable->setProperty("contentY", std::clamp<qreal>(rect.center().y() - flickable->height() / 2, 0, most));
    }
    // Whether a shown popup (a tooltip) lies over the point and would take a press meant for what is below.
    bool popupCovers(QPoint at) const
    {
        for (QQuickItem* layer : harness->window()->contentItem()->childItems()) {
            if (!layer->inherits("QQuickOverlay"))
                continue;
            for (QQuickItem* popup : layer->childItems())
                if (popup->isVisible() && popup->mapRectToScene(QRectF(0, 0, popup->width(), popup->height())).contains(at))
                    return true;
        }
        return false;
    }
    void click(const QString& name)
    {
        QQuickItem* target = item(name);
        ASSERT_NE(target, nullptr) << name.toStdString();
        reveal(target);
        // The pointer arrives first, as a hand brings it: the tip of the chip it leaves goes (on a busy
        // machine it has shown by then, and may lie over the next chip).
        QTest::mouseMove(harness->window(), centreOf(target));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !popupCovers(centreOf(target)); }, 5000)) << "a popup covers " << name.toStdString();
        QTest::mouseClick(harness->window(), Qt::LeftButton, {}, centreOf(target));
    }
    QString fieldText() const { return item(QStringLiteral("blockedTagInput"))->property("text").toString(); }
    // Types into the tag field after clicking it. Other tests' windows share the display and may take the
    // activation (and with it the keys) at any moment: the field is focused and typed again until it
    // holds the text.
    void type(const QString& text)
    {
        QQuickItem* field = item(QStringLiteral("blockedTagInput"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (!harness->window()->isActive())
                    harness->window()->requestActivate();
                if (!field->hasActiveFocus()) {
                    click(QStringLiteral("blockedTagInput"));
                    return false;
                }
                field->setProperty("text", QString());
                for (const QChar c : text)
                    QTest::keyClick(harness->window(), c.toLatin1());
                return fieldText() == text;
            },
            10000));
    }
    // Presses Return in the field until the stored tags are `expected` (a lost key press is sent again).
    bool submit(const std::set<QString>& expected)
    {
        return QTest::qWaitFor(
            [&] {
                if (stored() != expected) {
                    if (!harness->window()->isActive())
                        harness->window()->requestActivate();
                    QTest::keyClick(harness->window(), Qt::Key_Return);
                }
                return stored() == expected;
            },
            10000);
    }
    std::set<QString> stored() const { return MainSettings::standard().blockedTags().value(); }
};

} // namespace

TEST_F(SettingsQuickTest, TagsAreAddedByReturnAndPlusAndRemovedByTheirChips)
{
    showPage();
    EXPECT_TRUE(shown(QStringLiteral("blockedTag_anime girl")));
    EXPECT_TRUE(shown(QStringLiteral("blockedTagsExplanation")));

    QQuickItem* animeChip = item(QStringLiteral("blockedTag_anime girl"));
    type(QStringLiteral("  Cats  "));
    ASSERT_TRUE(submit({"anime girl", "cats"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("blockedTag_cats")); }, 5000));
    EXPECT_EQ(item(QStringLiteral("blockedTag_anime girl")), animeChip) << "the other chips stay the same items";
    ASSERT_TRUE(QTest::qWaitFor([&] { return item(QStringLiteral("blockedTag_cats"))->opacity() == 1.0; }, 5000)) << "the new chip fades in";
    EXPECT_EQ(fieldText(), QString());
    EXPECT_EQ(stored(), (std::set<QString>{"anime girl", "cats"}));

    type(QStringLiteral("Anime Girl"));
    click(QStringLiteral("blockedTagAdd"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fieldText().isEmpty(); }, 5000)) << "a tag already there still clears the field";
    EXPECT_EQ(stored().size(), 2u);

    type(QStringLiteral("   "));
    click(QStringLiteral("blockedTagAdd"));
    EXPECT_EQ(fieldText(), QStringLiteral("   ")) << "blanks stay in the field";
    EXPECT_EQ(stored().size(), 2u);

    click(QStringLiteral("blockedTagRemove_anime girl"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored() == std::set<QString>{"cats"}; }, 5000));
    click(QStringLiteral("blockedTagRemove_cats"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(QStringLiteral("blockedTagChips")); }, 5000)) << "no chip area without tags";
    EXPECT_TRUE(shown(QStringLiteral("blockedTagInput")));

    // Off hides the editor and the explanation; the tags stay for the next time.
    type(QStringLiteral("dogs"));
    ASSERT_TRUE(submit({"dogs"}));
    click(QStringLiteral("tagBlockingSwitch"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(QStringLiteral("blockedTagInput")); }, 5000));
    EXPECT_FALSE(MainSettings::standard().enableTagBlocking().value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(QStringLiteral("blockedTagsExplanation")); }, 5000));
    click(QStringLiteral("tagBlockingSwitch"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("blockedTag_dogs")); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("blockedTagsExplanation")); }, 5000));
}

TEST_F(SettingsQuickTest, TheLockScreenSwitchWritesTheSharedSettingAndSaysWhatItDoesHere)
{
    const platform::DefaultsKey<bool>& enabled = SharedSettings::enableAerialCreation();
    SharedSettings::suite().removeValue(QStringLiteral("enableAerialCreation"));
    // The agent has reached the helper.
    SharedSettings::suite().setValue(QStringLiteral("daemonConnected"), true);
    showPage();
    QObject* popover = harness->find<QObject>(QStringLiteral("customWallpapersPopover"));
    ASSERT_NE(popover, nullptr);
    // On by default, with the status row.
    EXPECT_TRUE(item(QStringLiteral("lockScreenSwitch"))->property("checked").toBool());
    EXPECT_TRUE(shown(QStringLiteral("customWallpapersRow")));
    EXPECT_EQ(item(QStringLiteral("customWallpapersStatus"))->property("text").toString(), QStringLiteral("Enabled"));
    EXPECT_FALSE(shown(QStringLiteral("helperApprovalCard")));
    const QString explanation = item(QStringLiteral("lockScreenExplanation"))->property("text").toString();
    for (const char* words : {"in their formats, in its own folder", "no Linux lock screen shows them", "still frame", "desktop picture"})
        EXPECT_TRUE(explanation.contains(QString::fromLatin1(words))) << words << ": " << explanation.toStdString();
    for (const char* words : {"Mac", "System Settings", "reboot"})
        EXPECT_FALSE(explanation.contains(QString::fromLatin1(words), Qt::CaseInsensitive)) << words;

    // The information button opens and closes the popover with the pointer; its text names our folder.
    const auto isOpen = [&] { return popover->property("visible").toBool(); };
    click(QStringLiteral("customWallpapersInfo"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover->property("opened").toBool(); }, 5000));
    EXPECT_DOUBLE_EQ(popover->property("width").toDouble(), 300);
    const QString info = item(QStringLiteral("customWallpapersPopoverText"))->property("text").toString();
    EXPECT_TRUE(info.contains(platform::SystemRoot::fromEnvironment().rootPath())) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("No Linux lock screen shows them"))) << info.toStdString();
    EXPECT_FALSE(info.contains(QStringLiteral("System Settings"))) << info.toStdString();
    click(QStringLiteral("customWallpapersInfo"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !isOpen(); }, 5000)) << "a second press closes it";
    QCoreApplication::processEvents();
    EXPECT_FALSE(isOpen());

    // From the keyboard: the button has the focus, Return opens the popover and Escape closes it.
    ASSERT_TRUE(activate());
    item(QStringLiteral("customWallpapersInfo"))->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(harness->window(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover->property("opened").toBool(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return popover->property("activeFocus").toBool(); }, 5000));
    QTest::keyClick(harness->window(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !isOpen(); }, 5000));

    // The switch writes the key where the agent reads it; off hides the status row.
    click(QStringLiteral("lockScreenSwitch"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !enabled.value(); }, 5000));
    EXPECT_EQ(SharedSettings::suite().value(QStringLiteral("enableAerialCreation")), QVariant(false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(QStringLiteral("customWallpapersRow")); }, 5000));
    EXPECT_TRUE(shown(QStringLiteral("lockScreenExplanation")));
    click(QStringLiteral("lockScreenSwitch"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return enabled.value() && shown(QStringLiteral("customWallpapersRow")); }, 5000));
    // A write from elsewhere (the View menu, another process) moves the switch.
    enabled.set(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !item(QStringLiteral("lockScreenSwitch"))->property("checked").toBool(); }, 5000));
}

TEST_F(SettingsQuickTest, WithoutTheHelperTheRowSaysSoAndTheCardSlidesIn)
{
    // The legacy path (no system version under the system root) and the agent has not reached the helper.
    SharedSettings::suite().setValue(QStringLiteral("enableAerialCreation"), true);
    SharedSettings::suite().setValue(QStringLiteral("daemonConnected"), true);
    showPage();
    QQuickItem* cardReveal = item(QStringLiteral("helperApprovalReveal"));
    ASSERT_NE(cardReveal, nullptr);
    EXPECT_FALSE(shown(QStringLiteral("helperApprovalCard")));
    const auto animating = [](QQuickItem* reveal) { return reveal->property("isAnimating").toBool(); };
    const auto progress = [](QQuickItem* reveal) { return reveal->property("progress").toReal(); };

    SharedSettings::suite().setValue(QStringLiteral("daemonConnected"), false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return animating(cardReveal); }, 5000)) << "the card fades and moves in";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !animating(cardReveal) && progress(cardReveal) == 1; }, 5000));
    EXPECT_TRUE(shown(QStringLiteral("helperApprovalCard")));
    EXPECT_EQ(item(QStringLiteral("customWallpapersStatus"))->property("text").toString(), QStringLiteral("Helper Not Connected"));
    const QString info = item(QStringLiteral("customWallpapersPopoverText"))->property("text").toString();
    EXPECT_TRUE(info.startsWith(QStringLiteral("Nothing is kept yet"))) << info.toStdString();
    EXPECT_TRUE(info.contains(platform::SystemRoot::fromEnvironment().rootPath())) << info.toStdString();

    // Switching support off: the status row and the card leave together on the column's animation.
    QQuickItem* rowReveal = item(QStringLiteral("customWallpapersReveal"));
    click(QStringLiteral("lockScreenSwitch"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return animating(rowReveal) && animating(cardReveal); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(QStringLiteral("customWallpapersRow")) && !shown(QStringLiteral("helperApprovalCard")); }, 5000));
    EXPECT_EQ(progress(rowReveal), 0);
    click(QStringLiteral("lockScreenSwitch"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("helperApprovalCard")) && progress(cardReveal) == 1; }, 5000));

    // Blocked tags: the editor inside the group box and the explanation below it move on the switch's animation.
    QQuickItem* editor = item(QStringLiteral("blockedTagsEditorReveal"));
    QQuickItem* explanation = item(QStringLiteral("blockedTagsExplanationReveal"));
    click(QStringLiteral("tagBlockingSwitch"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return animating(editor); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress(editor) == 0 && progress(explanation) == 0; }, 5000));
    click(QStringLiteral("tagBlockingSwitch"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return animating(explanation); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress(editor) == 1 && progress(explanation) == 1; }, 5000));

    // The durations are the theme's presets: 0.3 s for the column, 0.25 s for the blocked tags.
    tovrani::Theme* theme = tovrani::Theme::shared();
    EXPECT_EQ(rowReveal->property("duration").toInt(), theme->property("defaultStandard").toInt());
    EXPECT_EQ(cardReveal->property("duration").toInt(), 300);
    EXPECT_EQ(editor->property("duration").toInt(), theme->property("defaultModerate").toInt());
    EXPECT_EQ(explanation->property("duration").toInt(), 250);

    const QString folder = qEnvironmentVariable("LUMAVEIL_RENDER_OUTPUT");
    if (folder.isEmpty())
        return;
    for (const QSize size : {QSize(1280, 800), QSize(600, 800)}) {
        for (const bool dark : {false, true}) {
            tovrani::Theme::shared()->setForcedDark(dark);
            // Over the window's background, filling the window, as in the main window.
            harness = std::make_unique<tovrani::QuickHarness>();
            ASSERT_NE(harness->loadData("import QtQuick\nimport Tovrani.Core\nimport Lumaveil.App\n"
                                        "Rectangle { color: Theme.windowBackgroundColor\n  SettingsPage { anchors.fill: parent } }",
                          {}, size),
                nullptr)
                << harness->errors().toStdString();
            ASSERT_TRUE(QTest::qWaitFor([&] { return shown(QStringLiteral("helperApprovalCard")); }, 5000));
            ASSERT_TRUE(harness->waitForFrame());
            harness->grab().save(QStringLiteral("%1/settings-helper-%2-%3.png").arg(folder).arg(size.width()).arg(dark ? "dark" : "light"));
        }
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

TEST_F(SettingsQuickTest, TheHelperCardSaysWhyItNeedsRootAndEnablesTheHelper)
{
    // The card on its own: the button asks for the helper once, and a failure replaces the explanation.
    harness = std::make_unique<tovrani::QuickHarness>();
    ASSERT_NE(harness->loadModule(QStringLiteral("Lumaveil.App"), QStringLiteral("HelperApprovalCard"), {}, QSize(400, 300)), nullptr)
        << harness->errors().toStdString();
    ASSERT_TRUE(harness->waitForFrame());
    QObject* card = harness->root();
    QSignalSpy presses(card, SIGNAL(enableHelper()));
    const QString why = item(QStringLiteral("helperApprovalMessage"))->property("text").toString();
    for (const char* words : {"root", "file permissions", "restart", "systemd", "polkit"})
        EXPECT_TRUE(why.contains(QString::fromLatin1(words))) << words << ": " << why.toStdString();
    click(QStringLiteral("helperEnableButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return presses.count() == 1; }, 5000));
    card->setProperty("isEnabling", true);
    EXPECT_FALSE(item(QStringLiteral("helperEnableButton"))->isEnabled());
    card->setProperty("errorText", QStringLiteral("The helper could not be enabled: Access denied"));
    EXPECT_EQ(
        item(QStringLiteral("helperApprovalMessage"))->property("text").toString(), QStringLiteral("The helper could not be enabled: Access denied"));

    // When enabling cannot help, the card says why and its button reads the state again.
    card->setProperty("errorText", QString());
    card->setProperty("isEnabling", false);
    card->setProperty("reason", QStringLiteral("The helper's systemd service is not installed."));
    card->setProperty("canEnable", false);
    EXPECT_TRUE(item(QStringLiteral("helperApprovalMessage"))->property("text").toString().endsWith(QStringLiteral("is not installed.")));
    EXPECT_EQ(item(QStringLiteral("helperEnableButton"))->property("text").toString(), QStringLiteral("Check Again"));
    QSignalSpy checks(card, SIGNAL(checkAgain()));
    harness->window()->resize(400, 520);
    ASSERT_TRUE(harness->waitForFrame());
    click(QStringLiteral("helperEnableButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks.count() == 1; }, 5000));
    EXPECT_EQ(presses.count(), 1);

    const QString folder = qEnvironmentVariable("LUMAVEIL_RENDER_OUTPUT");
    if (folder.isEmpty())
        return;
    for (const bool dark : {false, true}) {
        tovrani::Theme::shared()->setForcedDark(dark);
        tovrani::QuickHarness grabbed;
        ASSERT_NE(grabbed.loadData("import QtQuick\nimport Tovrani.Core\nimport Lumaveil.App\n"
                                   "Rectangle { color: Theme.windowBackgroundColor\n  HelperApprovalCard { anchors.centerIn: parent } }",
                      {}, QSize(420, 380)),
            nullptr)
            << grabbed.errors().toStdString();
        ASSERT_TRUE(grabbed.waitForFrame());
        grabbed.grab().save(QStringLiteral("%1/helper-card-%2.png").arg(folder, dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}

TEST_F(SettingsQuickTest, StyleChipsKeepThreeAndShowTheirHelpText)
{
    showPage();
    const auto selected = [&](const char* id) { return item(QStringLiteral("styleChip_") + QString::fromLatin1(id))->property("selected").toBool(); };
    for (const char* id : {"nature", "cute", "anime"}) {
        click(QStringLiteral("styleChip_") + QString::fromLatin1(id));
        ASSERT_TRUE(QTest::qWaitFor([&] { return selected(id); }, 5000)) << id;
    }
    click(QStringLiteral("styleChip_cute"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(selected("cute")) << "three stay selected";
    click(QStringLiteral("styleChip_gaming"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return selected("gaming"); }, 5000));
    click(QStringLiteral("styleChip_cute"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !selected("cute"); }, 5000)) << "one of four may go";

    QQuickItem* chip = item(QStringLiteral("styleChip_sci-fi"));
    QQmlProperty tooltipVisible(chip, QStringLiteral("ToolTip.visible"), qmlContext(chip));
    ASSERT_TRUE(activate());
    // Hover arrives with a move into the chip; moved off and on again until the tip shows.
    ASSERT_TRUE(tovrani::QuickHarness::hoverUntil(
        harness->window(), centreOf(chip), [&] { return tooltipVisible.read().toBool(); }, 10000));
    EXPECT_EQ(QQmlProperty(chip, QStringLiteral("ToolTip.text"), qmlContext(chip)).read().toString(),
        QStringLiteral("Futuristic, cyberpunk, space, and sci-fi visuals"));
}

TEST_F(SettingsQuickTest, TheTitleShowsInTheWindowOncePastFortySixPoints)
{
    harness = std::make_unique<tovrani::QuickHarness>();
    // Low enough that the column scrolls.
    auto* page = qobject_cast<QQuickItem*>(harness->loadModule(QStringLiteral("Lumaveil.App"), QStringLiteral("SettingsPage"), {}, QSize(1280, 200)));
    ASSERT_NE(page, nullptr) << harness->errors().toStdString();
    ASSERT_TRUE(harness->waitForFrame());
    ASSERT_GT(page->property("contentHeight").toReal(), page->height() + 100);
    const auto title = [&] { return page->property("navigationTitle").toString(); };
    EXPECT_EQ(title(), QString());

    // The offset must pass the threshold: 46 keeps the title in the page, 46.5 moves it to the window. The
    // page only offers it (the main window titles itself from it): it never writes a window's title.
    harness->window()->setTitle(QStringLiteral("Host"));
    const std::pair<qreal, QString> offsets[] = {{10, ""}, {46, ""}, {46.5, "Settings"}, {120, "Settings"}, {46, ""}, {0, ""}};
    for (const auto& [offset, expected] : offsets) {
        page->setProperty("contentY", offset);
        EXPECT_EQ(title(), expected) << offset;
        EXPECT_EQ(harness->window()->title(), QStringLiteral("Host")) << offset;
    }

    // A drag with the pointer scrolls the page past it.
    ASSERT_TRUE(activate());
    QTest::mousePress(harness->window(), Qt::LeftButton, {}, QPoint(150, 190));
    for (int y = 180; y >= 40; y -= 10)
        QTest::mouseMove(harness->window(), QPoint(150, y), 16);
    QTest::mouseRelease(harness->window(), Qt::LeftButton, {}, QPoint(150, 40), 16);
    QTRY_COMPARE_WITH_TIMEOUT(title(), QStringLiteral("Settings"), 5000);
    EXPECT_GT(page->property("contentY").toReal(), 46);
}

// Under a window's 52-point title bar (a translucent stand-in here): the column rests below the bar and
// scrolls on under it; the title still shows past 46 points from that rest.
TEST_F(SettingsQuickTest, ThePageRestsBelowTheTitleBarAndScrollsUnderIt)
{
    const QString folder = qEnvironmentVariable("LUMAVEIL_RENDER_OUTPUT");
    for (const auto& [dark, size] :
        {std::pair{false, QSize(1280, 800)}, {true, QSize(1280, 800)}, {false, QSize(600, 800)}, {true, QSize(600, 800)}}) {
        tovrani::Theme::shared()->setForcedDark(dark);
        harness = std::make_unique<tovrani::QuickHarness>();
        QObject* window =
            harness->loadData("import QtQuick\nimport Tovrani.Core\nimport Lumaveil.App\n"
                              "Window { property real topSafeArea: 52; color: Theme.windowBackgroundColor\n"
                              "  property alias page: page\n"
                              "  SettingsPage { id: page; anchors.fill: parent }\n"
                              "  Rectangle { width: parent.width; height: 52; z: 10; color: Theme.windowBackgroundColor; opacity: 0.7 } }",
                {}, size);
        ASSERT_NE(window, nullptr) << harness->errors().toStdString();
        ASSERT_TRUE(harness->waitForFrame());
        auto* page = window->property("page").value<QQuickItem*>();
        QQuickItem* title = item(QStringLiteral("settingsTitle"));
        ASSERT_TRUE(page && title);
        EXPECT_EQ(page->mapToScene(QPointF(0, 0)).y(), 0) << "the page spans the bar";
        EXPECT_GE(title->mapToScene(QPointF(0, 0)).y(), 52) << "its first row rests below it";
        if (!folder.isEmpty())
            harness->grab().save(QStringLiteral("%1/settings-titlebar-%2-%3.png").arg(folder).arg(size.width()).arg(dark ? "dark" : "light"));

        const qreal rest = page->property("contentY").toReal();
        page->setProperty("contentY", rest + 46);
        EXPECT_EQ(page->property("navigationTitle").toString(), QString());
        page->setProperty("contentY", rest + 60);
        EXPECT_EQ(page->property("navigationTitle").toString(), QStringLiteral("Settings"));
        EXPECT_LT(title->mapToScene(QPointF(0, 0)).y(), 52) << "scrolled, the column passes under the bar";
        EXPECT_TRUE(shown(QStringLiteral("settingsTitle")));
        EXPECT_FALSE(page->property("titlebarTransparent").toBool()) << "the page never asks for a transparent bar";
    }
    tovrani::Theme::shared()->setForcedDark(std::nullopt);
}
