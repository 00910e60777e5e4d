/*
 * Answers help and version requests found among the program arguments. One function chooses the
 * text without printing, and another prints it and returns 0. An empty result means nothing was
 * asked for and the caller can carry on.
 */
#include "TovraniFoundation/CommandLine.h"

#include "TovraniFoundation/Bundle.h"

#include <cstdio>

namespace tovrani {

std::optional<QString> informationalOutput(const QStringList& arguments, const QString& usage)
{
    // Starts at 1 because index 0 is conventionally the program name. The first match wins:
    // "--version --help" gives the version.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--"))
            break;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return usage.endsWith(QLatin1Char('\n')) ? usage : usage + QLatin1Char('\n');
        if (argument == QLatin1String("--version")) {
            const Bundle bundle = Bundle::main();
            // Falls back from name to identifier to "-", so the line never starts with a missing
            // name.
            const QString name = bundle.name().value_or(bundle.identifier().value_or(QStringLiteral("-")));
            return name + QLatin1Char(' ') + bundle.info().fullVersion() + QLatin1Char('\n');
        }
    }
    return std::nullopt;
}

std::optional<int> answerInformationalOptions(const QStringList& arguments, const QString& usage)
{
    const auto output = informationalOutput(arguments, usage);
    if (!output)
        return std::nullopt;
    std::fputs(output->toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    return 0;
}

QStringList argumentList(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace tovrani
