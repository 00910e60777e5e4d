/*
 * Keeps the open state and the frame of a panel anchored above a button. show() and hide() drive
 * two flags: one flips as soon as a fade starts, the other stays set until a clock timer ends the
 * fade-out. A frame is worked out from the last anchor, bounds and content height, so a change of
 * any of them goes through place().
 */
#include "Lumaveil/App/NowPlaying/DisplayModePanelController.h"

#include <QPointer>

#include <algorithm>

namespace lumaveil {

DisplayModePanelController::DisplayModePanelController(tovrani::Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

// A button centred at x = 100 in bounds from 0 to 800 gives 100 - 130 = -30, which the left limit
// raises to 4. With the button's top at 500 and a height of 200, y is 500 - 6 - 200 = 294.
QRectF DisplayModePanelController::placement(const QRectF& anchorFrame, const QRectF& bounds, qreal height)
{
    const qreal bottom = anchorFrame.top() - anchorGap;
    qreal x = anchorFrame.center().x() - panelWidth / 2;
    x = std::max(x, bounds.left() + edgeInset);
    x = std::min(x, bounds.right() - panelWidth - edgeInset);
    return QRectF(x, bottom - height, panelWidth, height);
}

void DisplayModePanelController::show(const QRectF& anchorFrame, const QRectF& bounds)
{
    m_anchorFrame = anchorFrame;
    m_bounds = bounds;
    if (m_isShowing) {
        if (m_contentHeight > 0)
            place(m_contentHeight);
        return;
    }
    // With no height known yet, placing is left to setContentHeight(), which acts once the panel
    // is showing.
    if (m_contentHeight > 0)
        place(m_contentHeight);
    ++m_showGeneration;
    m_fadeOut.cancel();
    setPresented(true);
    Q_EMIT fadeInStarted();
    setShowing(true);
}

void DisplayModePanelController::hide()
{
    if (!m_isShowing)
        return;
    setShowing(false);
    Q_EMIT fadeOutStarted();
    // The generation stops an older timer from ending a later fade; the m_isShowing test covers a
    // show() made from a fadeOutStarted handler, before this copy is taken.
    const quint64 generation = m_showGeneration;
    QPointer<DisplayModePanelController> self(this);
    m_fadeOut = m_clock.schedule(tovrani::Milliseconds(fadeOutDuration), [self, generation] {
        if (self && self->m_showGeneration == generation && !self->m_isShowing)
            self->setPresented(false);
    });
}

void DisplayModePanelController::setContentHeight(qreal height)
{
    if (height == m_contentHeight)
        return;
    // Kept while closed too, so the next show() can place the panel before presenting it.
    m_contentHeight = height;
    if (m_isShowing && height > 0)
        place(height);
}

void DisplayModePanelController::place(qreal height)
{
    const QRectF frame = placement(m_anchorFrame, m_bounds, height);
    if (frame == m_frame)
        return;
    m_frame = frame;
    Q_EMIT frameChanged();
}

void DisplayModePanelController::setShowing(bool showing)
{
    if (showing == m_isShowing)
        return;
    m_isShowing = showing;
    Q_EMIT isShowingChanged();
}

void DisplayModePanelController::setPresented(bool presented)
{
    if (presented == m_isPresented)
        return;
    m_isPresented = presented;
    Q_EMIT isPresentedChanged();
}

} // namespace lumaveil
