/*
 * Hosts a QML root in a real window for a test and turns QML warnings into test failures. The load
 * functions build a component by different routes and meet in finish(), which creates the root,
 * picks or makes its window and shows it. Frame waits, grabs and key presses then work on that
 * window and give up early when there is none. Warnings travel separately: one process-wide
 * message handler copies them to the live recorders, and a recorder judges its list when it is
 * destroyed.
 */
#include "Testing/QuickTest.h"

#include <QMutex>
#include <QQmlComponent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace tovrani {

namespace {

// Guards the recorder list and the warnings and patterns inside each recorder, since Qt may call
// the message handler from any thread.
QMutex recordersLock;
std::vector<QmlWarningRecorder*> recorders;
QtMessageHandler previousHandler = nullptr;

} // namespace

void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (QmlWarningRecorder::isQmlWarning(type, context, message)) {
        QMutexLocker locker(&recordersLock);
        for (QmlWarningRecorder* recorder : recorders)
            recorder->m_warnings.append(message);
    }
    // The lock is already released here, so the previous handler runs without holding it.
    if (previousHandler)
        previousHandler(type, context, message);
}

QmlWarningRecorder::QmlWarningRecorder()
{
    QMutexLocker locker(&recordersLock);
    // Recorders share one handler: the first installs it and the last to go restores the previous
    // one. Installing it again for a second recorder would make recordMessage its own predecessor
    // and recurse.
    if (recorders.empty())
        previousHandler = qInstallMessageHandler(recordMessage);
    recorders.push_back(this);
}

QmlWarningRecorder::~QmlWarningRecorder()
{
    // Collected under the lock but reported after it: the mutex is not recursive, so a QML warning
    // logged while a failure is being reported would otherwise block in recordMessage.
    QStringList unexpected;
    {
        QMutexLocker locker(&recordersLock);
        std::erase(recorders, this);
        if (recorders.empty())
            qInstallMessageHandler(previousHandler);
        for (const QString& warning : m_warnings) {
            const bool isExpected = std::any_of(
                m_expected.begin(), m_expected.end(), [&](const QRegularExpression& pattern) { return pattern.match(warning).hasMatch(); });
            if (!isExpected)
                unexpected.append(warning);
        }
    }
    for (const QString& warning : unexpected)
        ADD_FAILURE() << "QML warning: " << warning.toStdString();
}

QStringList QmlWarningRecorder::warnings() const
{
    QMutexLocker locker(&recordersLock);
    return m_warnings;
}

// Patterns are applied in the destructor, so one added after its warning still counts, and clear()
// leaves them in place.
void QmlWarningRecorder::expect(const QRegularExpression& pattern)
{
    QMutexLocker locker(&recordersLock);
    m_expected.append(pattern);
}

void QmlWarningRecorder::clear()
{
    QMutexLocker locker(&recordersLock);
    m_warnings.clear();
}

bool QmlWarningRecorder::isQmlWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtWarningMsg && type != QtCriticalMsg && type != QtFatalMsg)
        return false;
    const QLatin1String category(context.category ? context.category : "");
    if (category == QLatin1String("qml") || category == QLatin1String("js") || category.startsWith(QLatin1String("qt.qml")))
        return true;
    // Catches messages from other categories that carry a source position: "Main.qml:12" matches,
    // "Main.qml: missing" does not.
    static const QRegularExpression qmlSource(QStringLiteral("\\.qml:\\d+"));
    return message.startsWith(QLatin1String("QQml")) || qmlSource.match(message).hasMatch()
           || (context.file && QLatin1String(context.file).endsWith(QLatin1String(".qml")));
}

namespace {

// The window for a root that is no window. Like the application's windows it draws the look kit's
// window background in the current appearance (pages draw none of their own); a program without the
// look kit gets Qt's plain window.
std::unique_ptr<QQuickWindow> makeWindow(QQmlEngine& engine)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Tovrani.Core\nWindow { color: Theme.windowBackgroundColor }\n",
        QUrl(QStringLiteral("qrc:/testing/HarnessWindow.qml")));
    // Without the Tovrani.Core module the component ends in error, and the plain window below is
    // used.
    if (component.isReady()) {
        std::unique_ptr<QObject> object(component.create());
        // Ownership moves to the window pointer after the cast succeeds; an object of another type
        // is still deleted by `object`.
        if (auto* window = qobject_cast<QQuickWindow*>(object.get())) {
            object.release();
            return std::unique_ptr<QQuickWindow>(window);
        }
    }
    return std::make_unique<QQuickWindow>();
}

} // namespace

QuickHarness::QuickHarness() : m_engine(std::make_unique<QQmlEngine>()) {}

QuickHarness::~QuickHarness()
{
    // The root goes before its window and engine.
    delete m_root;
    m_root = nullptr;
    // The item's visual parent does not own it, so the window would not delete the root. The
    // engine goes last because QML objects depend on it while they are torn down.
    m_ownWindow.reset();
    m_engine.reset();
}

// For example, "QtQuick" and "Item" give the document "import QtQuick", then "Item {}", with the
// URL qrc:/testing/Item.qml.
QObject* QuickHarness::loadModule(const QString& uri, const QString& typeName, const QVariantMap& properties, QSize size)
{
    // Qt 6.4 has no loadFromModule: a one-line document instantiates the type.
    const QByteArray qml = QStringLiteral("import %1\n%2 {}\n").arg(uri, typeName).toUtf8();
    QQmlComponent component(m_engine.get());
    component.setData(qml, QUrl(QStringLiteral("qrc:/testing/%1.qml").arg(typeName)));
    return finish(component, properties, size);
}

QObject* QuickHarness::loadUrl(const QUrl& url, const QVariantMap& properties, QSize size)
{
    QQmlComponent component(m_engine.get(), url);
    return finish(component, properties, size);
}

QObject* QuickHarness::loadData(const QByteArray& qml, const QVariantMap& properties, QSize size)
{
    QQmlComponent component(m_engine.get());
    component.setData(qml, QUrl(QStringLiteral("qrc:/testing/Inline.qml")));
    return finish(component, properties, size);
}

QObject* QuickHarness::finish(QQmlComponent& component, const QVariantMap& properties, QSize size)
{
    // A component still loading after this is not ready, and creating it below fails.
    if (component.isLoading())
        (void)QTest::qWaitFor([&] { return !component.isLoading(); }, 5000);
    // Catches load and compile errors; the check after creation catches those that arise while the
    // object is built, such as a required property left unset.
    if (component.isError()) {
        m_errors = component.errorString();
        return nullptr;
    }
    QObject* object = component.createWithInitialProperties(properties);
    if (!object) {
        m_errors = component.errorString();
        return nullptr;
    }
    m_root = object;
    if (auto* window = qobject_cast<QQuickWindow*>(object)) {
        m_window = window;
    } else if (auto* item = qobject_cast<QQuickItem*>(object)) {
        m_ownWindow = makeWindow(*m_engine);
        m_window = m_ownWindow.get();
        // Sets the visual parent, not the QObject parent: the harness keeps ownership through
        // m_root.
        item->setParentItem(m_window->contentItem());
        item->setSize(size);
    } else {
        // A root that is neither window nor item is kept and returned, but nothing is shown for
        // it.
        return object;
    }
    m_window->resize(size);
    m_window->show();
    // Best effort: waitForFrame() waits again for a window not exposed yet.
    (void)QTest::qWaitForWindowExposed(m_window, 5000);
    return object;
}

QQuickItem* QuickHarness::findItem(QQuickItem* from, const QString& objectName)
{
    if (!from)
        return nullptr;
    // Depth first, parent before children: with duplicate names, a match deep in an earlier child
    // wins over a later sibling.
    if (from->objectName() == objectName)
        return from;
    const QList<QQuickItem*> children = from->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findItem(child, objectName))
            return found;
    }
    return nullptr;
}

// Null also when the match is not an item, for instance a root Window bearing this name.
QQuickItem* QuickHarness::item(const QString& objectName) const
{
    return find<QQuickItem>(objectName);
}

// The exposure wait and the frame wait each get the full `timeoutMs`, so a call can take about
// twice that.
bool QuickHarness::waitForFrame(int timeoutMs)
{
    if (!m_window)
        return false;
    if (!m_window->isExposed() && !QTest::qWaitForWindowExposed(m_window, timeoutMs))
        return false;
    QSignalSpy swapped(m_window, &QQuickWindow::frameSwapped);
    // Requests a frame even if nothing changed; an idle scene might otherwise not swap and the
    // wait would time out.
    m_window->update();
    return swapped.wait(timeoutMs);
}

QImage QuickHarness::grab()
{
    if (!m_window)
        return {};
    // The result is not checked: after a time-out the window is grabbed anyway.
    waitForFrame();
    return m_window->grabWindow();
}

bool QuickHarness::hoverUntil(QWindow* window, QPoint at, const std::function<bool()>& holds, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            if (holds())
                return true;
            // A move to the position the pointer already has may produce no event, hence the
            // one-pixel detour.
            QTest::mouseMove(window, at + QPoint(1, 1));
            QTest::mouseMove(window, at);
            return holds();
        },
        timeoutMs);
}

bool QuickHarness::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (!m_window)
        return false;
    const bool active = QTest::qWaitFor(
        [&] {
            // Activation is asked for again on each poll, as the window system may ignore or undo
            // a single request.
            if (!m_window->isActive())
                m_window->requestActivate();
            return m_window->isActive();
        },
        10000);
    if (active)
        QTest::keyClick(m_window, key, modifiers);
    return active;
}

// A focused item without an objectName gives an empty string too.
QString QuickHarness::focusedName() const
{
    QQuickItem* focused = m_window ? m_window->activeFocusItem() : nullptr;
    return focused ? focused->objectName() : QString();
}

bool QuickHarness::isShown(const QQuickItem* item)
{
    if (!item || !item->window() || item->width() <= 0 || item->height() <= 0)
        return false;
    for (const QQuickItem* node = item; node; node = node->parentItem()) {
        if (!node->isVisible() || node->opacity() <= 0)
            return false;
    }
    // Partial overlap is enough: in a window 1280 wide, a 100-wide item at x = -50 counts, while
    // one at x = 1280 merely touches the edge and does not. Clipping by ancestors is not
    // considered.
    const QRectF inWindow = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return inWindow.intersects(QRectF(QPointF(0, 0), item->window()->size()));
}

} // namespace tovrani
