#pragma once

#include "Platform/System/SystemRoot.h"

#include <QString>

#include <compare>
#include <optional>

namespace platform {

// A system version: major.minor.patch; missing parts count as 0.
struct OperatingSystemVersion {
    int majorVersion = 0;
    int minorVersion = 0;
    int patchVersion = 0;

    auto operator<=>(const OperatingSystemVersion&) const = default;

    // "26", "26.1" or "27.0.1"; anything else gives no value.
    static std::optional<OperatingSystemVersion> parse(const QString& text);
    QString toString() const;
};

// The running system's version: ProductVersion of System/Library/CoreServices/SystemVersion.plist under
// the system root, read afresh at every call.
class SystemVersion {
public:
    static constexpr OperatingSystemVersion fallback{15, 0, 0};

    // The fallback when the file is missing, unreadable or has no readable ProductVersion.
    static OperatingSystemVersion running(const SystemRoot& root);
    static bool isAtLeast(const SystemRoot& root, const OperatingSystemVersion& version) { return running(root) >= version; }
    static QString plistPath(const SystemRoot& root);
};

} // namespace platform
