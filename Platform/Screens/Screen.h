#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace platform {

// What identifies a monitor: the fields of its EDID and the connector it is plugged into.
struct DisplayIdentity {
    QString connectorName;
    QString manufacturer;
    QString model;
    QString serialNumber;

    bool hasEdid() const { return !manufacturer.isEmpty() || !model.isEmpty() || !serialNumber.isEmpty(); }
};

// Stable display UUIDs, the same in every process and across restarts. A monitor with EDID is named by
// its manufacturer, model and serial number, so it keeps its UUID on another connector; the connector
// name breaks ties between monitors whose EDID fields are equal. A display without EDID (a virtual
// server's) is named by its connector. `identities` are all displays present, in any order.
QList<QUuid> displayUUIDs(const QList<DisplayIdentity>& identities);

// One screen as a snapshot: the provider hands out the same object for as long as the screen's
// name, geometry and UUID stay the same, so screens compare by identity.
class Screen {
public:
    Screen(QString name, QRect geometry, std::optional<QUuid> uuid, QScreen* screen = nullptr, QString manufacturer = {}, QString model = {})
        : m_name(std::move(name))
        , m_geometry(geometry)
        , m_uuid(uuid)
        , m_screen(screen)
        , m_manufacturer(std::move(manufacturer))
        , m_model(std::move(model))
    {
    }

    // The connector name ("DP-1", "eDP-1").
    const QString& name() const { return m_name; }
    // The name shown to the user and used to order screens: the EDID manufacturer and model, else the
    // connector name.
    QString localizedName() const;
    const QRect& geometry() const { return m_geometry; }
    // The display's UUID; none when the screen has no usable identity.
    const std::optional<QUuid>& uuid() const { return m_uuid; }
    // The Qt screen behind it, while that exists; none for screens made in tests.
    QScreen* qscreen() const { return m_screen.data(); }

private:
    QString m_name;
    QRect m_geometry;
    std::optional<QUuid> m_uuid;
    QPointer<QScreen> m_screen;
    QString m_manufacturer;
    QString m_model;
};

using ScreenRef = std::shared_ptr<const Screen>;

} // namespace platform
