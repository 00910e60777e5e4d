#pragma once

#include "Platform/DesktopPicture/DesktopPicture.h"

#include <QByteArray>

namespace platform {

// The X11 root window's background, as window managers without a desktop of their own show it: a pixmap
// of the whole X screen, named by the root's _XROOTPMAP_ID and ESETROOT_PMAP_ID properties (which
// terminals and panels read for their see-through look), kept after the connection closes. Each picture
// fills its screen's area (scaled to cover it, centred); the other screens keep the part of the current
// root pixmap they had. The pixmap it replaces is freed when ESETROOT_PMAP_ID named it, as the convention
// asks of every setter.
class RootWindowDesktopPicture : public DesktopPictureService {
public:
    // `displayName` empty: $DISPLAY.
    explicit RootWindowDesktopPicture(QByteArray displayName = {}) : m_displayName(std::move(displayName)) {}

    // An X display can be opened.
    static bool isAvailable(const QByteArray& displayName = {});

    void setDesktopImage(const QUrl& imageFile, const DesktopScreen& screen) override;

private:
    QByteArray m_displayName;
};

} // namespace platform
