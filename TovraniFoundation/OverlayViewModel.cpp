/*
 * Holds the overlay's visible flag and passes on close requests; both appear() and disappear() go
 * through setVisible().
 */
#include "TovraniFoundation/OverlayViewModel.h"

namespace tovrani {

OverlayViewModel::OverlayViewModel(bool showCloseButton, QObject* parent) : QObject(parent), m_showCloseButton(showCloseButton) {}

void OverlayViewModel::appear()
{
    setVisible(true);
}

void OverlayViewModel::disappear()
{
    setVisible(false);
}

void OverlayViewModel::pressClose()
{
    if (m_showCloseButton)
        Q_EMIT dismissRequested();
}

void OverlayViewModel::setVisible(bool isVisible)
{
    // Repeated calls emit nothing, so isVisibleChanged() always means a real change.
    if (m_isVisible == isVisible)
        return;
    m_isVisible = isVisible;
    Q_EMIT isVisibleChanged();
}

} // namespace tovrani
