#include "TovraniCore/SystemPublisher.h"

#include "Platform/System/ScreenLockMonitor.h"
#include "Platform/System/SleepMonitor.h"
#include "TovraniFoundation/PublisherOperators.h"

#include <QPointer>

namespace tovrani::SystemPublisher {

namespace {

// A publisher of one Qt signal: each subscription is one connection, cut when it is cancelled.
template <typename T, typename Sender, typename Signal, typename Map>
Publisher<T> fromSignal(Sender& sender, Signal signal, Map map)
{
    QPointer<Sender> weak(&sender);
    return Publisher<T>([weak, signal, map](typename Publisher<T>::ValueHandler onValue, auto) -> Cancellable {
        if (!weak)
            return {};
        const QMetaObject::Connection connection =
            QObject::connect(weak.data(), signal, weak.data(), [onValue, map](auto... arguments) { onValue(map(arguments...)); });
        return Cancellable([connection] { QObject::disconnect(connection); });
    });
}

} // namespace

Publisher<Void> didWake(platform::SleepMonitor& monitor)
{
    return fromSignal<Void>(monitor, &platform::SleepMonitor::didWake, [] { return Void{}; });
}

Publisher<bool> screenLocked(platform::ScreenLockMonitor& monitor)
{
    return fromSignal<bool>(monitor, &platform::ScreenLockMonitor::lockedChanged, [](bool isLocked) { return isLocked; });
}

Publisher<Void> screensChanged(platform::ScreenProvider& screens, platform::SleepMonitor& monitor)
{
    return merge(std::vector<Publisher<Void>>{screens.screenParametersDidChange(), didWake(monitor)});
}

Publisher<Void> didWake()
{
    return didWake(platform::SleepMonitor::system());
}

Publisher<Void> screenParametersDidChange()
{
    return platform::ScreenProvider::system().screenParametersDidChange();
}

Publisher<bool> screenLocked()
{
    return screenLocked(platform::ScreenLockMonitor::system());
}

Publisher<Void> screensChanged()
{
    return screensChanged(platform::ScreenProvider::system(), platform::SleepMonitor::system());
}

} // namespace tovrani::SystemPublisher
