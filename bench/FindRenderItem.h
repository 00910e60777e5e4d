// The first video render item in an item tree, for benches that drive the editor's player.
#pragma once

#include "Platform/Media/VideoRenderItem.h"

#include <QQuickItem>

namespace bench {

inline platform::VideoRenderItem* findRenderItem(QQuickItem* item)
{
    if (auto* render = qobject_cast<platform::VideoRenderItem*>(item))
        return render;
    for (QQuickItem* child : item->childItems()) {
        if (auto* found = findRenderItem(child))
            return found;
    }
    return nullptr;
}

} // namespace bench
