#pragma once

#include <QString>

#include <optional>

namespace platform {

// What the build wrote to share/lumaveil/bundles/<identifier>.json: a program's identity and its
// executable relative to the install root.
struct InstalledProgram {
    std::optional<QString> identifier;
    std::optional<QString> version;
    std::optional<QString> build;
    // Absolute and clean; always inside the install root.
    QString executablePath;

    friend bool operator==(const InstalledProgram&, const InstalledProgram&) = default;
};

// The install root of a program: the folder holding its bin/ or libexec/lumaveil/; else the
// executable's own folder.
QString installRoot(const QString& executablePath);
// The install root of the running program.
QString currentInstallRoot();

// share/lumaveil/bundles/<identifier>.json under `root`; empty for an identifier that is not a plain
// file name.
QString bundleFilePath(const QString& root, const QString& identifier);

// None when the file is missing or unreadable, is not such a record, or names no executable inside
// the root.
std::optional<InstalledProgram> readInstalledProgram(const QString& root, const QString& identifier);

} // namespace platform
