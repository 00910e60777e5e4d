#include "TovraniCore/Theme/DesktopAppearance.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace tovrani {

namespace {

// The portal's older Read wraps the value in a second variant; ReadOne does not.
QVariant unwrapped(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

std::optional<QColor> accentFrom(const QVariant& value)
{
    if (value.userType() != qMetaTypeId<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = qvariant_cast<QDBusArgument>(value);
    if (argument.currentType() != QDBusArgument::StructureType)
        return std::nullopt;
    double red = -1;
    double green = -1;
    double blue = -1;
    argument.beginStructure();
    argument >> red >> green >> blue;
    argument.endStructure();
    const auto inRange = [](double v) { return v >= 0.0 && v <= 1.0; };
    if (!inRange(red) || !inRange(green) || !inRange(blue))
        return std::nullopt;
    return QColor::fromRgbF(float(red), float(green), float(blue));
}

} // namespace

DesktopAppearance::DesktopAppearance(QObject* parent) : DesktopAppearance(QDBusConnection::sessionBus(), parent) {}

DesktopAppearance::DesktopAppearance(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus)
{
    start();
}

void DesktopAppearance::start()
{
    if (!m_bus.isConnected())
        return;
    // The slot takes a QDBusVariant: QtDBus finds it only once that type is registered by name.
    qRegisterMetaType<QDBusVariant>();
    m_bus.connect(QString::fromLatin1(serviceName), QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
        QStringLiteral("SettingChanged"), this, SLOT(settingChanged(QString, QString, QDBusVariant)));
    // A portal that starts after the program (or starts again) is asked once it is on the bus.
    auto* watcher = new QDBusServiceWatcher(QString::fromLatin1(serviceName), m_bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &DesktopAppearance::readAll);
    readAll();
}

void DesktopAppearance::readAll()
{
    for (const char* key : {"color-scheme", "accent-color", "contrast"})
        read(QString::fromLatin1(key));
}

void DesktopAppearance::read(const QString& key)
{
    // Asynchronous, so a missing or slow portal never holds up the start; the palette stands in meanwhile.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName), QStringLiteral("Read"));
    call << QString::fromLatin1(appearanceNamespace) << key;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusMessage reply = finished->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        apply(key, unwrapped(reply.arguments().constFirst()));
    });
}

void DesktopAppearance::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group != QLatin1String(appearanceNamespace))
        return;
    apply(key, unwrapped(value.variant()));
}

void DesktopAppearance::apply(const QString& key, const QVariant& value)
{
    if (key == QLatin1String("color-scheme")) {
        const uint scheme = value.toUInt();
        const ColorScheme next = scheme == 1 ? ColorScheme::dark : scheme == 2 ? ColorScheme::light : ColorScheme::noPreference;
        if (next == m_colorScheme)
            return;
        m_colorScheme = next;
    } else if (key == QLatin1String("accent-color")) {
        const std::optional<QColor> next = accentFrom(value);
        if (next == m_accentColor)
            return;
        m_accentColor = next;
    } else if (key == QLatin1String("contrast")) {
        const bool next = value.toUInt() == 1;
        if (next == m_isHighContrast)
            return;
        m_isHighContrast = next;
    } else {
        return;
    }
    Q_EMIT changed();
}

} // namespace tovrani
