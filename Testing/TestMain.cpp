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
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
