/*
 * Announces each change twice, first to subscribers of the publisher, then through the Qt signal,
 * and holds the process-wide provider.
 */
#include "Platform/Screens/ScreenProvider.h"

#include "Platform/Screens/QScreenProvider.h"

namespace platform {

void ScreenProvider::notifyChanged()
{
    m_changes.send(tovrani::Void{});
    Q_EMIT screensChanged();
}

ScreenProvider& ScreenProvider::system()
{
    static QScreenProvider* provider = new QScreenProvider();
    return *provider;
}

} // namespace platform
