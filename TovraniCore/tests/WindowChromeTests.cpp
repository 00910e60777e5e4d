// When a window may show the desktop behind it: only a window made with an alpha channel, while a
// compositor that offers blur behind runs; then its blur regions reach the compositor in device pixels,
// and they are withdrawn once it may not.
#include "Platform/WindowFrame/WindowFrame.h"
#include "Testing/TestDisplay.h"
#include "TovraniCore/Windows/WindowChrome.h"

#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using lumaveil::x11test::TestDisplay;
using tovrani::WindowChrome;

namespace {

// The alpha size has to be in the requested format before create(), which makes the native window
// from it; a later change would not reach that window. Without withAlpha the requested format
// stays as it is. The size of 320 by 200 is the area the blur regions of the tests are laid out
// for.
std::unique_ptr<QQuickWindow> makeWindow(bool withAlpha)
{
    auto window = std::make_unique<QQuickWindow>();
    if (withAlpha) {
        QSurfaceFormat format = window->requestedFormat();
        format.setAlphaBufferSize(8);
        window->setFormat(format);
    }
    window->resize(320, 200);
    window->create();
    return window;
}

} // namespace

TEST(WindowChrome, OnlyAWindowWithAnAlphaChannelUnderACompositorThatOffersBlurIsTranslucent)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    // The first three rows each fail on a different condition and the last meets them all, so the
    // name in the trace tells which condition was ignored.
    const struct {
        const char* name;
        bool compositor;
        bool offersBlur;
        bool withAlpha;
        bool translucent;
    } cases[] = {
        {"no compositor", false, false, true, false},
        {"a compositor that does not blur", true, false, true, false},
        {"a window without an alpha channel", true, true, false, false},
        {"an alpha channel under a compositor that blurs", true, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDisplay display;
        if (c.compositor)
            display.startFakeCompositor(c.offersBlur);
        EXPECT_EQ(WindowChrome::translucencyAvailable(), c.compositor && c.offersBlur);
        const auto window = makeWindow(c.withAlpha);
        WindowChrome chrome;
        chrome.setWindow(window.get());
        // The rectangles lie side by side: 120 wide over the full height, then 200 wide and 52
        // high, where 120 + 200 = 320 is the window's width. The stored region is compared with
        // the same numbers, so the test counts on a device pixel ratio of 1.
        chrome.setBlurRegions({QRectF(0, 0, 120, 200), QRectF(120, 0, 200, 52)});
        EXPECT_EQ(chrome.translucent(), c.translucent);
        // A region that was never stored differs from an empty one: without translucency the
        // optional itself has to be empty.
        const std::optional<QRegion> stored = platform::blurBehindRegion(*window);
        if (c.translucent)
            EXPECT_EQ(stored, QRegion(0, 0, 120, 200) + QRegion(120, 0, 200, 52));
        else
            EXPECT_FALSE(stored.has_value());
        if (c.compositor)
            display.stopFakeCompositor();
    }
}

TEST(WindowChrome, WhenTheCompositorQuitsTheBlurIsWithdrawnAndComesBackWithIt)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    TestDisplay display;
    display.startFakeCompositor();
    const auto window = makeWindow(true);
    WindowChrome chrome;
    chrome.setWindow(window.get());
    chrome.setBlurRegions({QRectF(0, 0, 320, 200)});
    ASSERT_TRUE(chrome.translucent());
    // The spy starts after the first switch to translucent, so the count of 2 at the end is one
    // change for the compositor quitting and one for its return.
    QSignalSpy changed(&chrome, &WindowChrome::translucentChanged);

    display.stopFakeCompositor();
    // The news of the compositor reaches the chrome through the event loop, so the test keeps that
    // running, for at most 5 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chrome.translucent(); }, 5000));
    EXPECT_FALSE(platform::blurBehindRegion(*window).has_value());

    display.startFakeCompositor();
    ASSERT_TRUE(QTest::qWaitFor([&] { return chrome.translucent(); }, 5000));
    // setBlurRegions() is not called a second time: the chrome has to keep the regions while they
    // are withdrawn and put them back itself.
    EXPECT_EQ(platform::blurBehindRegion(*window), QRegion(0, 0, 320, 200));
    EXPECT_EQ(changed.count(), 2);
}

TEST(WindowChrome, TheDesktopsButtonLayoutIsReadWithoutHoldingTheMainThread)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    // A gsettings that answers only once the test lets it.
    QTemporaryDir tools;
    const QString answer = tools.filePath(QStringLiteral("answer"));
    QFile script(tools.filePath(QStringLiteral("gsettings")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script loops until the answer file exists, so the test decides when the layout can be
    // read. In its output, 'close,minimize:', both names stand before the colon, which is the
    // leading side, and nothing is left for the trailing side.
    script.write("#!/bin/sh\nwhile [ ! -e '" + QFile::encodeName(answer) + "' ]; do sleep 0.02; done\necho \"'close,minimize:'\"\n");
    // Closing writes out the buffered text, and Linux refuses to execute a file that is still open
    // for writing.
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The tool is found on PATH for GNOME; whatever an earlier window of the process read is forgotten,
    // before and after, and the tool is let go however the test ends.
    struct DesktopSettings {
        QString answer;
        // These initialisers run before the constructor's body, so they save the environment
        // before it is overwritten.
        QByteArray path = qgetenv("PATH");
        QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
        DesktopSettings(const QString& tools, const QString& answerFile) : answer(answerFile)
        {
            // The folder goes in front of the old PATH: its gsettings is found first, and the
            // script still finds sleep in the folders behind it.
            qputenv("PATH", QFile::encodeName(tools) + ':' + path);
            qputenv("XDG_CURRENT_DESKTOP", "GNOME");
            qunsetenv("LUMAVEIL_WINDOW_FRAME");
            WindowChrome::forgetDesktopButtonLayout();
        }
        ~DesktopSettings()
        {
            // Opening for writing creates the file and so ends the script's loop, even when a
            // failed assertion left the test early. The temporary folder is declared before this
            // object and is therefore still there.
            QFile(answer).open(QIODevice::WriteOnly);
            qputenv("PATH", path);
            qputenv("XDG_CURRENT_DESKTOP", desktop);
            WindowChrome::forgetDesktopButtonLayout();
        }
    } settings(tools.path(), answer);

    TestDisplay display;
    lumaveil::x11test::startFakeManager(display, "Test WM", true);
    const auto window = makeWindow(false);
    WindowChrome chrome;
    chrome.setWindow(window.get());
    ASSERT_TRUE(chrome.clientDrawn());
    // Back on the main thread while the tool still runs: the default layout meanwhile.
    EXPECT_FALSE(QFile::exists(answer));
    EXPECT_EQ(chrome.trailingButtons(), (QStringList{"minimize", "maximize", "close"}));
    QFile(answer).open(QIODevice::WriteOnly);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return chrome.leadingButtons() == QStringList({"close", "minimize"});
        },
        10000))
        << chrome.leadingButtons().join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(chrome.trailingButtons().isEmpty());
}
