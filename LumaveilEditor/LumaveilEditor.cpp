#include "LumaveilEditor/LumaveilEditor.h"

#include "LumaveilEditor/EditorTrace.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/MainThread.h"
#include "TovraniFoundation/Error.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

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
}

LumaveilEditor::~LumaveilEditor()
{
    // Nothing the members report while they are torn down reaches this object any more.
    m_cancellables.clear();
    editorPlayer.onPlayerReady = nullptr;
}

QString LumaveilEditor::temporaryFolder()
{
    if (!m_temporaryFolder.isEmpty() && QFileInfo(m_temporaryFolder).isDir())
        return m_temporaryFolder;
    // One folder per editor that only its user can enter, made atomically so no one can plant it first.
    QByteArray pattern = QDir(QDir::tempPath()).filePath(QStringLiteral("lumaveil-editor-XXXXXX")).toLocal8Bit();
    // Without it nothing is written: the shared temporary folder is open to other users.
    char* made = ::mkdtemp(pattern.data());
    if (!made) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        logError(QStringLiteral("Unable to create the editor's private temporary folder: ") + reason);
        throw tovrani::Error(QStringLiteral("The editor's private temporary folder could not be made in %1: %2").arg(QDir::tempPath(), reason));
    }
    ::chmod(made, 0700);
    m_temporaryFolder = QString::fromLocal8Bit(made);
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
