#pragma once

// A window's activation that leaves the keyboard's focus as it was. A window going inactive takes the
// active focus from its focused item and gives it back, once active again, with
// Qt::ActiveWindowFocusReason; a control (an item with a `focusReason`) took that for a new focus that is
// not the keyboard's, so one reached by Tab came back without its ring (`visualFocus`). Installed on the
// application, this hands such a control its focus back for the reason it had when its window went
// inactive. The focus-out goes through as Qt sends it (a text field keeps its selection), and other
// items are left alone.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <vector>

namespace tovrani {

class WindowActivationFocus : public QObject {
    Q_OBJECT

public:
    // Installs it on the application once; later calls do nothing.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowActivationFocus(QObject* parent) : QObject(parent) {}

    // The focused control of a window that went inactive, and the reason it had its focus.
    struct Held {
        QPointer<QQuickWindow> window;
        QPointer<QQuickItem> item;
        Qt::FocusReason reason = Qt::OtherFocusReason;
    };
    std::vector<Held> m_held;
};

} // namespace tovrani
