// GoogleTest entry point that owns a Qt application object, so tests can spin event loops and timers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef LUMAVEIL_GUI_TEST_MAIN
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
#ifdef LUMAVEIL_GUI_TEST_MAIN
    // Listing tests, or running them where there is no display, must not need an X server.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApplication app(argc, argv);
#ifdef LUMAVEIL_GUI_TEST_MAIN
    // Test programs share one X server. Windows mapped over the real pointer send the windows under it
    // enter and leave events, which end the hover that a test made with synthetic moves: the pointer
    // waits in the screen's far corner, outside the windows the tests show at the origin.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        if (QScreen* screen = QGuiApplication::primaryScreen())
            QCursor::setPos(screen, screen->geometry().bottomRight());
#endif
    return RUN_ALL_TESTS();
}
