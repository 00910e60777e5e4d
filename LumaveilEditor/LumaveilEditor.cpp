#include "LumaveilEditor/LumaveilEditor.h"

#include "LumaveilEditor/EditorTrace.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/MainThread.h"
#include "TovraniFoundation/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

using tovrani::logError;
using tovrani::logWarn;

namespace lumaveil {

QString categoryDebugName(const std::optional<LumaveilCategory>& category)
{
    if (!category)
        return QStringLiteral("nil");
    if (*category == LumaveilCategory::scifi)
        return QStringLiteral("Sci-Fi");
    if (*category == LumaveilCategory::moviesTv)
        return QStringLiteral("Movies & TV");
    QString raw = rawValue(*category);
    if (!raw.isEmpty())
        raw[0] = raw[0].toUpper();
    return raw;
}

namespace {
QPointer<LumaveilEditor>& lastEditor()
{
    static QPointer<LumaveilEditor> editor;
    return editor;
}
} // namespace

LumaveilEditor* LumaveilEditor::applicationEditor()
{
    return lastEditor().data();
}

LumaveilEditor::LumaveilEditor(tovrani::Clock& clock, QObject* parent) : QObject(parent), m_clock(clock)
{
    lastEditor() = this;
    const QPointer<LumaveilEditor> alive(this);
    editorPlayer.onPlayerReady = [this, alive](std::shared_ptr<EditorPlaybackPlayer>) {
        if (alive)
            updateAudioMuting();
    };
    setupEncoderCallbacks();
    observeIncludeAudio();
    removeStaleTemporaryFolders();
}

LumaveilEditor::~LumaveilEditor()
{
    // Nothing the members report while they are torn down reaches this object any more.
    m_cancellables.clear();
    editorPlayer.onPlayerReady = nullptr;
}

namespace {

const QString temporaryFolderPattern = QStringLiteral("lumaveil-editor-XXXXXX");

// Held while an editor makes and locks its folder and while one looks for stale folders, so a folder
// is never seen between being made and being locked. In the user's runtime folder: no other user can
// take it. Nothing when that folder cannot be used; then both go ahead unguarded.
std::optional<tovrani::FileLock> lockTemporaryFolders()
{
    const QString folder = tovrani::runtimeFolder();
    if (!tovrani::preparePrivateFolder(folder))
        return std::nullopt;
    return tovrani::FileLock::lockFile(QDir(folder).filePath(QStringLiteral("editor-temporary.lock")), true);
}

} // namespace

void LumaveilEditor::removeStaleTemporaryFolders(const QString& temporaryRoot)
{
    const std::optional<tovrani::FileLock> guard = lockTemporaryFolders();
    const QDir root(temporaryRoot);
    for (const QString& name : root.entryList(
             {temporaryFolderPattern.left(temporaryFolderPattern.size() - 6) + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString path = root.filePath(name);
        struct stat info {};
        // Only this user's own folders, never through a link.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        const std::optional<tovrani::FileLock> held = tovrani::FileLock::lockFolder(path);
        if (!held)
            continue; // a running editor's
        if (QDir(path).removeRecursively())
            tovrani::logInfo(QStringLiteral("Removed the editor's temporary folder left by an earlier run: ") + path);
        else
            logWarn(QStringLiteral("Could not remove the editor's stale temporary folder ") + path);
    }
}

QString LumaveilEditor::temporaryFolder()
{
    if (!m_temporaryFolder.isEmpty() && QFileInfo(m_temporaryFolder).isDir())
        return m_temporaryFolder;
    const std::optional<tovrani::FileLock> guard = lockTemporaryFolders();
    // One folder per editor that only its user can enter, made atomically so no one can plant it first.
    QByteArray pattern = QDir(QDir::tempPath()).filePath(temporaryFolderPattern).toLocal8Bit();
    // Without it nothing is written: the shared temporary folder is open to other users.
    char* made = ::mkdtemp(pattern.data());
    if (!made) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        logError(QStringLiteral("Unable to create the editor's private temporary folder: ") + reason);
        throw tovrani::Error(QStringLiteral("The editor's private temporary folder could not be made in %1: %2").arg(QDir::tempPath(), reason));
    }
    ::chmod(made, 0700);
    m_temporaryFolder = QString::fromLocal8Bit(made);
    m_temporaryFolderLock = tovrani::FileLock::lockFolder(m_temporaryFolder);
    if (!m_temporaryFolderLock)
        logWarn(QStringLiteral("The editor's temporary folder could not be locked; a later start may remove it: ") + m_temporaryFolder);
    return m_temporaryFolder;
}

QString LumaveilEditor::temporaryMoviePath(const QString& prefix)
{
    return QDir(temporaryFolder()).filePath(prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".mov"));
}

tovrani::Task<> LumaveilEditor::showWarning(QString message, QString informativeText)
{
    logWarn(message + QStringLiteral(": ") + informativeText);
    if (dialogs.showWarning) {
        auto awaited1 = dialogs.showWarning(message, informativeText);
        co_await std::move(awaited1);
    }
}

void LumaveilEditor::showAsset(platform::MediaAssetRef asset)
{
    editorPlayer.setAsset(asset);
    currentAsset = asset;
    updateCanBeginTrimming();
    tovrani::spawn(
        [](QPointer<LumaveilEditor> self) -> tovrani::Task<> {
            auto awaited2 = self->waitForPlayerReady();
            co_await std::move(awaited2);
            if (self)
                self->updateCanBeginTrimming();
        }(this),
        QStringLiteral("waitForPlayerReady()"));
}

} // namespace lumaveil
