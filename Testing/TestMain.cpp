// GoogleTest entry point that owns a Qt application object, so tests can spin event loops and timers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef LUMAVEIL_GUI_TEST_MAIN
#include <QGuiApplication>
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
    return RUN_ALL_TESTS();
}
