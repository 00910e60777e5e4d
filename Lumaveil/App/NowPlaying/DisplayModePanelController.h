#pragma once

// The display-mode panel: an in-window panel 260 points wide and as tall as its content, opened above
// the display button. Its bottom edge stays 6 points above the button while it grows or shrinks; it is
// centred on the button and kept 4 points inside the window's content area horizontally. It fades in
// over 0.15 s and out over 0.1 s; a show during the fade-out wins.
//
// Geometry is in window coordinates (y downwards). The view draws the panel and its fades; this object
// decides where it goes and whether it is open.

#include "TovraniFoundation/Concurrency/Clock.h"

#include <QObject>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

namespace lumaveil {

class DisplayModePanelController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the display menu")
    // Open, or opening: set when the fade-in starts, cleared when the fade-out starts.
    Q_PROPERTY(bool isShowing READ isShowing NOTIFY isShowingChanged)
    // On screen: from the fade-in until the fade-out has ended.
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY isPresentedChanged)
    Q_PROPERTY(QRectF frame READ frame NOTIFY frameChanged)
    Q_PROPERTY(int fadeInMs READ fadeInMs CONSTANT)
    Q_PROPERTY(int fadeOutMs READ fadeOutMs CONSTANT)

public:
    static constexpr qreal panelWidth = 260;
    static constexpr qreal anchorGap = 6;
    static constexpr qreal edgeInset = 4;
    static constexpr int fadeInDuration = 150;
    static constexpr int fadeOutDuration = 100;

    explicit DisplayModePanelController(tovrani::Clock& clock = tovrani::Clock::system(), QObject* parent = nullptr);

    // The panel's frame for a content height: bottom `anchorGap` above the button, centred on it, then kept
    // `edgeInset` inside `bounds` horizontally (the right-hand limit winning when both cannot hold).
    static QRectF placement(const QRectF& anchorFrame, const QRectF& bounds, qreal height);

    // Opens the panel above `anchorFrame` inside `bounds`; when open, only places it again (no new fade).
    void show(const QRectF& anchorFrame, const QRectF& bounds);
    // Closes with a fade-out; nothing when not open.
    Q_INVOKABLE void hide();
    // The content's new height: places the open panel again (its bottom stays put).
    Q_INVOKABLE void setContentHeight(qreal height);

    bool isShowing() const { return m_isShowing; }
    bool isPresented() const { return m_isPresented; }
    QRectF frame() const { return m_frame; }
    qreal contentHeight() const { return m_contentHeight; }
    int fadeInMs() const { return fadeInDuration; }
    int fadeOutMs() const { return fadeOutDuration; }

Q_SIGNALS:
    void isShowingChanged();
    void isPresentedChanged();
    void frameChanged();
    // The view starts the fade-in (alpha from 0) or the fade-out.
    void fadeInStarted();
    void fadeOutStarted();

private:
    void place(qreal height);
    void setShowing(bool showing);
    void setPresented(bool presented);

    tovrani::Clock& m_clock;
    bool m_isShowing = false;
    bool m_isPresented = false;
    QRectF m_anchorFrame;
    QRectF m_bounds;
    QRectF m_frame;
    qreal m_contentHeight = 0;
    // Counts shows, so that a fade-out's end does nothing after a newer show.
    quint64 m_showGeneration = 0;
    tovrani::TimerHandle m_fadeOut;
};

} // namespace lumaveil
