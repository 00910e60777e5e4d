#pragma once

// The desktop's appearance as the XDG desktop portal tells it: colour scheme, accent and contrast, read
// at start and again whenever the portal (re)joins the bus, and followed through its SettingChanged
// signal. A portal that answers late, or starts after the program, is followed all the same.

#include <QColor>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

#include <optional>

class QDBusMessage;

namespace tovrani {

class DesktopAppearance : public QObject {
    Q_OBJECT

public:
    enum class ColorScheme { noPreference = 0, dark = 1, light = 2 };

    // Watches the portal on the given bus (the session bus unless a test hands its own).
    explicit DesktopAppearance(QObject* parent = nullptr);
    explicit DesktopAppearance(const QDBusConnection& bus, QObject* parent = nullptr);

    ColorScheme colorScheme() const { return m_colorScheme; }
    // The accent the user chose; none when the portal has none (values outside 0…1 mean unset).
    std::optional<QColor> accentColor() const { return m_accentColor; }
    bool isHighContrast() const { return m_isHighContrast; }

    static constexpr const char* serviceName = "org.freedesktop.portal.Desktop";
    static constexpr const char* objectPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* interfaceName = "org.freedesktop.portal.Settings";
    static constexpr const char* appearanceNamespace = "org.freedesktop.appearance";

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void start();
    void readAll();
    void read(const QString& key);
    void apply(const QString& key, const QVariant& value);

    QDBusConnection m_bus;
    ColorScheme m_colorScheme = ColorScheme::noPreference;
    std::optional<QColor> m_accentColor;
    bool m_isHighContrast = false;
};

} // namespace tovrani
