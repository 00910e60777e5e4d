#pragma once

#include "Platform/DesktopPicture/DesktopPicture.h"

#include <memory>

namespace platform {

// Plasma's shell: org.kde.plasmashell /PlasmaShell org.kde.PlasmaShell.evaluateScript.
class PlasmaShell {
public:
    virtual ~PlasmaShell() = default;
    // Throws tovrani::SimpleError with the shell's error.
    virtual void evaluateScript(const QString& script) = 0;

    // Over the session bus.
    static std::unique_ptr<PlasmaShell> sessionBus();
    // The shell is on the session bus.
    static bool answers();
};

// Sets the image wallpaper of the Plasma desktop whose screen has the given geometry, through the
// shell's scripting interface; every desktop's when none has it.
class PlasmaDesktopPicture : public DesktopPictureService {
public:
    explicit PlasmaDesktopPicture(std::unique_ptr<PlasmaShell> shell = PlasmaShell::sessionBus()) : m_shell(std::move(shell)) {}

    // The script for one picture; the picture's URL is a string literal in which every character
    // other than a letter, a digit or one of "/:._-" is a \u escape.
    static QString script(const QUrl& imageFile, const QRect& geometry);

    void setDesktopImage(const QUrl& imageFile, const DesktopScreen& screen) override;

private:
    std::unique_ptr<PlasmaShell> m_shell;
};

} // namespace platform
