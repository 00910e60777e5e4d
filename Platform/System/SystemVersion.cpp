#include "Platform/System/SystemVersion.h"

#include "Platform/Defaults/PlistString.h"
#include "TovraniFoundation/NestingCheck.h"

#include <QFile>
#include <QStringList>

#include <plist/plist.h>

#include <cstdlib>
#include <limits>

namespace platform {

std::optional<OperatingSystemVersion> OperatingSystemVersion::parse(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.isEmpty() || parts.size() > 3)
        return std::nullopt;
    int values[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const int value = parts[i].toInt(&ok);
        if (!ok || value < 0 || parts[i].startsWith(QLatin1Char('+')))
            return std::nullopt;
        values[i] = value;
    }
    return OperatingSystemVersion{values[0], values[1], values[2]};
}

QString OperatingSystemVersion::toString() const
{
    return QStringLiteral("%1.%2.%3").arg(majorVersion).arg(minorVersion).arg(patchVersion);
}

QString SystemVersion::plistPath(const SystemRoot& root)
{
    return root.resolve(QStringLiteral("/System/Library/CoreServices/SystemVersion.plist"));
}

OperatingSystemVersion SystemVersion::running(const SystemRoot& root)
{
    QFile file(plistPath(root));
    if (!file.open(QIODevice::ReadOnly))
        return fallback;
    const QByteArray data = file.readAll();
    if (data.isEmpty() || data.size() > std::numeric_limits<int>::max() || !tovrani::NestingCheck::propertyListFits(data))
        return fallback;
    plist_t plist = nullptr;
    plist_from_memory(data.constData(), uint32_t(data.size()), &plist);
    if (!plist)
        return fallback;
    std::optional<OperatingSystemVersion> version;
    if (plist_get_node_type(plist) == PLIST_DICT) {
        plist_t node = plist_dict_get_item(plist, "ProductVersion");
        if (node && plist_get_node_type(node) == PLIST_STRING)
            version = OperatingSystemVersion::parse(plistStringText(node));
    }
    plist_free(plist);
    return version.value_or(fallback);
}

} // namespace platform
