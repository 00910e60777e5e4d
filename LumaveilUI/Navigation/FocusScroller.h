#pragma once
// Keeps the keyboard's focus in view inside a scroll view: the focused item (or, for an item view that
// holds the focus itself, its current item) is scrolled clear of the bands the window covers at the top
// (the title bar) and the bottom (the now-playing bar), and keys the focused item leaves unused scroll
// the view: Up and Down by a line, Page Up and Page Down by a screen, Home and End to the ends.
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQuickItem;
class QQuickWindow;

namespace lumaveil {

class FocusScroller : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(double topInset READ topInset WRITE setTopInset NOTIFY insetsChanged)
    Q_PROPERTY(double bottomInset READ bottomInset WRITE setBottomInset NOTIFY insetsChanged)
    // Whether Up and Down scroll (an item view that moves its current item with them leaves it off).
    Q_PROPERTY(bool scrollsWithArrows READ scrollsWithArrows WRITE setScrollsWithArrows NOTIFY scrollsWithArrowsChanged)

public:
    static constexpr double lineStep = 40;
    // Room kept around a revealed item for its focus ring.
    static constexpr double ringRoom = 6;

    // The scroll offset that shows `item` (in the view's coordinates at `offset`) between `visibleTop`
    // and `visibleBottom`, moving as little as it can; an item taller than that shows its top. The
    // result stays within [minOffset, maxOffset].
    static double revealedOffset(double offset, QRectF item, double visibleTop, double visibleBottom, double minOffset, double maxOffset);
    // The offset a scroll key leads to; nullopt for another key.
    static std::optional<double> keyOffset(
        int key, Qt::KeyboardModifiers modifiers, bool withArrows, double offset, double page, double minOffset, double maxOffset);

    explicit FocusScroller(QObject* parent = nullptr) : QObject(parent) {}

    QQuickItem* view() const { return m_view; }
    void setView(QQuickItem* view);
    double topInset() const { return m_topInset; }
    void setTopInset(double inset);
    double bottomInset() const { return m_bottomInset; }
    void setBottomInset(double inset);
    bool scrollsWithArrows() const { return m_withArrows; }
    void setScrollsWithArrows(bool withArrows);

    // Scrolls the view so that `item`, inside it, shows.
    Q_INVOKABLE void reveal(QQuickItem* item);

Q_SIGNALS:
    void viewChanged();
    void insetsChanged();
    void scrollsWithArrowsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void currentItemMoved();
    void layoutChanged();

private:
    void followWindow();
    void focusMoved();
    void revealLater(QQuickItem* item);
    double offset() const;
    double minOffset() const;
    double maxOffset() const;

    QPointer<QQuickItem> m_view;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_windowConnection;
    QMetaObject::Connection m_focusConnection;
    QMetaObject::Connection m_currentConnection;
    double m_topInset = 0;
    double m_bottomInset = 0;
    bool m_withArrows = true;
    // The item last revealed, and the offset that showed it.
    QPointer<QQuickItem> m_revealed;
    double m_revealedOffset = 0;
};

} // namespace lumaveil
