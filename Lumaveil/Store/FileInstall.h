#pragma once
// Putting whole files in place so that a reader never sees a half-written file: every write goes to a
// temporary name beside the target ("." + name + "." + UUID + ".tmp"), which is renamed over it. Blocking:
// callers on the main thread run these through tovrani::offMain. Failures throw tovrani::FileError and leave
// no temporary file.
#include <QByteArray>
#include <QString>

namespace lumaveil::FileInstall {

// The temporary name beside `destination`.
QString temporaryPathBeside(const QString& destination);
// Moves `source` over `destination` with a rename; across file systems copies it beside the target,
// renames that into place and removes the source.
void moveIntoPlace(const QString& source, const QString& destination);
// Copies `source` beside the target and renames the copy over it; the source stays.
void copyIntoPlace(const QString& source, const QString& destination);
// Writes the bytes beside the target and renames them over it.
void writeIntoPlace(const QByteArray& bytes, const QString& destination);
// Copies `source` to a new file at `destination`; fails when something exists there already.
void copyToNewFile(const QString& source, const QString& destination);

} // namespace lumaveil::FileInstall
