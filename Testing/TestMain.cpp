// GoogleTest entry point that owns a Qt application object, so tests can spin event loops and timers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef LUMAVEIL_GUI_TEST_MAIN
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#ifdef LUMAVEIL_GUI_TEST_MAIN
namespace {

// Set once a test program has a display of its own; the programs and test children it starts share it.
constexpr const char* ownDisplayVariable = "LUMAVEIL_TEST_OWN_DISPLAY";

// An X server for this test program alone. Keys reach only the active window and hover follows the one
// pointer, so on a display shared with other test programs their windows take the activation and send
// enter and leave events as they start. Xvfb dies with this process (also when a test crashes).
class OwnDisplay {
public:
    OwnDisplay() = default;
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    ~OwnDisplay()
    {
        if (m_server <= 0)
            return;
        ::kill(m_server, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(m_server, nullptr, WNOHANG) == m_server)
                return;
            ::usleep(20000);
        }
        ::kill(m_server, SIGKILL);
        ::waitpid(m_server, nullptr, 0);
    }

    // Starts the server and points DISPLAY at it; false (and the display left as it was) when it can't.
    bool start()
    {
        int announce[2];
        if (::pipe2(announce, O_CLOEXEC) != 0)
            return false;
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid < 0) {
            ::close(announce[0]);
            ::close(announce[1]);
            return false;
        }
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(127);
            const std::string fd = std::to_string(::dup(announce[1]));
            const int quiet = ::open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                ::dup2(quiet, STDOUT_FILENO);
                ::dup2(quiet, STDERR_FILENO);
            }
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-noreset", "-nolisten", "tcp",
                static_cast<char*>(nullptr));
            ::_exit(127);
        }
        m_server = pid;
        ::close(announce[1]);
        std::string number;
        pollfd readable{announce[0], POLLIN, 0};
        // Xvfb writes the display's number once it accepts connections; a loaded machine may take a while.
        while (number.find('\n') == std::string::npos) {
            const int ready = ::poll(&readable, 1, 60000);
            if (ready < 0 && errno == EINTR)
                continue;
            char buffer[16];
            const ssize_t got = ready > 0 ? ::read(announce[0], buffer, sizeof buffer) : 0;
            if (got <= 0)
                break;
            number.append(buffer, size_t(got));
        }
        ::close(announce[0]);
        if (number.find('\n') == std::string::npos) {
            std::fprintf(stderr, "No X server of its own for this test program; it uses the shared display\n");
            return false;
        }
        number.erase(number.find('\n'));
        qputenv("DISPLAY", QByteArray(":") + QByteArray::fromStdString(number));
        qputenv(ownDisplayVariable, "1");
        return true;
    }

private:
    pid_t m_server = -1;
};

bool listsTests(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return true;
    return false;
}

} // namespace
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    // Every log line on standard error, for this program and the programs it starts (tests read their
    // lines), unless the run asks for another level.
    if (qEnvironmentVariableIsEmpty("LUMAVEIL_LOG_LEVEL"))
        qputenv("LUMAVEIL_LOG_LEVEL", "debug");
#ifdef LUMAVEIL_GUI_TEST_MAIN
    // Listing tests, or running them where there is no display, must not need an X server.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    OwnDisplay ownDisplay;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool onX = !qEnvironmentVariableIsEmpty("DISPLAY") && (platform.isEmpty() || platform.startsWith("xcb"));
    if (onX && !listsTests(argc, argv) && qEnvironmentVariableIsEmpty(ownDisplayVariable))
        ownDisplay.start();
#endif
    int result = 0;
    {
        TestApplication app(argc, argv);
#ifdef LUMAVEIL_GUI_TEST_MAIN
        // Windows mapped over the pointer send the windows under it enter and leave events, which end the
        // hover that a test made with synthetic moves: the pointer waits in the screen's far corner, outside
        // the windows the tests show at the origin.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            if (QScreen* screen = QGuiApplication::primaryScreen())
                QCursor::setPos(screen, screen->geometry().bottomRight());
#endif
        result = RUN_ALL_TESTS();
    }
    return result;
}
