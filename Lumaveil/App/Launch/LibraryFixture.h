#pragma once

// The library-fixture switches of debug builds. This build refuses them before anything starts.

#include <QString>
#include <QStringList>

namespace lumaveil {

namespace LibraryFixture {

// The 14 switches, each matched as a whole argument.
const QStringList& switches();
// Whether any argument (the program name included) equals one of the switches.
bool isRequested(const QStringList& arguments);
inline const QString refusalMessage = QStringLiteral("Library fixtures require a Debug build.\n");
constexpr int refusalExitStatus = 64;

} // namespace LibraryFixture

} // namespace lumaveil
