#include "TovraniCore/Animation/Spring.h"
#include "TovraniCore/Color/ColorHelpers.h"
#include "TovraniCore/Theme/ControlPalette.h"
#include "TovraniCore/Theme/DesktopAppearance.h"
#include "TovraniCore/Theme/Theme.h"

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

namespace {

// A private dbus-daemon for the duration of a test.
class PrivateBus {
public:
    PrivateBus()
    {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        m_daemon.start();
        if (!m_daemon.waitForStarted(5000))
            return;
        QTest::qWaitFor([this] { return m_daemon.canReadLine(); }, 5000);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        for (const QString& name : m_names)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    bool isRunning() const { return !m_address.isEmpty(); }
    QDBusConnection connect(const QString& name)
    {
        m_names.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

} // namespace

// The portal's Settings interface, answering from a table and announcing changes.
class FakePortalSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    explicit FakePortalSettings(QDBusConnection bus) : m_bus(bus) {}
    QVariantMap values;

    void change(const QString& key, const QVariant& value)
    {
        values.insert(key, value);
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(DesktopAppearance::objectPath),
            QString::fromLatin1(DesktopAppearance::interfaceName), QStringLiteral("SettingChanged"));
        signal << QString::fromLatin1(DesktopAppearance::appearanceNamespace) << key << QVariant::fromValue(QDBusVariant(value));
        m_bus.send(signal);
    }

public Q_SLOTS:
    QDBusVariant Read(const QString& group, const QString& key)
    {
        if (group != QLatin1String(DesktopAppearance::appearanceNamespace) || !values.contains(key)) {
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(0u))));
        }
        // The older portal wraps the value twice.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(values.value(key))));
    }

private:
    QDBusConnection m_bus;
};

TEST(ThemeTest, FakePortalColorSchemeChangeRecoloursTheTheme)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon";
    QDBusConnection portalBus = bus.connect(QStringLiteral("fake-portal"));
    ASSERT_TRUE(portalBus.isConnected());
    FakePortalSettings portal(portalBus);
    portal.values.insert(QStringLiteral("color-scheme"), 2u);
    ASSERT_TRUE(portalBus.registerObject(QString::fromLatin1(DesktopAppearance::objectPath), &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portalBus.registerService(QString::fromLatin1(DesktopAppearance::serviceName)));

    DesktopAppearance appearance(bus.connect(QStringLiteral("theme-client")));
    Theme theme(&appearance);
    ASSERT_TRUE(QTest::qWaitFor([&] { return appearance.colorScheme() == DesktopAppearance::ColorScheme::light; }, 5000));
    EXPECT_FALSE(theme.isDark());
    const QColor lightLabel = theme.labelColor();
    const QColor lightWindow = theme.windowBackgroundColor();

    QSignalSpy changes(&theme, &Theme::themeChanged);
    portal.change(QStringLiteral("color-scheme"), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return theme.isDark(); }, 5000));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_NE(theme.labelColor(), lightLabel);
    EXPECT_LT(theme.windowBackgroundColor().lightness(), lightWindow.lightness());
    EXPECT_GT(theme.labelColor().lightness(), 128);

    // Accent and contrast follow as well; an unset accent (out of range) falls back to the palette.
    QDBusArgument accent;
    accent.beginStructure();
    accent << 1.0 << 0.0 << 0.0;
    accent.endStructure();
    portal.change(QStringLiteral("accent-color"), QVariant::fromValue(accent));
    ASSERT_TRUE(QTest::qWaitFor([&] { return theme.controlAccentColor() == QColor(255, 0, 0); }, 5000));
    portal.change(QStringLiteral("contrast"), 1u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return theme.isHighContrast(); }, 5000));
    EXPECT_EQ(theme.vibrantBlendMode(), QStringLiteral("normal"));
}

TEST(ThemeTest, QmlSeesTheInstalledThemeAndItsChanges)
{
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon";
    QDBusConnection portalBus = bus.connect(QStringLiteral("fake-portal-qml"));
    FakePortalSettings portal(portalBus);
    portal.values.insert(QStringLiteral("color-scheme"), 2u);
    ASSERT_TRUE(portalBus.registerObject(QString::fromLatin1(DesktopAppearance::objectPath), &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(portalBus.registerService(QString::fromLatin1(DesktopAppearance::serviceName)));
    DesktopAppearance appearance(bus.connect(QStringLiteral("theme-client-qml")));
    Theme theme(&appearance);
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
    EXPECT_EQ(root->property("color").value<QColor>(), theme.windowBackgroundColor());
    EXPECT_EQ(harness.grab().pixelColor(100, 50), QColor(50, 50, 50));
    Theme::setShared(nullptr);
}

TEST(ThemeTest, DynamicColoursFollowTheScheme)
{
    Theme theme(nullptr);
    // Brightening: +0.6 in dark, +0.1 in light; the status accent blends the label toward black.
    const QColor accent = theme.controlAccentColor();
    const QColor lighter = theme.accentColorLighter();
    EXPECT_NEAR(hsba(*displayP3(lighter)).brightness, std::min(1.0f, hsba(*displayP3(accent)).brightness + (theme.isDark() ? 0.6f : 0.1f)), 0.02);
    const QColor status = theme.statusAccentColor();
    EXPECT_LT(status.lightnessF(), theme.labelColor().lightnessF() + 1e-6);
    EXPECT_NEAR(theme.semiDisabledColor().alphaF(), 0.08, 1e-3);
}

TEST(ThemeTest, WithoutAPortalThePaletteDecides)
{
    const QPalette original = QGuiApplication::palette();
    // A bus with no portal on it: the reads fail and the palette stands.
    PrivateBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon";
    DesktopAppearance appearance(bus.connect(QStringLiteral("no-portal")));
    Theme theme(&appearance);
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::Highlight, QColor(200, 40, 120));
    QGuiApplication::setPalette(dark);
    ASSERT_TRUE(QTest::qWaitFor([&] { return theme.isDark(); }, 5000));
    EXPECT_EQ(theme.controlAccentColor(), QColor(200, 40, 120));
    EXPECT_EQ(theme.vibrantBlendMode(), QStringLiteral("lighten"));
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    QGuiApplication::setPalette(light);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !theme.isDark(); }, 5000));
    EXPECT_EQ(theme.vibrantBlendMode(), QStringLiteral("darken"));
    // Forcing wins over the palette until it is lifted.
    theme.setForcedDark(true);
    EXPECT_TRUE(theme.isDark());
    theme.setForcedDark(std::nullopt);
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
        ControlPalette controls(&theme);
        QCoreApplication::processEvents();
        EXPECT_EQ(window(), QColor(240, 240, 240)); // the schemes agree

        theme.setForcedDark(true);
        QTRY_VERIFY(window().lightness() < 128);
        const QPalette dark = QGuiApplication::palette();
        EXPECT_GT(dark.color(QPalette::ButtonText).lightness(), 128);
        EXPECT_EQ(dark.color(QPalette::Highlight), theme.controlAccentColor());
        EXPECT_NE(dark.color(QPalette::Disabled, QPalette::Text), dark.color(QPalette::Active, QPalette::Text));

        // The Theme still judges the desktop's palette, not the one made from it.
        theme.setForcedDark(std::nullopt);
        EXPECT_FALSE(theme.isDark());
        QTRY_COMPARE(window(), QColor(240, 240, 240));

        theme.setForcedDark(true);
        QTRY_VERIFY(window().lightness() < 128);
    }
    EXPECT_EQ(window(), QColor(240, 240, 240));
    QGuiApplication::setPalette(original);
}

TEST(SpringTest, ResponseAndDampingBecomeSpringAnimationParameters)
{
    const SpringParameters quick = springParameters(0.3, 0.7);
    EXPECT_NEAR(quick.stiffness, 438.65, 0.01);
    EXPECT_NEAR(quick.damping, 29.32, 0.01);
    EXPECT_NEAR(quick.spring, 7.018, 0.001);
    EXPECT_NEAR(quick.springDamping, 0.469, 0.001);
    // Damping past what SpringAnimation takes stops at 1; a zero response is no spring.
    EXPECT_EQ(springParameters(0.05, 1.0).springDamping, 1.0);
    EXPECT_EQ(springParameters(0.0, 0.5).spring, 0.0);
}

#include "ThemeTests.moc"
