#pragma once

#include "Platform/DesktopPicture/DesktopCommand.h"
#include "Platform/DesktopPicture/DesktopPicture.h"

namespace platform {

// GNOME's org.gnome.desktop.background through gsettings. GNOME keeps one picture for all screens: the
// last one set wins.
class GnomeDesktopPicture : public DesktopPictureService {
public:
    explicit GnomeDesktopPicture(DesktopCommandRunner& runner = DesktopCommandRunner::system()) : m_runner(runner) {}

    // gsettings knows the background schema.
    static bool isAvailable(DesktopCommandRunner& runner = DesktopCommandRunner::system());
    // The text as a GVariant string literal, so gsettings stores it verbatim.
    static QString variantString(const QString& text);

    void setDesktopImage(const QUrl& imageFile, const DesktopScreen& screen) override;

private:
    DesktopCommandRunner& m_runner;
};

} // namespace platform
