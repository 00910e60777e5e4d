#pragma once

// The main window's titlebar upkeep. The window's own title bar has no scroll-edge effect to refresh, so
// there is nothing to patch: both calls exist for the window's set-up order and do nothing.

class QQuickWindow;

namespace lumaveil {

namespace LumaveilTitlebarScrollEdgeEffectFix {
void install();
} // namespace LumaveilTitlebarScrollEdgeEffectFix

namespace LumaveilWindow {
void installTitlebarScrollEdgeRefresh(QQuickWindow& window);
} // namespace LumaveilWindow

} // namespace lumaveil
