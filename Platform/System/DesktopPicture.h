#pragma once

#include "Platform/System/SystemRoot.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <memory>

namespace platform {

// Sets the desktop's own picture for one screen. Throws tovrani::SimpleError when the desktop refuses.
class DesktopPictureService {
public:
    virtual ~DesktopPictureService() = default;
    virtual void setDesktopImage(const QUrl& imageFile, const QUuid& screenUUID, const QString& screenName) = 0;

    // GNOME's org.gnome.desktop.background when gsettings has that schema, else the record under the
    // system root.
    static std::unique_ptr<DesktopPictureService> makeDefault();
};

// GNOME keeps one picture for all screens: the last one set wins.
class GnomeDesktopPicture : public DesktopPictureService {
public:
    static bool isAvailable();
    void setDesktopImage(const QUrl& imageFile, const QUuid& screenUUID, const QString& screenName) override;
};

// Records the picture of each screen as "Library/Desktop Pictures/<UUID>.url" under the system root
// (the file's URL as text, replaced atomically), for desktops without a picture setting.
class RecordedDesktopPicture : public DesktopPictureService {
public:
    explicit RecordedDesktopPicture(SystemRoot root = SystemRoot::fromEnvironment()) : m_root(std::move(root)) {}
    QString recordPath(const QUuid& screenUUID) const;
    void setDesktopImage(const QUrl& imageFile, const QUuid& screenUUID, const QString& screenName) override;

private:
    SystemRoot m_root;
};

} // namespace platform
