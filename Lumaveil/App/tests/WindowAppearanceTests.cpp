// The main window's look follows the desktop's colour scheme as its portal tells it, however late the
// portal first answers, and at every change after that. The About window, opened over the application,
// links to the product's own address (the one Help ▸ Visit Website opens) and draws its buttons in the
// Theme's scheme, as the Acknowledgements window does.
#include "AppFlowSupport.h"
#include "WindowTestSupport.h"

#include "Lumaveil/App/Launch/LaunchSettings.h"
#include "Testing/FakeDesktopPortal.h"
#include "Testing/WindowGrabs.h"
#include "Testing/WindowManagerTest.h"
#include "TovraniCore/Links/LinkOpener.h"
#include "TovraniCore/Theme/DesktopAppearance.h"
#include "TovraniCore/Theme/Theme.h"
#include "TovraniProduct/About/AboutWindowController.h"

#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

using namespace lumaveil;
using tovrani::QuickHarness;
using tovrani::portaltest::FakeDesktopPortal;
using tovrani::portaltest::TestBus;
using tovrani::wmtest::WindowManager;

namespace {

// The commonest colour of `image`: what most of a window is drawn in.
QColor commonestColour(const QImage& image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            ++counts[image.pixel(x, y)];
    QRgb commonest = 0;
    int most = 0;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        if (it.value() > most) {
            most = it.value();
            commonest = it.key();
        }
    return QColor(commonest);
}

// The median lightness of the pixels of `image` (a button's: its fill, whatever its gradient and text).
int medianLightness(const QImage& image)
{
    std::vector<int> lightness;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lightness.push_back(image.pixelColor(x, y).lightness());
    if (lightness.empty())
        return -1;
    std::nth_element(lightness.begin(), lightness.begin() + lightness.size() / 2, lightness.end());
    return lightness[lightness.size() / 2];
}

// The shared Theme follows `appearance` while this lives, then the desktop's again.
struct FollowedAppearance {
    tovrani::Theme* theme = tovrani::Theme::shared();
    tovrani::DesktopAppearance* desktops = theme->appearance();
    explicit FollowedAppearance(tovrani::DesktopAppearance* appearance) { theme->setAppearance(appearance); }
    ~FollowedAppearance() { theme->setAppearance(desktops); }
};

struct WindowAppearance : appflow::AppFlow {
    WindowAppearance() { grabFolderName = QStringLiteral("window-appearance"); }
    bool drawnDark(const QString& name) const { return commonestColour(grab(name)).lightness() < 128; }
};

// Whether the portal is on the bus from the start and answers late, or joins the bus only later.
struct WindowFollowsTheDesktop : WindowAppearance, ::testing::WithParamInterface<bool> {};

} // namespace

TEST_P(WindowFollowsTheDesktop, ThePortalsLateAnswerAndItsLaterChangesRecolourTheWindow)
{
    if (!WindowManager::available())
        GTEST_SKIP() << "needs icewm (scripts/install-deps) and an X server";
    const bool joinsLate = GetParam();
    TestBus bus;
    if (!bus.isRunning())
        GTEST_SKIP() << "no dbus-daemon";
    FakeDesktopPortal portal(bus.connect(QStringLiteral("portal")));
    portal.values.insert(QStringLiteral("color-scheme"), 1u);
    portal.holdsReads = !joinsLate;
    if (!joinsLate) {
        ASSERT_TRUE(portal.join());
    }
    tovrani::DesktopAppearance appearance(bus.connect(QStringLiteral("application")));
    FollowedAppearance followed(&appearance);
    WindowManager manager;
    ASSERT_TRUE(manager.start()) << "icewm did not start";
    ASSERT_NO_FATAL_FAILURE(launch());

    // Until the portal answers, the desktop's palette (light here) decides.
    ASSERT_FALSE(followed.theme->isDark()) << "the test display's palette is dark";
    EXPECT_FALSE(drawnDark(QStringLiteral("before-the-answer")));
    if (joinsLate) {
        ASSERT_TRUE(portal.join());
    } else {
        ASSERT_TRUE(windowtest::waitUntil([&] { return portal.heldReads() == 3; }, 10000)) << portal.heldReads();
        EXPECT_FALSE(drawnDark(QStringLiteral("while-the-portal-waits")));
        portal.answerHeldReads();
    }
    ASSERT_TRUE(windowtest::waitUntil([&] { return drawnDark(QStringLiteral("after-the-answer")); }, 10000)) << "the window stayed light";
    EXPECT_LT(window->color().lightness(), 128);

    // The desktop goes light, then dark again: the window follows each change.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "back to dark" : "to light");
        portal.change(QStringLiteral("color-scheme"), dark ? 1u : 2u);
        ASSERT_TRUE(
            windowtest::waitUntil([&] { return drawnDark(dark ? QStringLiteral("changed-dark") : QStringLiteral("changed-light")) == dark; }, 10000));
        EXPECT_EQ(window->color().lightness() < 128, dark);
    }
}

INSTANTIATE_TEST_SUITE_P(Portal, WindowFollowsTheDesktop, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? std::string("JoiningTheBusLate") : std::string("AnsweringLate"); });

// About over the application: "Visit Website" opens the product's address, the stored one or else the
// product's own, as Help ▸ Visit Website does; light and dark, its buttons and the Acknowledgements
// window's are drawn in the window's scheme and their text stands out.
TEST_F(WindowAppearance, AboutLinksToTheProductsAddressAndDrawsItsButtonsInTheThemesScheme)
{
    START_WINDOW_MANAGER_OR_SKIP(manager);
    ASSERT_NO_FATAL_FAILURE(launch());
    std::vector<QUrl> opened;
    tovrani::LinkOpener links(QDBusConnection(QStringLiteral("none")), [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    tovrani::LinkOpener::setShared(&links);
    struct Restore {
        ~Restore()
        {
            tovrani::LinkOpener::setShared(nullptr);
            if (QQuickWindow* about = tovrani::AboutWindowController::shared()->window())
                about->close();
            tovrani::Theme::shared()->setForcedDark(std::nullopt);
        }
    } restore;
    tovrani::AboutWindowController* about = tovrani::AboutWindowController::shared();
    about->setEngine(engine.get());
    const auto find = [&](QQuickWindow* in, const QString& name) { return QuickHarness::findItem(in->contentItem(), name); };
    const auto showAbout = [&]() -> QQuickWindow* {
        about->showAbout();
        QQuickWindow* shown = about->window();
        return shown && windowtest::waitUntil([&] { return shown->isExposed() && QuickHarness::isShown(find(shown, QStringLiteral("versionText"))); })
                   ? shown
                   : nullptr;
    };

    platform::UserDefaults& suite = services->settings().suite();
    const struct {
        const char* name;
        QString stored;
    } addresses[] = {{"the product's own address", QString()}, {"a stored address", QStringLiteral("https://example.org/lumaveil")}};
    for (const auto& address : addresses) {
        SCOPED_TRACE(address.name);
        suite.setValue(QStringLiteral("websiteURL"), address.stored);
        const QUrl expected = LaunchSettings(suite).websiteURL();
        ASSERT_EQ(expected.scheme(), QStringLiteral("https"));
        QQuickWindow* shown = showAbout();
        ASSERT_NE(shown, nullptr);
        QQuickItem* website = find(shown, QStringLiteral("websiteButton"));
        ASSERT_TRUE(QuickHarness::isShown(website)) << "no Visit Website";
        opened.clear();
        const QPoint centre = website->mapToScene(QPointF(website->width() / 2, website->height() / 2)).toPoint();
        QTest::mouseClick(shown, Qt::LeftButton, {}, centre);
        ASSERT_TRUE(windowtest::waitUntil([&] { return !opened.empty(); }, 5000)) << "the link opened nothing";
        EXPECT_EQ(opened, std::vector<QUrl>{expected});
    }

    // Light and dark, and a dark desktop whose own palette draws buttons light (the Theme follows its
    // scheme and the desktop's palette stands for the application).
    QPalette lightButtons = QGuiApplication::palette();
    lightButtons.setColor(QPalette::Window, QColor(48, 48, 48));
    lightButtons.setColor(QPalette::WindowText, QColor(230, 230, 230));
    lightButtons.setColor(QPalette::Button, QColor(240, 240, 240));
    lightButtons.setColor(QPalette::ButtonText, QColor(20, 20, 20));
    const struct {
        const char* name;
        std::optional<bool> forcedDark;
        std::optional<QPalette> desktopPalette;
    } looks[] = {{"dark-desktop-palette", std::nullopt, lightButtons}, {"light", false, std::nullopt}, {"dark", true, std::nullopt}};
    const QPalette original = QGuiApplication::palette();
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        const bool dark = look.forcedDark.value_or(true);
        QGuiApplication::setPalette(look.desktopPalette.value_or(original));
        tovrani::Theme::shared()->setForcedDark(look.forcedDark);
        ASSERT_TRUE(windowtest::waitUntil([&] { return tovrani::Theme::shared()->isDark() == dark; }, 5000));
        QQuickWindow* shown = showAbout();
        ASSERT_NE(shown, nullptr);
        QQuickItem* view = find(shown, QStringLiteral("aboutView"));
        ASSERT_TRUE(QuickHarness::isShown(find(shown, QStringLiteral("acknowledgementsButton")))) << "the build ships no acknowledgements";
        QMetaObject::invokeMethod(view, "showAcknowledgements");
        auto* acknowledgements = view->property("acknowledgementsWindow").value<QQuickWindow*>();
        ASSERT_NE(acknowledgements, nullptr);
        ASSERT_TRUE(windowtest::waitUntil([&] { return acknowledgements->isExposed(); }));
        for (QQuickWindow* in : {shown, acknowledgements}) {
            QSignalSpy swapped(in, &QQuickWindow::frameSwapped);
            in->requestUpdate();
            swapped.wait(2000);
            const QImage image = in->grabWindow();
            tovrani::grabs::save(image, QStringLiteral("%1/%2-%3.png").arg(grabFolder(), in->objectName(), QString::fromLatin1(look.name)));
            // The bottom bar's buttons are drawn in the window's scheme; every button's text or glyph stands out.
            const QList<QQuickItem*> windowButtons = tovrani::grabs::shownWindowButtons(in->contentItem());
            std::vector<QQuickItem*> controls(windowButtons.cbegin(), windowButtons.cend());
            for (const char* name : {"acknowledgementsButton", "websiteButton"}) {
                QQuickItem* button = find(in, QString::fromLatin1(name));
                if (!QuickHarness::isShown(button))
                    continue;
                controls.push_back(button);
                const QRectF box = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
                const int fill =
                    medianLightness(image.copy(QRectF(box.topLeft() * image.devicePixelRatio(), box.size() * image.devicePixelRatio()).toRect()));
                // (The control colour over the window's: a mid grey in dark, far from a light button's white.)
                EXPECT_EQ(fill < 160, dark) << name << " is drawn at lightness " << fill;
            }
            EXPECT_FALSE(controls.empty()) << in->objectName().toStdString();
            for (QQuickItem* control : controls)
                EXPECT_GE(tovrani::grabs::glyphContrast(control, image), 3.0)
                    << in->objectName().toStdString() << " " << control->objectName().toStdString();
        }
        acknowledgements->close();
    }
    QGuiApplication::setPalette(original);
}
