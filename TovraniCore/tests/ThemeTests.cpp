/*
 * Checks how Theme picks its colours from the desktop portal, the application palette or a forced
 * scheme, and how they reach QML and the application's controls. In the portal tests a fake portal
 * and a DesktopAppearance sit on separate connections to a private bus; a changed setting travels
 * from the portal through the appearance to the theme. Those steps are asynchronous, so the tests
 * wait for a state before comparing colours. The palette and the shared theme belong to the whole
 * process, so tests that replace them put them back at their end. The last test checks spring
 * arithmetic alone.
 */
#include "TovraniCore/Animation/Spring.h"
#include "TovraniCore/Color/ColorHelpers.h"
#include "TovraniCore/Theme/ControlPalette.h"
#include "TovraniCore/Theme/DesktopAppearance.h"
#include "TovraniCore/Theme/Theme.h"

#include "Testing/FakeDesktopPortal.h"
#include "Testing/QuickTest.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tovrani;

using portaltest::FakeDesktopPortal;
using portaltest::TestBus;

TEST(ThemeTest, FakePortalColorSchemeChangeRecoloursTheTheme)
{
    TestBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon";
    FakeDesktopPortal portal(bus.connect(QStringLiteral("portal")));
    // For color-scheme, 2 means light and 1 means dark. The value is set before join(), so the
    // client's first read already finds it.
    portal.values.insert(QStringLiteral("color-scheme"), 2u);
    ASSERT_TRUE(portal.join());

    DesktopAppearance appearance(bus.connect(QStringLiteral("client")));
    Theme theme(&appearance);
    ASSERT_TRUE(QTest::qWaitFor([&] { return appearance.colorScheme() == DesktopAppearance::ColorScheme::light; }, 5000));
    EXPECT_FALSE(theme.isDark());
    const QColor lightLabel = theme.labelColor();
    const QColor lightWindow = theme.windowBackgroundColor();

    // The spy starts only after the first answer has settled, so it counts the one change below
    // and not the start-up.
    QSignalSpy changes(&theme, &Theme::themeChanged);
    portal.change(QStringLiteral("color-scheme"), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return theme.isDark(); }, 5000));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_NE(theme.labelColor(), lightLabel);
    EXPECT_LT(theme.windowBackgroundColor().lightness(), lightWindow.lightness());
    EXPECT_GT(theme.labelColor().lightness(), 128);

    // Accent and contrast follow as well; an unset accent (out of range) falls back to the palette.
    QDBusArgument accent;
    // The colour travels as one structure of three doubles from 0 to 1, so 1.0, 0.0, 0.0 becomes
    // QColor(255, 0, 0). Without the structure they would be three separate arguments.
    accent.beginStructure();
    accent << 1.0 << 0.0 << 0.0;
    accent.endStructure();
    portal.change(QStringLiteral("accent-color"), QVariant::fromValue(accent));
    ASSERT_TRUE(QTest::qWaitFor([&] { return theme.controlAccentColor() == QColor(255, 0, 0); }, 5000));
    portal.change(QStringLiteral("contrast"), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return theme.isHighContrast(); }, 5000));
    // High contrast takes precedence over the scheme here: the theme is still dark, which would
    // otherwise give "lighten".
    EXPECT_EQ(theme.vibrantBlendMode(), QStringLiteral("normal"));
}

// A portal that answers only after the program has started, or joins the bus only then: the theme takes
// its answer when it comes, and follows its changes after that.
TEST(ThemeTest, APortalThatAnswersLateIsFollowedWhenItAnswersAndAfterwards)
{
    const struct {
        const char* name;
        bool joinsLate;
    } cases[] = {{"on the bus, answering late", false}, {"joining the bus late", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestBus bus;
        if (!bus.isRunning())
            GTEST_SKIP() << "no dbus-daemon";
        FakeDesktopPortal portal(bus.connect(QStringLiteral("portal")));
        portal.values.insert(QStringLiteral("color-scheme"), 1u);
        // A portal already on the bus has to hold its answers to be late; one that joins late has
        // no reads to hold.
        portal.holdsReads = !c.joinsLate;
        if (!c.joinsLate) {
            ASSERT_TRUE(portal.join());
        }
        QDBusConnection client = bus.connect(QStringLiteral("client"));
        DesktopAppearance appearance(client);
        Theme theme(&appearance);
        if (c.joinsLate) {
            // The reads went out and came back unanswered before the portal is there.
            const QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
            // The ping uses the client's own connection, behind the reads, so its reply shows that
            // the bus has dealt with them. The call blocks without running the event loop;
            // processEvents() then hands the failed reads to the appearance.
            ASSERT_EQ(client.call(ping).type(), QDBusMessage::ReplyMessage);
            QCoreApplication::processEvents();
            ASSERT_TRUE(portal.join());
        } else {
            // All three reads must be waiting at the portal before they are answered, or a later
            // one could miss the release.
            ASSERT_TRUE(QTest::qWaitFor([&] { return portal.heldReads() == 3; }, 5000));
            QCoreApplication::processEvents();
            EXPECT_EQ(appearance.colorScheme(), DesktopAppearance::ColorScheme::noPreference) << "nothing told yet";
            portal.answerHeldReads();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return appearance.colorScheme() == DesktopAppearance::ColorScheme::dark; }, 5000));
        EXPECT_TRUE(theme.isDark());
        // Going to light and back to dark shows that changes are followed in both directions, not
        // just the late first answer.
        portal.change(QStringLiteral("color-scheme"), 2u);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !theme.isDark(); }, 5000));
        portal.change(QStringLiteral("color-scheme"), 1u);
        ASSERT_TRUE(QTest::qWaitFor([&] { return theme.isDark(); }, 5000));
    }
}

TEST(ThemeTest, QmlSeesTheInstalledThemeAndItsChanges)
{
    TestBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon";
    FakeDesktopPortal portal(bus.connect(QStringLiteral("portal")));
    portal.values.insert(QStringLiteral("color-scheme"), 2u);
    ASSERT_TRUE(portal.join());
    DesktopAppearance appearance(bus.connect(QStringLiteral("client")));
    Theme theme(&appearance);
    // The theme is installed before the QML loads, so that its bindings find this instance.
    Theme::setShared(&theme);
    ASSERT_TRUE(QTest::qWaitFor([&] { return appearance.colorScheme() == DesktopAppearance::ColorScheme::light; }, 5000));

    QuickHarness harness;
    QObject* root = harness.loadData(R"(
import QtQuick
import Tovrani.Core
Rectangle {
    objectName: "background"
    color: Theme.windowBackgroundColor
    property int quick: Theme.defaultQuick
    property real springValue: Theme.quickSpring.spring
}
)",
        {}, {200, 100});
    ASSERT_TRUE(root) << harness.errors().toStdString();
    EXPECT_EQ(root->property("quick").toInt(), 200);
    EXPECT_GT(root->property("springValue").toDouble(), 0.0);
    EXPECT_EQ(harness.grab().pixelColor(100, 50), theme.windowBackgroundColor());

    portal.change(QStringLiteral("color-scheme"), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return theme.isDark(); }, 5000));
    // Nobody sets the rectangle's colour again; it is the binding on Theme that has to run anew.
    // The grab below then shows that the new colour was also drawn.
    EXPECT_EQ(root->property("color").value<QColor>(), theme.windowBackgroundColor());
    EXPECT_EQ(harness.grab().pixelColor(100, 50), QColor(50, 50, 50));
    // The theme lives on this stack, so the shared pointer must be cleared before it goes.
    Theme::setShared(nullptr);
}

TEST(ThemeTest, DynamicColoursFollowTheScheme)
{
    Theme theme(nullptr);
    // Brightening: +0.6 in dark, +0.1 in light; the status accent blends the label toward black.
    const QColor accent = theme.controlAccentColor();
    const QColor lighter = theme.accentColorLighter();
    // Brightness is capped at 1: an accent at 0.7 gives 0.8 in light, but 1.0 and not 1.3 in dark.
    EXPECT_NEAR(hsba(*displayP3(lighter)).brightness, std::min(1.0f, hsba(*displayP3(accent)).brightness + (theme.isDark() ? 0.6f : 0.1f)), 0.02);
    const QColor status = theme.statusAccentColor();
    // The small margin lets a label that is already black pass, since blending it toward black
    // changes nothing.
    EXPECT_LT(status.lightnessF(), theme.labelColor().lightnessF() + 1e-6);
    EXPECT_NEAR(theme.semiDisabledColor().alphaF(), 0.08, 1e-3);
}

TEST(ThemeTest, WithoutAPortalThePaletteDecides)
{
    const QPalette original = QGuiApplication::palette();
    // A bus with no portal on it: the reads fail and the palette stands.
    TestBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon";
    DesktopAppearance appearance(bus.connect(QStringLiteral("no-portal")));
    Theme theme(&appearance);
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    // With no portal accent to use, the palette's Highlight becomes the accent.
    dark.setColor(QPalette::Highlight, QColor(200, 40, 120));
    QGuiApplication::setPalette(dark);
    ASSERT_TRUE(QTest::qWaitFor([&] { return theme.isDark(); }, 5000));
    EXPECT_EQ(theme.controlAccentColor(), QColor(200, 40, 120));
    EXPECT_EQ(theme.vibrantBlendMode(), QStringLiteral("lighten"));
    // Starting again from the original also drops the Highlight set for the dark palette.
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    QGuiApplication::setPalette(light);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !theme.isDark(); }, 5000));
    EXPECT_EQ(theme.vibrantBlendMode(), QStringLiteral("darken"));
    // Forcing wins over the palette until it is lifted.
    theme.setForcedDark(true);
    EXPECT_TRUE(theme.isDark());
    theme.setForcedDark(std::nullopt);
    // The palette is still the light one, so lifting the force returns to light at once, with no
    // event to wait for.
    EXPECT_FALSE(theme.isDark());
    QGuiApplication::setPalette(original);
}

TEST(ThemeTest, TheControlPaletteFollowsTheThemeAndGivesTheDesktopsBack)
{
    const QPalette original = QGuiApplication::palette();
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    QGuiApplication::setPalette(light);
    const auto window = [] { return QGuiApplication::palette().color(QPalette::Window); };
    Theme theme(nullptr);
    ASSERT_FALSE(theme.isDark());
    {
        // The inner scope ends the ControlPalette's life while the theme still exists, so that the
        // palette it leaves behind can be checked.
        ControlPalette controls(&theme);
        QCoreApplication::processEvents();
        EXPECT_EQ(window(), QColor(240, 240, 240)); // the schemes agree

        theme.setForcedDark(true);
        // The application palette is rebuilt after the theme changes and not within the call,
        // hence the wait.
        QTRY_VERIFY(window().lightness() < 128);
        const QPalette dark = QGuiApplication::palette();
        EXPECT_GT(dark.color(QPalette::ButtonText).lightness(), 128);
        EXPECT_EQ(dark.color(QPalette::Highlight), theme.controlAccentColor());
        EXPECT_NE(dark.color(QPalette::Disabled, QPalette::Text), dark.color(QPalette::Active, QPalette::Text));

        // The Theme still judges the desktop's palette, not the one made from it.
        theme.setForcedDark(std::nullopt);
        // At this point the application palette may still be the dark one made for the controls. A
        // theme that judged by it would stay dark and never find its way back.
        EXPECT_FALSE(theme.isDark());
        QTRY_COMPARE(window(), QColor(240, 240, 240));

        // Dark again, so that the destructor has something to undo; the check after the scope does
        // not wait, so the palette must be back when the destructor returns.
        theme.setForcedDark(true);
        QTRY_VERIFY(window().lightness() < 128);
    }
    EXPECT_EQ(window(), QColor(240, 240, 240));
    QGuiApplication::setPalette(original);
}

TEST(SpringTest, ResponseAndDampingBecomeSpringAnimationParameters)
{
    // The figures follow from 2π / 0.3 = 20.94: its square is 438.65, and 2 × 0.7 × 20.94 is
    // 29.32. The last two are these times 0.016. By the same sums 0.05 and 1.0 would give a
    // springDamping of about 4.02, which is why that case meets the cap.
    const SpringParameters quick = springParameters(0.3, 0.7);
    EXPECT_NEAR(quick.stiffness, 438.65, 0.01);
    EXPECT_NEAR(quick.damping, 29.32, 0.01);
    EXPECT_NEAR(quick.spring, 7.018, 0.001);
    EXPECT_NEAR(quick.springDamping, 0.469, 0.001);
    // Damping past what SpringAnimation takes stops at 1; a zero response is no spring.
    EXPECT_EQ(springParameters(0.05, 1.0).springDamping, 1.0);
    // The response is a divisor in those sums, so zero needs a case of its own.
    EXPECT_EQ(springParameters(0.0, 0.5).spring, 0.0);
}
