#pragma once

#include "TovraniCore/Navigation/SheetPresenter.h"

#include <QDBusConnection>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

class QQuickItem;
class QQuickWindow;

namespace tovrani {

// Content that can close the sheet it is shown in: presentSheet() sets its dismissAction.
class SheetView {
public:
    virtual ~SheetView() = default;
    std::function<void()> dismissAction;
};

// Shows `content` at `size` as a modal sheet over `window`. Without a window or content nothing is
// shown. A sheet has no title bar, so the title is not drawn. The content's environment carries a
// dismiss action that closes this sheet (Environment.dismissAction in QML); content that adopts
// SheetView gets it as its own too. It does nothing once the presenter or the content is gone.
void presentSheet(QQuickWindow* window, QQuickItem* content, const std::optional<QString>& title, QSizeF size,
    SheetPresenter& presenter = SheetPresenter::shared());

enum class Ordering { above, below };

// Makes `child` a child of `container` that fills it (its size follows the container's), placed above
// or below `sibling` (or all children). Nothing when it is a child of `container` already.
void embed(QQuickItem* child, QQuickItem* container, Ordering ordering = Ordering::above, QQuickItem* sibling = nullptr);
// Takes an item out of its parent (and out of the fill set up by embed()); nothing without a parent.
void dislodgeFromParent(QQuickItem* child);

// Asks the file manager to open with the item selected (org.freedesktop.FileManager1.ShowItems on
// `bus`) without waiting for it; `finished` then learns whether a file manager answered.
void showItemsInFileManager(const QString& path, QDBusConnection bus, std::function<void(bool)> finished = {});
// Reveals an existing item through the application's one link opener (LinkOpener::revealInFolder):
// the file manager, else the item's folder through the desktop.
void showInFileManager(const QString& path);

} // namespace tovrani
