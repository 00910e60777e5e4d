#pragma once

#include "TovraniFoundation/Codable.h"

#include <QString>

#include <optional>

namespace tovrani {

// Identifies this machine: its UUID (upper-case, for this product only), a readable system version and
// the hardware model.
struct DeviceInfo {
    QString uuid;
    QString osVersion;
    // Empty when it cannot be read.
    QString model;

    // Computed afresh at each call, from any thread; none when the machine has no UUID.
    static std::optional<DeviceInfo> current();

    // "DeviceInfo:", "UUID: …", "OS Version: …", "Model: …", joined by line feeds.
    QString debugDescription() const;

    friend bool operator==(const DeviceInfo&, const DeviceInfo&) = default;
};

size_t qHash(const DeviceInfo& info, size_t seed = 0) noexcept;

// Keys "uuid", "osVersion", "model"; all three required when decoding.
void to_json(JSON& json, const DeviceInfo& info);
void from_json(const JSON& json, DeviceInfo& info);

} // namespace tovrani

template <>
struct std::hash<tovrani::DeviceInfo> {
    size_t operator()(const tovrani::DeviceInfo& info) const noexcept { return tovrani::qHash(info); }
};
