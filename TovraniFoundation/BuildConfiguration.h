#pragma once

#include <QString>

namespace tovrani {

// A debug or release marker with a text suffix.
enum class BuildConfiguration { _debug, _release };

// "-debug" for _debug, the empty text for _release.
inline QString suffix(BuildConfiguration configuration)
{
    return configuration == BuildConfiguration::_debug ? QStringLiteral("-debug") : QString();
}

} // namespace tovrani
