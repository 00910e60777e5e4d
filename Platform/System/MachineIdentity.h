#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

namespace platform {

// Facts about this machine, read afresh at every call.
namespace MachineIdentity {

// The machine's UUID for this product: derived from /etc/machine-id with systemd's app-specific hash,
// never the raw id. None without a machine id.
std::optional<QUuid> uuid();

// "<NAME> <VERSION_ID> (<kernel release>)" from os-release; a missing field is left out.
QString operatingSystemVersion();
QString operatingSystemVersion(const QByteArray& osRelease, const QString& kernelRelease);

// /sys/class/dmi/id/product_name, trimmed; empty when it cannot be read.
QString model();

} // namespace MachineIdentity
} // namespace platform
