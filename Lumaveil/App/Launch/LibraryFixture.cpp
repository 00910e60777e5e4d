/*
 * Keeps one list of switches and tests a command line against it, argument by argument, stopping
 * at the first match.
 */
#include "Lumaveil/App/Launch/LibraryFixture.h"

namespace lumaveil::LibraryFixture {

const QStringList& switches()
{
    // Built on the first call and kept until the process ends, so the returned reference stays
    // valid for callers.
    static const QStringList list{
        QStringLiteral("--library-fixture-create"),
        QStringLiteral("--library-fixture-create-check-only"),
        QStringLiteral("--catalog-fixture"),
        QStringLiteral("--catalog-read-probe"),
        QStringLiteral("--library-fixture"),
        QStringLiteral("--library-fixture-resume"),
        QStringLiteral("--library-fixture-cycles"),
        QStringLiteral("--library-fixture-player-state"),
        QStringLiteral("--library-fixture-favorites-state"),
        QStringLiteral("--library-fixture-playback-ui"),
        QStringLiteral("--library-fixture-displays"),
        QStringLiteral("--library-fixture-displays-check-only"),
        QStringLiteral("--library-fixture-speed"),
        QStringLiteral("--library-fixture-speed-check-only"),
    };
    return list;
}

bool isRequested(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        // The comparison is exact and case-sensitive: "--library-fixture" matches,
        // "--library-fixture=1" does not.
        if (switches().contains(argument))
            return true;
    }
    return false;
}

} // namespace lumaveil::LibraryFixture
