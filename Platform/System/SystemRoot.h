#pragma once

#include <QString>

namespace platform {

// The folder under which the system stores of the original platform live, so that their fixed paths
// ("/Library/...", "~/Library/...") resolve inside it and tests can point it at a temporary folder.
class SystemRoot {
public:
    // `homePath` is the user's home folder as the system sees it ("/home/ana"); empty means the
    // current user's home folder.
    explicit SystemRoot(QString rootPath, QString homePath = {});

    // $LUMAVEIL_SYSTEM_ROOT when set, else the current user's default system root (forHome of the home
    // folder). XDG_DATA_HOME does not move it: the privileged helper, which repairs stores under it,
    // cannot see a user's environment and finds the same folder from the home folder alone.
    static SystemRoot fromEnvironment();
    // A user's default system root: `belowHome` in their home folder.
    static SystemRoot forHome(const QString& homePath);
    static constexpr const char* belowHome = ".local/share/lumaveil/system";

    const QString& rootPath() const { return m_rootPath; }
    // The user's home folder under the root.
    QString homePath() const;
    // Resolves a system path under the root: "~" and "~/x" name the home folder under the root, any
    // other path is taken as absolute. ".." components never climb above the root.
    QString resolve(const QString& systemPath) const;

private:
    QString m_rootPath;
    QString m_homePath;
};

} // namespace platform
