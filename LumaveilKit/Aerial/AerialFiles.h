#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumaveil::AerialFiles {

bool exists(const QString& path);
bool isFile(const QString& path);
bool isDirectory(const QString& path);
// Whole file; throws AerialFileError.
QByteArray read(const QString& path);
// Whole file, or nothing when it cannot be read.
std::optional<QByteArray> readIfPossible(const QString& path);
// UTF-8 text of a file, or nothing when it cannot be read or is not valid UTF-8.
std::optional<QString> readTextIfPossible(const QString& path);
// platform::writeFileAtomically; throws AerialFileError. The temporary file never outlives a failure.
void writeAtomically(const QString& path, const QByteArray& data, std::optional<unsigned> permissions = std::nullopt);
// Throws AerialFileError unless the file was removed.
void remove(const QString& path);
// Creates the folder and missing parents; throws AerialFileError.
void makeDirectories(const QString& path, std::optional<unsigned> permissions = std::nullopt);
// The hidden temporary name beside `destination`: ".<name>.lumaveil-<UUID>.tmp".
QString temporaryPathBeside(const QString& destination);
// True when `path`, cleaned, lies strictly inside `folder`.
bool isInside(const QString& path, const QString& folder);

} // namespace lumaveil::AerialFiles
