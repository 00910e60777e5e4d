#pragma once

// A focus scope for modal cards: while active it takes the keyboard's focus into itself, Tab and Shift+Tab
// move only between the focusable items inside it (wrapping at either end), and no key press leaves it
// for the page behind. Escape, and Return or Enter that no item inside took, are reported as signals.
// With `returnsFocus` it gives the focus back, once it lets go, to the item outside that had it when the
// scope took it.

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace tovrani {

class ModalFocusScope : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool returnsFocus READ returnsFocus WRITE setReturnsFocus NOTIFY returnsFocusChanged)

public:
    explicit ModalFocusScope(QQuickItem* parent = nullptr);
    ~ModalFocusScope() override;

    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool returnsFocus() const { return m_returnsFocus; }
    void setReturnsFocus(bool returnsFocus);

    // The item Tab (forward) or Shift+Tab moves to from the current focus, always inside the scope;
    // null when nothing inside takes focus.
    QQuickItem* nextInside(bool forward) const;

Q_SIGNALS:
    void activeChanged();
    void returnsFocusChanged();
    void escapePressed();
    // Return or Enter reached the scope: no item inside handled it.
    void returnPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    bool isTrapping() const;
    bool contains(QQuickItem* item) const;
    void watch(QQuickWindow* window);
    void takeFocus();
    // With returnsFocus: what had the focus outside, and handing it back once the scope lets go.
    void rememberFocus(QQuickItem* item);
    void noteFocusChange();
    void letGo();
    void giveFocusBack();

    bool m_active = true;
    bool m_returnsFocus = false;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_focusWatch;
    QPointer<QQuickItem> m_focusBefore;
    bool m_focusBeforeRinged = false;
    // The scope took the focus from m_focusBefore and has not given it back yet.
    bool m_owesFocus = false;
};

} // namespace tovrani
