#include "TovraniCore/System/DeviceInfo.h"

#include "Platform/System/MachineIdentity.h"

#include <QHashFunctions>

namespace tovrani {

std::optional<DeviceInfo> DeviceInfo::current()
{
    const auto uuid = platform::MachineIdentity::uuid();
    if (!uuid)
        return std::nullopt;
    return DeviceInfo{
        uuid->toString(QUuid::WithoutBraces).toUpper(), platform::MachineIdentity::operatingSystemVersion(), platform::MachineIdentity::model()};
}

QString DeviceInfo::debugDescription() const
{
    return QStringList{
        QStringLiteral("DeviceInfo:"), QStringLiteral("UUID: ") + uuid, QStringLiteral("OS Version: ") + osVersion, QStringLiteral("Model: ") + model}
        .join(QLatin1Char('\n'));
}

size_t qHash(const DeviceInfo& info, size_t seed) noexcept
{
    return qHashMulti(seed, info.uuid, info.osVersion, info.model);
}

void to_json(JSON& json, const DeviceInfo& info)
{
    KeyedEncodingContainer c(json);
    c.encode("uuid", info.uuid);
    c.encode("osVersion", info.osVersion);
    c.encode("model", info.model);
}

void from_json(const JSON& json, DeviceInfo& info)
{
    KeyedDecodingContainer c(json);
    info.uuid = c.decode<QString>("uuid");
    info.osVersion = c.decode<QString>("osVersion");
    info.model = c.decode<QString>("model");
}

} // namespace tovrani
