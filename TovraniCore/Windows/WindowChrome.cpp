/*
 * Ties a window to its frame, its button order and its blur. Setting the window decides whether
 * the frame is client-drawn, starts the one shared read of the desktop's button layout if needed,
 * and watches the compositor for windows with an alpha channel. From then on the compositor watch,
 * window events and new regions lead to applyBlur, which sends the current state to the platform.
 * The layout state is shared by all chromes and belongs to the main thread; the reading thread
 * only posts its result back.
 */
#include "TovraniCore/Windows/WindowChrome.h"

#include "Platform/WindowFrame/WindowFrame.h"
#include "TovraniFoundation/Concurrency/OffMain.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRegion>
#include <QWindowStateChangeEvent>

#include <cmath>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace tovrani {

namespace {

QString buttonName(platform::WindowButton button)
{
    switch (button) {
    case platform::WindowButton::minimize: return QStringLiteral("minimize");
    case platform::WindowButton::maximize: return QStringLiteral("maximize");
    case platform::WindowButton::close: return QStringLiteral("close");
    }
    return {};
}

QStringList buttonNames(const QList<platform::WindowButton>& buttons)
{
    QStringList names;
    for (platform::WindowButton button : buttons)
        names.append(buttonName(button));
    return names;
}

// The desktop's layout, read once for the first window that draws its own frame, on a thread of its own:
// reading it may run the desktop's settings tool, which may take seconds. Until then frames show the
// default layout; the chromes waiting for it get it when it comes. Main thread.
struct DesktopButtonLayout {
    std::optional<platform::ButtonLayout> layout;
    bool reading = false;
    // Weak pointers, so a chrome destroyed while the read is under way is skipped when the layout
    // arrives.
    std::vector<QPointer<WindowChrome>> waiting;
    // Rises when the layout is forgotten: a read begun before that brings nothing.
    int generation = 0;

    static DesktopButtonLayout& shared()
    {
        // Lives until the process ends: no static destructor takes it away from code that still
        // runs at exit.
        static auto* state = new DesktopButtonLayout;
        return *state;
    }
};

bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

WindowChrome::WindowChrome(QObject* parent) : QObject(parent) {}

WindowChrome::~WindowChrome() = default;

bool WindowChrome::clientFrameAvailable()
{
    // The platform and the variable are checked first, so the window manager is queried only under
    // xcb.
    if (!onX11() || qEnvironmentVariable("LUMAVEIL_WINDOW_FRAME") == QLatin1String("manager"))
        return false;
    const platform::WindowManagerSupport support = platform::readWindowManagerSupport();
    return support.running && support.movesAndResizesForClients;
}

bool WindowChrome::translucencyAvailable()
{
    return onX11() && platform::compositorOffersBlurBehind();
}

void WindowChrome::setWindow(QQuickWindow* window)
{
    if (m_window.data() == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    // Everything derived from the previous window is cleared first, so a null window ends with no
    // buttons and no client-drawn frame.
    m_clientDrawn = false;
    m_leadingButtons.clear();
    m_trailingButtons.clear();
    m_madeWithAlpha = false;
    if (window) {
        m_clientDrawn = clientFrameAvailable();
        if (m_clientDrawn) {
            window->setFlags(window->flags() | Qt::FramelessWindowHint);
            DesktopButtonLayout& desktop = DesktopButtonLayout::shared();
            setButtonLayout(desktop.layout.value_or(platform::defaultButtonLayout()));
            if (!desktop.layout) {
                // Each chrome that comes before the layout joins the list, but only the first one
                // starts a thread.
                desktop.waiting.emplace_back(this);
                if (!desktop.reading) {
                    desktop.reading = true;
                    detail::UnwaitedGate::shared().openFor(QCoreApplication::instance());
                    // The generation is captured by value when the read starts. If it starts at 0
                    // and the layout is forgotten meanwhile, the shared count is 1 and the late
                    // result is dropped.
                    std::thread([generation = desktop.generation] {
                        const platform::ButtonLayout read = platform::readDesktopButtonLayout();
                        detail::UnwaitedGate::shared().post([read, generation] {
                            DesktopButtonLayout& desktop = DesktopButtonLayout::shared();
                            if (generation != desktop.generation)
                                return;
                            desktop.reading = false;
                            desktop.layout = read;
                            // The list is emptied before the loop, so a windowChanged handler that
                            // sets another window cannot alter the vector being walked. A chrome
                            // that no longer has a client-drawn window is passed over.
                            for (const QPointer<WindowChrome>& chrome : std::exchange(desktop.waiting, {}))
                                if (chrome && chrome->m_clientDrawn) {
                                    chrome->setButtonLayout(read);
                                    Q_EMIT chrome->windowChanged();
                                }
                        });
                    }).detach();
                }
            }
        }
        // A window made with an alpha channel can show the desktop behind it while a compositor runs.
        m_madeWithAlpha = window->requestedFormat().alphaBufferSize() > 0 || window->format().alphaBufferSize() > 0;
        window->installEventFilter(this);
        // Made at most once per chrome, which owns it as its parent, and kept for later windows.
        if (m_madeWithAlpha && !m_compositor) {
            m_compositor = new platform::CompositorWatch(0, 1000, this);
            connect(m_compositor, &platform::CompositorWatch::runningChanged, this, &WindowChrome::updateTranslucent);
        }
    }
    updateTranslucent();
    Q_EMIT windowChanged();
    Q_EMIT windowStateChanged();
}

void WindowChrome::forgetDesktopButtonLayout()
{
    DesktopButtonLayout& desktop = DesktopButtonLayout::shared();
    desktop.layout.reset();
    // The old thread may still be running; clearing the flag lets the next window start a new read
    // at once, and the raised generation keeps the old result out. Chromes that were waiting keep
    // the default layout.
    desktop.reading = false;
    desktop.waiting.clear();
    ++desktop.generation;
}

void WindowChrome::setButtonLayout(const platform::ButtonLayout& layout)
{
    m_leadingButtons = buttonNames(layout.leading);
    m_trailingButtons = buttonNames(layout.trailing);
}

bool WindowChrome::maximized() const
{
    // Full screen counts as maximized, so toggleMaximized returns a full-screen window to normal
    // and startResize refuses it.
    return m_window && (m_window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen));
}

void WindowChrome::updateTranslucent()
{
    // The watch stays null until a window with an alpha channel has been set, so it is tested
    // before it is asked.
    const bool translucent = m_window && m_madeWithAlpha && m_compositor && m_compositor->running() && platform::compositorOffersBlurBehind();
    if (translucent == m_translucent)
        return;
    // Stored before applyBlur, which reads it to choose between the regions and an empty region.
    m_translucent = translucent;
    applyBlur();
    Q_EMIT translucentChanged();
}

void WindowChrome::setBlurRegions(const QList<QRectF>& regions)
{
    if (regions == m_blurRegions)
        return;
    m_blurRegions = regions;
    applyBlur();
    Q_EMIT blurRegionsChanged();
}

QVariantList WindowChrome::blurRegionValues() const
{
    QVariantList values;
    for (const QRectF& rect : m_blurRegions)
        values.append(rect);
    return values;
}

void WindowChrome::setBlurRegionValues(const QVariantList& values)
{
    QList<QRectF> regions;
    for (const QVariant& value : values)
        regions.append(value.toRectF());
    setBlurRegions(regions);
}

void WindowChrome::applyBlur()
{
    // Before the platform window exists there is nothing to apply to; the regions stay stored, and
    // the PlatformSurface event brings them here again.
    if (!m_window || !m_window->handle())
        return;
    // Stays empty while the window is not translucent and is still passed on, so blur set earlier
    // is replaced. Rects are widened to whole pixels: x 10.4 with width 20.2 ends at 30.6 and
    // becomes 10 to 31.
    QRegion region;
    if (m_translucent)
        for (const QRectF& rect : std::as_const(m_blurRegions))
            region += rect.toAlignedRect();
    platform::setBlurBehindRegion(*m_window, region);
}

bool WindowChrome::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::WindowStateChange)
            Q_EMIT windowStateChanged();
        else if (event->type() == QEvent::PlatformSurface)
            applyBlur();
    }
    // The window's events are only observed here, not consumed, so the window still handles them
    // itself.
    return QObject::eventFilter(watched, event);
}

bool WindowChrome::startMove()
{
    return m_window && m_clientDrawn && m_window->startSystemMove();
}

bool WindowChrome::startResize(int edges)
{
    return m_window && m_clientDrawn && !maximized() && m_window->startSystemResize(Qt::Edges(edges));
}

void WindowChrome::toggleMaximized()
{
    if (!m_window)
        return;
    if (maximized())
        m_window->showNormal();
    else
        m_window->showMaximized();
}

void WindowChrome::minimize()
{
    if (m_window)
        m_window->showMinimized();
}

void WindowChrome::close()
{
    if (m_window)
        m_window->close();
}

} // namespace tovrani
