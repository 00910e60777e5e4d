#include "TovraniCore/SystemPublisher.h"

namespace tovrani::SystemPublisher {

Publisher<Void> screenParametersDidChange() { return platform::ScreenProvider::system().screenParametersDidChange(); }

} // namespace tovrani::SystemPublisher
