#pragma once

// Installs into the library as a finished download does, and checks what a killed or failed install left.
// Install g puts the item "dl-<g>" in: a video, a thumbnail, a large thumbnail and two previews, each
// with bytes that name the generation, moved in from a downloads folder (on another file system, the
// video is copied in, as from a download folder on a tmpfs).

#include <QString>
#include <QStringList>

#include <memory>

namespace lumaveil::durability {

// Writes the downloaded files of install `generation` into `downloads`.
void stageInstall(const QString& downloads, qint64 generation);
// The library rooted at `directory`, open for installs.
class Installer {
public:
    Installer(const QString& directory, const QString& downloads);
    ~Installer();
    // Installs the staged files of `generation`; throws what the library throws.
    void install(qint64 generation);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
// The generations the library's rows name. Throws std::runtime_error when a row names a file that is
// missing or is not whole, or when a store cannot be read.
QList<qint64> installedGenerations(const QString& directory);
// Files of the library folders that no row names (left by an install that never saved its row).
QStringList unnamedLibraryFiles(const QString& directory);

} // namespace lumaveil::durability
