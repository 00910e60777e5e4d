#pragma once

#include "Platform/Screens/ScreenProvider.h"
#include "TovraniFoundation/Publisher.h"

#include <QUuid>

#include <optional>

namespace tovrani {

// Process-wide system notices.
namespace SystemPublisher {

// One empty value for every change of the screens' parameters; never fails, never finishes.
Publisher<Void> screenParametersDidChange();

} // namespace SystemPublisher

// The stable UUID of a screen's display; none when the screen has no usable identity.
inline std::optional<QUuid> uuid(const platform::Screen& screen) { return screen.uuid(); }

} // namespace tovrani
