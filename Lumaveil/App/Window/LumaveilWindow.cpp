/*
 * Passes the window's titlebar refresh on to an install step with an empty body.
 */
#include "Lumaveil/App/Window/LumaveilWindow.h"

namespace lumaveil {

void LumaveilTitlebarScrollEdgeEffectFix::install() {}

void LumaveilWindow::installTitlebarScrollEdgeRefresh(QQuickWindow&)
{
    LumaveilTitlebarScrollEdgeEffectFix::install();
}

} // namespace lumaveil
