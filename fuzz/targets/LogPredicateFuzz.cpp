// The log export's predicate translation: any predicate gives journal matches or LogExportError, every
// match is one FIELD=value term or "+", and no value reaches journalctl as an option.

#include "fuzz/FuzzTarget.h"

#include "Platform/Log/LogExport.h"

namespace {

using platform::LogExport;

void run(const QByteArray& input)
{
    const QString predicate = QString::fromUtf8(input);
    QStringList matches;
    try {
        matches = LogExport::journalMatches(predicate);
    } catch (const platform::LogExportError&) {
        return;
    }
    for (const QString& match : matches) {
        lumaveil::fuzz::require(!match.startsWith(QLatin1Char('-')), "a journal match reads as an option");
        lumaveil::fuzz::require(
            match == QLatin1String("+") || match.contains(QLatin1Char('=')), "a journal match that is neither a term nor an alternative");
    }
    const QStringList arguments = LogExport::arguments(predicate, 1, 100);
    for (const QString& match : matches)
        lumaveil::fuzz::require(arguments.contains(match), "a match missing from the arguments");
}

QList<QByteArray> seeds()
{
    return {
        QByteArray("eventType == logEvent"),
        QByteArray("subsystem == \"com.tovrani.Lumaveil\""),
        QByteArray("(subsystem == \"com.tovrani.Lumaveil\") OR (process == \"LumaveilWallpaper\") OR process == \"a\\\"b\\\\c\""),
    };
}

} // namespace

LUMAVEIL_FUZZ_TARGET("log-predicate", run, seeds)
