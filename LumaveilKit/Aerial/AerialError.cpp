/*
 * Builds the sentences that the error classes hand to their tovrani::Error base. An AerialError's
 * text is chosen from its kind once, at construction, while the raw message is kept beside it.
 */
#include "LumaveilKit/Aerial/AerialError.h"

#include <cstring>

namespace lumaveil {

namespace {

QString descriptionOf(AerialError::Kind kind, const QString& message)
{
    switch (kind) {
    case AerialError::Kind::invalidManifest: return QStringLiteral("Invalid manifest: ") + message;
    case AerialError::Kind::maxWallpapersReached: return QStringLiteral("Maximum of 8 custom wallpapers reached");
    case AerialError::Kind::wallpaperNotFound: return QStringLiteral("Custom wallpaper not found");
    case AerialError::Kind::invalidIndex: return QStringLiteral("Invalid wallpaper index");
    case AerialError::Kind::legacySystemUnavailable: return QStringLiteral("Legacy system entries.json file not found or unreadable");
    // The one kind where the message replaces the fixed text: "refused" yields "refused", an empty
    // message the general sentence.
    case AerialError::Kind::daemonUnavailable: return message.isEmpty() ? QStringLiteral("Daemon not available for privileged operations") : message;
    }
    return {};
}

} // namespace

// The base is initialised before the members, so descriptionOf reads the message before it is
// moved into m_message.
AerialError::AerialError(Kind kind, QString message) : tovrani::Error(descriptionOf(kind, message)), m_kind(kind), m_message(std::move(message)) {}

QString AerialError::kindName() const
{
    switch (m_kind) {
    case Kind::invalidManifest: return QStringLiteral("invalidManifest");
    case Kind::maxWallpapersReached: return QStringLiteral("maxWallpapersReached");
    case Kind::wallpaperNotFound: return QStringLiteral("wallpaperNotFound");
    case Kind::invalidIndex: return QStringLiteral("invalidIndex");
    case Kind::legacySystemUnavailable: return QStringLiteral("legacySystemUnavailable");
    case Kind::daemonUnavailable: return QStringLiteral("daemonUnavailable");
    }
    return {};
}

// The three-argument arg() substitutes in a single pass, so a path containing "%3" stays literal.
// With "read", "/a/b" and ENOENT the text begins "Could not read /a/b: ".
AerialFileError::AerialFileError(const QString& operation, const QString& path, int posixCode)
    : tovrani::Error(QStringLiteral("Could not %1 %2: %3").arg(operation, path, QString::fromUtf8(std::strerror(posixCode))))
    , m_posixCode(posixCode)
{
}

} // namespace lumaveil
