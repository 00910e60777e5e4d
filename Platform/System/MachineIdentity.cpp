#include "Platform/System/MachineIdentity.h"

#include <QFile>

#include <systemd/sd-id128.h>
#include <sys/utsname.h>

namespace platform::MachineIdentity {

namespace {

// Fixed for the product: the same machine gives the same UUID in every program and release.
constexpr sd_id128_t applicationID = SD_ID128_MAKE(11, 04, 78, 6e, 21, 11, 41, 04, b3, b2, a0, 84, c8, c4, 07, a4);

QByteArray readSmall(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64 * 1024);
}

// An os-release value: unquoted, or in single or double quotes with backslash escapes.
QString osReleaseValue(const QByteArray& contents, const QByteArray& key)
{
    for (QByteArray line : contents.split('\n')) {
        line = line.trimmed();
        if (!line.startsWith(key + '='))
            continue;
        QByteArray value = line.mid(key.size() + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.mid(1, value.size() - 2);
            QByteArray unescaped;
            for (qsizetype i = 0; i < value.size(); ++i) {
                if (value[i] == '\\' && i + 1 < value.size())
                    ++i;
                unescaped.append(value[i]);
            }
            value = unescaped;
        }
        return QString::fromUtf8(value);
    }
    return {};
}

} // namespace

std::optional<QUuid> uuid()
{
    sd_id128_t id{};
    if (sd_id128_get_machine_app_specific(applicationID, &id) < 0)
        return std::nullopt;
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(id.bytes), 16));
}

QString operatingSystemVersion(const QByteArray& osRelease, const QString& kernelRelease)
{
    QStringList parts;
    for (const char* key : {"NAME", "VERSION_ID"}) {
        const QString value = osReleaseValue(osRelease, key);
        if (!value.isEmpty())
            parts << value;
    }
    if (!kernelRelease.isEmpty())
        parts << QLatin1Char('(') + kernelRelease + QLatin1Char(')');
    return parts.join(QLatin1Char(' '));
}

QString operatingSystemVersion()
{
    QByteArray osRelease = readSmall(QStringLiteral("/etc/os-release"));
    if (osRelease.isEmpty())
        osRelease = readSmall(QStringLiteral("/usr/lib/os-release"));
    struct utsname names {};
    const QString kernel = ::uname(&names) == 0 ? QString::fromUtf8(names.release) : QString();
    return operatingSystemVersion(osRelease, kernel);
}

QString model()
{
    return QString::fromUtf8(readSmall(QStringLiteral("/sys/class/dmi/id/product_name"))).trimmed();
}

} // namespace platform::MachineIdentity
