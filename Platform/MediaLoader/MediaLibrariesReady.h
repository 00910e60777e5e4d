#pragma once

#include <QObject>

namespace platform {

// Announces, from the warm-up thread, that the media libraries are open (MediaLibraries.cpp).
class MediaLibrariesReadyNotifier : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void ready();
};

} // namespace platform
