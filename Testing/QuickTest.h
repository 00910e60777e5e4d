#pragma once

// Helpers for gtest-based Qt Quick tests: load a component (from a module, a file or inline text) into a
// window of a given size, wait until it has been drawn, and grab what it shows. A QML warning while a
// harness lives fails the test.

#include <QImage>
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace tovrani {

// Records the QML warnings while it lives (Qt's qml and js categories, the QML engine's own messages, any
// warning that names a .qml file) and passes every message on. When it goes, each warning that was not
// expected fails the running test.
class QmlWarningRecorder {
public:
    QmlWarningRecorder();
    ~QmlWarningRecorder();
    QmlWarningRecorder(const QmlWarningRecorder&) = delete;
    QmlWarningRecorder& operator=(const QmlWarningRecorder&) = delete;

    QStringList warnings() const;
    // Warnings matching `pattern` are part of what the test checks: they fail nothing.
    void expect(const QRegularExpression& pattern);
    // Forgets what was recorded so far.
    void clear();

    static bool isQmlWarning(QtMsgType type, const QMessageLogContext& context, const QString& message);

private:
    friend void recordMessage(QtMsgType, const QMessageLogContext&, const QString&);
    QStringList m_warnings;
    QList<QRegularExpression> m_expected;
};

class QuickHarness {
public:
    QuickHarness();
    ~QuickHarness();

    // The QML warnings of this harness's lifetime.
    QmlWarningRecorder& qmlWarnings() { return m_qmlWarnings; }

    QQmlEngine& engine() { return *m_engine; }

    // Creates the component with the given initial properties; the root is shown in a window of the
    // given size (an item is placed in a new window, which draws Theme.windowBackgroundColor where the
    // program has Tovrani.Core; a Window root is resized and shown). Null on errors, which errors() then
    // lists.
    QObject* loadModule(const QString& uri, const QString& typeName, const QVariantMap& properties = {}, QSize size = {1280, 800});
    QObject* loadUrl(const QUrl& url, const QVariantMap& properties = {}, QSize size = {1280, 800});
    QObject* loadData(const QByteArray& qml, const QVariantMap& properties = {}, QSize size = {1280, 800});

    QObject* root() const { return m_root; }
    QQuickItem* rootItem() const { return qobject_cast<QQuickItem*>(m_root); }
    QQuickWindow* window() const { return m_window; }
    QString errors() const { return m_errors; }

    // The first object below the root (the root included) with this objectName.
    QQuickItem* item(const QString& objectName) const;
    // Searches object children, then the visual item tree (Repeater and Loader items have no object
    // parent in the tree).
    template <typename T = QObject>
    T* find(const QString& objectName) const
    {
        if (!m_root)
            return nullptr;
        if (m_root->objectName() == objectName)
            return qobject_cast<T*>(m_root);
        if (T* found = m_root->findChild<T*>(objectName))
            return found;
        return qobject_cast<T*>(findItem(m_window ? m_window->contentItem() : rootItem(), objectName));
    }
    static QQuickItem* findItem(QQuickItem* from, const QString& objectName);

    // Presses a key in the window once it is the active one: keys reach only the active window. False
    // when it never became active.
    bool press(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
    // The objectName of the window's focused item; empty when nothing has the focus.
    QString focusedName() const;

    // Waits until the window has been exposed and drawn at least once more; false on time-out.
    bool waitForFrame(int timeoutMs = 5000);
    // The window's contents after the next frame.
    QImage grab();

    // Whether an item is shown: visible, with a size, inside the window, and all its ancestors visible.
    static bool isShown(const QQuickItem* item);
    // Moves the pointer to `at` until `holds` is true; false on time-out. GUI tests share one display, and
    // another test's window can take the pointer between two moves, so each try moves off and back again.
    static bool hoverUntil(QWindow* window, QPoint at, const std::function<bool()>& holds, int timeoutMs = 5000);

private:
    QObject* finish(class QQmlComponent& component, const QVariantMap& properties, QSize size);

    // First made and last gone: it hears the engine and the window to their end.
    QmlWarningRecorder m_qmlWarnings;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_ownWindow;
    QObject* m_root = nullptr;
    QQuickWindow* m_window = nullptr;
    QString m_errors;
};

} // namespace tovrani
