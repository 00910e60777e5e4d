#pragma once

// The informational options every program answers without starting: "--help" (or "-h") prints how to
// use it, "--version" its name and version, both on standard output, and the program ends with 0.

#include <QString>
#include <QStringList>

#include <optional>

namespace tovrani {

// What to print for `arguments` (the program name first, then the options): the usage for "--help" or
// "-h", "<name> <version> (<build>)" for "--version" (the first of them wins); none when neither is
// given. Arguments after "--" are not options.
std::optional<QString> informationalOutput(const QStringList& arguments, const QString& usage);
// Prints that text and gives the exit status 0; none when the program should start.
std::optional<int> answerInformationalOptions(const QStringList& arguments, const QString& usage);
// The arguments of main() as texts.
QStringList argumentList(int argc, char* argv[]);

} // namespace tovrani
