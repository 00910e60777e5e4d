#pragma once

// For the tests of windows that draw their own frame: icewm on the test's display, which moves and
// resizes windows for their clients, and the real pointer moved and pressed through the X server (XTest)
// so that the window manager takes part in drags.

#include <QGuiApplication>
#include <QPoint>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>

namespace tovrani::wmtest {

// Processes events until `condition` holds; false after the time-out. (QTRY_* only return from a
// GoogleTest test body, so a time-out there would not stop a helper.)
template <typename F>
bool waitUntil(F condition, int timeoutMs = 15000)
{
    return QTest::qWaitFor([&] { return bool(condition()); }, timeoutMs);
}

inline xcb_connection_t* connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

inline xcb_window_t rootWindow()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

inline xcb_atom_t atom(const char* name)
{
    xcb_connection_t* c = connection();
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return value;
}

// icewm on the test's display until the object goes.
class WindowManager {
public:
    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("icewm")); }
    // Whether a test can run one: icewm is installed and the display is an X server.
    static bool available() { return !program().isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb"); }

    // Starts it and waits until it has taken the display (it publishes the work area).
    bool start()
    {
        // What an earlier manager left on the root window would pass for this one's.
        for (const char* name : {"_NET_WORKAREA", "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED"})
            xcb_delete_property(connection(), rootWindow(), atom(name));
        xcb_flush(connection());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        m_manager.setProcessEnvironment(environment);
        m_manager.start(program(), {});
        if (!m_manager.waitForStarted(10000))
            return false;
        return waitUntil(
            [] {
                QProcess xprop;
                xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
                return xprop.waitForFinished(5000) && QString::fromLatin1(xprop.readAll()).contains(QLatin1Char(','));
            },
            20000);
    }
    ~WindowManager()
    {
        m_manager.terminate();
        if (!m_manager.waitForFinished(5000))
            m_manager.kill();
        m_manager.waitForFinished(5000);
    }

private:
    QTemporaryDir m_home;
    QProcess m_manager;
};

// In a test body: icewm on the display as `name` until the test ends, or the test skipped where none
// can run there.
#define START_WINDOW_MANAGER_OR_SKIP(name)                                                                                                           \
    if (!::tovrani::wmtest::WindowManager::available())                                                                                              \
        GTEST_SKIP() << "needs icewm (scripts/install-deps) and an X server";                                                                        \
    ::tovrani::wmtest::WindowManager name;                                                                                                           \
    ASSERT_TRUE(name.start()) << "icewm did not start"

// The real pointer, moved and pressed through the X server as a hand would.
struct Pointer {
    void fake(uint8_t type, uint8_t detail, QPoint at = {}) const
    {
        xcb_test_fake_input(
            connection(), type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? rootWindow() : XCB_NONE, int16_t(at.x()), int16_t(at.y()), 0);
        xcb_flush(connection());
        // The server and the window manager take each step before the next.
        QTest::qWait(30);
    }
    void move(QPoint at) const { fake(XCB_MOTION_NOTIFY, 0, at); }
    void press() const { fake(XCB_BUTTON_PRESS, 1); }
    void release() const { fake(XCB_BUTTON_RELEASE, 1); }
    void click(QPoint at) const
    {
        move(at);
        press();
        release();
    }
    // From `from` by `by` in small steps with the button held.
    void drag(QPoint from, QPoint by) const
    {
        move(from);
        press();
        for (int step = 1; step <= 10; ++step)
            move(from + by * step / 10);
        release();
    }
    void doubleClick(QPoint at) const
    {
        move(at);
        for (int i = 0; i < 2; ++i) {
            press();
            release();
        }
    }
};

} // namespace tovrani::wmtest
