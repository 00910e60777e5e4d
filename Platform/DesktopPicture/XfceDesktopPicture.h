#pragma once

#include "Platform/DesktopPicture/DesktopCommand.h"
#include "Platform/DesktopPicture/DesktopPicture.h"

namespace platform {

// XFCE's backdrop of one monitor through xfconf-query on the xfce4-desktop channel: every workspace's
// "last-image" under /backdrop/screen<n>/monitor<connector>/, or workspace 0's when the monitor has none yet.
class XfceDesktopPicture : public DesktopPictureService {
public:
    explicit XfceDesktopPicture(DesktopCommandRunner& runner = DesktopCommandRunner::system()) : m_runner(runner) {}

    // The channel answers.
    static bool isAvailable(DesktopCommandRunner& runner = DesktopCommandRunner::system());

    void setDesktopImage(const QUrl& imageFile, const DesktopScreen& screen) override;

private:
    DesktopCommandRunner& m_runner;
};

} // namespace platform
