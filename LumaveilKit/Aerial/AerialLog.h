/*
 * Forwards aerial messages to the shared logger after replacing the file in their location with
 * one common tag. Each logging function passes its caller's location through location(), which
 * leaves the other fields as they were.
 */
#pragma once

#include "TovraniFoundation/AppLogger.h"

namespace lumaveil::aerialLog {

// Every line of the aerial manager carries the manager's source-file tag, whichever file logs it.
inline tovrani::LogLocation location(tovrani::SourceLocation where)
{
    tovrani::LogLocation location(where);
    location.file = QStringLiteral("LumaveilKit/AerialManager.cpp");
    return location;
}

// `where` is a default argument because those are evaluated at the call; taking it in the body
// would describe this header instead.
inline void info(const QString& message, tovrani::SourceLocation where = tovrani::SourceLocation::current())
{
    tovrani::logInfo(message, location(where));
}

inline void warning(const QString& message, tovrani::SourceLocation where = tovrani::SourceLocation::current())
{
    tovrani::logWarn(message, location(where));
}

inline void error(const QString& message, tovrani::SourceLocation where = tovrani::SourceLocation::current())
{
    tovrani::logError(message, location(where));
}

inline void error(const std::exception& failure, tovrani::SourceLocation where = tovrani::SourceLocation::current())
{
    tovrani::logError(failure, location(where));
}

inline QString describe(const std::exception& failure)
{
    // The cast looks at the dynamic type, so an AerialFileError caught as std::exception still
    // gives its localized description.
    if (const auto* error = dynamic_cast<const tovrani::Error*>(&failure))
        return error->localizedDescription();
    return QString::fromUtf8(failure.what());
}

} // namespace lumaveil::aerialLog
