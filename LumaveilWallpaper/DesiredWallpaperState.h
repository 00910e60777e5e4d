#pragma once

#include "LumaveilKit/Aerial/AerialManifest.h"
#include "LumaveilKit/Aerial/AerialStore.h"

#include <QUuid>

#include <optional>
#include <vector>

namespace lumaveil {

// The lock-screen outcome the agent asks of the aerial manager.
struct DesiredWallpaperState {
    // One per lumaveil id, sorted by id.
    std::vector<CustomAerialDefinition> stagedAerials;
    // Display UUID (upper-case text) to lumaveil id.
    AerialSelection screenWallpapers;
    std::optional<QUuid> recoveryRequestID;

    bool isEmpty() const { return stagedAerials.empty() && screenWallpapers.empty(); }
    bool operator==(const DesiredWallpaperState&) const = default;
};

} // namespace lumaveil
