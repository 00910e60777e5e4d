// The main window on scaled screens: at scale 2 on a 1080-pixel display, and on two displays of
// different scales (Xorg's dummy driver gives two outputs) with the window moved between them and a
// display switched off under it. Qt reads the scale settings when the application starts, so each case
// runs in a child process of this program with its own environment.
#include "WindowTestSupport.h"

#include "Testing/WindowManagerTest.h"

#include "Lumaveil/App/Window/LumaveilWindowController.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace lumaveil;
using windowtest::AppWorld;

namespace {

const char* const caseVariable = "LUMAVEIL_WINDOW_SCREEN_CASE";

// Runs the child case `name` with `extra` in its environment; the child's output when it fails.
void runChild(const QString& name, const QProcessEnvironment& extra)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(extra);
    environment.insert(QString::fromLatin1(caseVariable), name);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=WindowScreensChild.*")});
    ASSERT_TRUE(child.waitForFinished(180000)) << "the child did not finish";
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
}

// An Xorg server with the dummy driver showing two 1920 × 1080 outputs side by side; stopped when
// the object goes.
class TwoDisplayServer {
public:
    static bool available() { return ::geteuid() == 0 && QFile::exists(QStringLiteral("/usr/lib/xorg/modules/drivers/dummy_drv.so")); }

    bool start()
    {
        const QString config = m_folder.filePath(QStringLiteral("xorg.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n  VideoRam 256000\nEndSection\n"
                   "Section \"Monitor\"\n  Identifier \"monitor\"\n  HorizSync 5.0-1000.0\n  VertRefresh 5.0-200.0\nEndSection\n"
                   "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n  Monitor \"monitor\"\n  DefaultDepth 24\n"
                   "  SubSection \"Display\"\n    Depth 24\n    Virtual 3840 1080\n  EndSubSection\nEndSection\n");
        file.close();
        for (int number = 140 + ::getpid() % 40; number < 400; ++number) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            m_display = QStringLiteral(":%1").arg(number);
            m_server.start(
                QStringLiteral("Xorg"), {m_display, QStringLiteral("-config"), config, QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                                            QStringLiteral("tcp"), QStringLiteral("-logfile"), m_folder.filePath(QStringLiteral("log"))});
            if (!m_server.waitForStarted(10000))
                return false;
            if (windowtest::waitUntil([&] { return xrandr({QStringLiteral("--query")}) || m_server.state() != QProcess::Running; }, 20000)
                && m_server.state() == QProcess::Running)
                return xrandr({"--output", "DUMMY0", "--mode", "1920x1080"}) && xrandr({"--addmode", "DUMMY1", "1920x1080"})
                       && xrandr({"--output", "DUMMY1", "--mode", "1920x1080", "--right-of", "DUMMY0"});
            m_server.waitForFinished(5000);
        }
        return false;
    }
    ~TwoDisplayServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(10000))
                m_server.kill();
            m_server.waitForFinished(5000);
        }
    }
    const QString& display() const { return m_display; }

    bool xrandr(const QStringList& arguments) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("xrandr"), arguments);
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

private:
    QTemporaryDir m_folder;
    QProcess m_server;
    QString m_display;
};

QScreen* screenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

bool inside(const QRect& frame, const QRect& area)
{
    return area.contains(frame);
}

QString frameText(const QRect& frame)
{
    return QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

} // namespace

TEST(WindowScreens, AtScaleTwoTheWindowFitsA1080PixelDisplay)
{
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    runChild(QStringLiteral("scaleTwo"), extra);
}

TEST(WindowScreens, OnTwoDisplaysOfDifferentScalesTheFrameStaysOnTheDisplayItIsOn)
{
    if (!TwoDisplayServer::available())
        GTEST_SKIP() << "needs root and Xorg's dummy driver";
    TwoDisplayServer server;
    ASSERT_TRUE(server.start()) << "the two-display server did not start";
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("DISPLAY"), server.display());
    extra.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    extra.insert(QStringLiteral("QT_SCREEN_SCALE_FACTORS"), QStringLiteral("DUMMY0=2;DUMMY1=1"));
    runChild(QStringLiteral("mixed"), extra);
}

// The title bar, the window's own or the window manager's frame, never starts above the screen, at
// any scale, for a first launch as for a frame saved flush with the screen's top (where a window
// without a frame would sit, and where a scale-2 session left it).
TEST(WindowScreens, UnderAWindowManagerTheTitleBarStaysOnTheScreenAtEveryScale)
{
    if (tovrani::wmtest::WindowManager::program().isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs icewm (scripts/install-deps) and an X server";
    tovrani::wmtest::WindowManager manager;
    ASSERT_TRUE(manager.start()) << "icewm did not start";
    const struct {
        const char* name;
        const char* variable;
        const char* value;
    } scales[] = {
        {"QT_SCALE_FACTOR=2", "QT_SCALE_FACTOR", "2"},
        {"QT_SCREEN_SCALE_FACTORS=2", "QT_SCREEN_SCALE_FACTORS", "2"},
        {"scale 1", "QT_SCALE_FACTOR", "1"},
    };
    for (const auto& scale : scales) {
        SCOPED_TRACE(scale.name);
        // The window's own title bar, and the manager's frame where the window keeps it.
        QProcessEnvironment extra;
        extra.insert(QString::fromLatin1(scale.variable), QString::fromLatin1(scale.value));
        runChild(QStringLiteral("clientFramed"), extra);
        extra.insert(QStringLiteral("LUMAVEIL_WINDOW_FRAME"), QStringLiteral("manager"));
        runChild(QStringLiteral("framed"), extra);
    }
}

// The cases themselves, run only as the child of the tests above.
TEST(WindowScreensChild, Case)
{
    const QString which = qEnvironmentVariable(caseVariable);
    if (which.isEmpty())
        GTEST_SKIP() << "run by the WindowScreens tests in a process of its own";

    if (which == QLatin1String("scaleTwo")) {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        ASSERT_LT(area.height(), 612) << "not a halved 1080-pixel display: " << area.width() << "x" << area.height();
        const struct {
            const char* name;
            std::optional<QRectF> saved;
        } cases[] = {
            {"first launch", std::nullopt},
            {"the minimum saved at 2680,240", QRectF(2680, 240, 980, 612)},
            {"a frame of scale 2's device pixels", QRectF(0, 0, 1960, 1224)},
            {"a large frame near the corner", QRectF(300, 200, 1400, 900)},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            AppWorld world;
            world.settings->lastWindowFrame().set(c.saved);
            QQuickWindow* window = world.launch();
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(windowtest::waitUntil([&] { return inside(window->geometry(), area); }, 5000))
                << window->geometry().x() << "," << window->geometry().y() << " " << window->width() << "x" << window->height();
            // The minimum lies inside the display, so Zoom and the user can fit the window to it and the
            // user can still make it smaller than the display.
            EXPECT_LT(window->minimumHeight(), area.height());
            EXPECT_LT(window->minimumWidth(), area.width());
            window->resize(window->minimumSize());
            EXPECT_TRUE(windowtest::waitUntil([&] { return window->size() == window->minimumSize(); }, 5000))
                << window->width() << "x" << window->height();
            // A first run's card lies below the title bar, inside the window, once it has grown in.
            QQuickItem* cardFrame = nullptr;
            ASSERT_TRUE(windowtest::waitUntil(
                [&] {
                    cardFrame = windowtest::findItem(window, QStringLiteral("cardFrame"));
                    return windowtest::isShown(cardFrame) && cardFrame->scale() == 1 && cardFrame->opacity() == 1;
                },
                20000));
            QQuickItem* card = windowtest::findItem(cardFrame, QStringLiteral("card"));
            ASSERT_NE(card, nullptr);
            // The card's layout follows the window's new size a few frames later on a busy machine.
            QRectF onScreen;
            EXPECT_TRUE(windowtest::waitUntil(
                [&] {
                    onScreen = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
                    return onScreen.top() >= window->property("topSafeArea").toReal() && onScreen.bottom() <= window->height();
                },
                5000))
                << onScreen.top() << " to " << onScreen.bottom() << " in a window " << window->height() << " high";
            // Nothing may hold the window taller than the display: the player bar stays on it.
            window->resize(area.size());
            EXPECT_TRUE(windowtest::waitUntil([&] { return window->size() == area.size(); }, 5000)) << window->width() << "x" << window->height();
        }
        return;
    }

    if (which == QLatin1String("framed") || which == QLatin1String("clientFramed")) {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const struct {
            const char* name;
            std::optional<QRectF> saved;
        } cases[] = {
            {"first launch", std::nullopt},
            {"saved flush with the top", QRectF(QPointF(area.topLeft()), QSizeF(area.size()))},
            {"saved at the top, the minimum", QRectF(area.left() + 10, area.top(), 980, 612)},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            AppWorld world;
            world.settings->lastWindowFrame().set(c.saved);
            QQuickWindow* window = world.launch();
            ASSERT_NE(window, nullptr);
            if (which == QLatin1String("clientFramed")) {
                // Drawn by the window itself: the manager adds no frame.
                ASSERT_TRUE(window->flags() & Qt::FramelessWindowHint);
                EXPECT_EQ(window->frameMargins(), QMargins());
            } else {
                ASSERT_TRUE(windowtest::waitUntil([&] { return window->frameMargins().top() > 0; }, 10000)) << "the window manager framed nothing";
            }
            EXPECT_TRUE(windowtest::waitUntil([&] { return inside(window->frameGeometry(), area); }, 10000))
                << "frame " << frameText(window->frameGeometry()).toStdString() << " on " << frameText(area).toStdString();
        }
        return;
    }

    ASSERT_EQ(which, QStringLiteral("mixed"));
    QScreen* halved = screenNamed(QStringLiteral("DUMMY0"));
    QScreen* plain = screenNamed(QStringLiteral("DUMMY1"));
    ASSERT_TRUE(halved && plain) << QGuiApplication::screens().size() << " screens";
    ASSERT_DOUBLE_EQ(halved->devicePixelRatio(), 2.0);
    ASSERT_DOUBLE_EQ(plain->devicePixelRatio(), 1.0);

    {
        // Saved on the plain display: it comes back there as it was.
        const QRect onPlain(plain->availableGeometry().topLeft() + QPoint(760, 240), QSize(980, 612));
        AppWorld world;
        world.settings->lastWindowFrame().set(QRectF(onPlain));
        QQuickWindow* window = world.launch();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(windowtest::waitUntil([&] { return window->geometry() == onPlain; }, 5000))
            << window->geometry().x() << "," << window->geometry().y() << " " << window->width() << "x" << window->height();
        EXPECT_EQ(window->screen(), plain);
    }
    {
        // Saved on the halved display in its device pixels: it fits that display, at its smaller minimum.
        AppWorld world;
        world.settings->lastWindowFrame().set(QRectF(halved->availableGeometry().topLeft(), QSizeF(1960, 1224)));
        QQuickWindow* window = world.launch();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(windowtest::waitUntil([&] { return inside(window->geometry(), halved->availableGeometry()); }, 5000))
            << window->geometry().x() << "," << window->geometry().y() << " " << window->width() << "x" << window->height();
        EXPECT_LE(window->minimumHeight(), halved->availableGeometry().height());

        // Moved onto the plain display, as large as the halved display was in its pixels: it fits there.
        window->setGeometry(QRect(plain->availableGeometry().topLeft() + QPoint(100, 0), QSize(1960, 1224)));
        EXPECT_TRUE(windowtest::waitUntil([&] { return window->screen() == plain && inside(window->geometry(), plain->availableGeometry()); }, 10000))
            << window->geometry().x() << "," << window->geometry().y() << " " << window->width() << "x" << window->height();
        EXPECT_EQ(window->minimumSize(), QSize(980, 612));

        // The plain display goes: the window comes onto the one left, whole.
        QProcess xrandr;
        xrandr.start(QStringLiteral("xrandr"), {QStringLiteral("--output"), QStringLiteral("DUMMY1"), QStringLiteral("--off")});
        ASSERT_TRUE(xrandr.waitForFinished(10000) && xrandr.exitCode() == 0);
        ASSERT_TRUE(windowtest::waitUntil([&] { return QGuiApplication::screens().size() == 1; }, 10000));
        QScreen* left = QGuiApplication::screens().front();
        EXPECT_TRUE(windowtest::waitUntil([&] { return inside(window->geometry(), left->availableGeometry()); }, 10000))
            << window->geometry().x() << "," << window->geometry().y() << " " << window->width() << "x" << window->height();
        EXPECT_LE(window->minimumHeight(), left->availableGeometry().height());
    }
}
