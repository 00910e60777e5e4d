/*
 * Feeds the editor's asset pane from one engine and passes the pane's actions back to it. observe
 * subscribes to the engine's published values; each sink updates a local copy where one is kept
 * and emits the shared `changed` signal, after which the getters are read again. Actions do not
 * write the copies themselves: they call the engine, and the new value returns through a sink.
 * Durations are the exception to plain reading, since the source length and the trimmed length are
 * tracked here separately. Actions that alter the video do nothing while a Create is running.
 */
#include "LumaveilEditor/Views/EditorAssetViewModel.h"

#include "LumaveilEditor/LumaveilEditor.h"
#include "LumaveilEditor/Views/EditorDialogService.h"
#include "LumaveilEditor/Views/EditorViewRules.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/OffMain.h"
#include "TovraniFoundation/Formatters.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QVariantMap>

#include <vector>

namespace lumaveil {

namespace R = EditorViewRules;

// Defined here so that the header needs no publisher types. The bag holds one handle per sink, and
// emptying it is how setEditor detaches from an engine.
struct EditorAssetViewModel::Subscriptions {
    std::vector<tovrani::Cancellable> bag;
};

// The bag is created in the initializer list because setEditor clears it right away.
EditorAssetViewModel::EditorAssetViewModel(QObject* parent) : QObject(parent), m_subscriptions(std::make_unique<Subscriptions>())
{
    setEditor(LumaveilEditor::applicationEditor());
}

// Defaulted here rather than in the header because unique_ptr needs the complete Subscriptions
// type to delete it.
EditorAssetViewModel::~EditorAssetViewModel() = default;

void EditorAssetViewModel::setEditor(LumaveilEditor* editor)
{
    if (m_editor == editor)
        return;
    // The old sinks go before m_editor changes, since some of them read m_editor and would mix one
    // engine's values with another's state.
    m_subscriptions->bag.clear();
    m_editor = editor;
    if (m_editor) {
        installEditorDialogs(*m_editor);
        observe();
    }
    Q_EMIT editorChanged();
    Q_EMIT changed();
}

// Requires a non-null m_editor and an empty bag; setEditor ensures both.
void EditorAssetViewModel::observe()
{
    LumaveilEditor& e = *m_editor;
    auto& bag = m_subscriptions->bag;
    // For values without a local copy: the argument is ignored because the getters read the engine
    // directly.
    const auto redraw = [this](const auto&) { Q_EMIT changed(); };
    // The pane's copies: stored only when they differ, so a republished value changes nothing.
    bag.push_back(e.videoEncoder.sourceAsset.fileName.sink([this](const QString& name) {
        if (name != m_filename) {
            m_filename = name;
            Q_EMIT changed();
        }
    }));
    bag.push_back(e.videoEncoder.parameters.includeAudio.sink([this](bool value) {
        if (value != m_includeAudio) {
            m_includeAudio = value;
            Q_EMIT changed();
        }
    }));
    bag.push_back(e.videoEncoder.parameters.compressionPercentage.sink([this](double value) {
        if (value != m_compressionPercentage) {
            m_compressionPercentage = value;
            Q_EMIT changed();
        }
    }));
    bag.push_back(e.videoEncoder.outputInfo.estimatedFileSize.sink([this](qint64 size) {
        tovrani::logDebug(R::estimateTraceLine(size));
        Q_EMIT changed();
    }));
    bag.push_back(e.currentAsset.sink(redraw));
    bag.push_back(e.canBeginTrimming.sink(redraw));
    // The trimmed length is refreshed before the signal, so a getter called in response does not
    // see the length of the previous trim.
    bag.push_back(e.hasBeenTrimmed.sink([this](bool) {
        refreshTrimmedDuration();
        Q_EMIT changed();
    }));
    bag.push_back(e.shouldPublish.sink(redraw));
    bag.push_back(e.isCreating.sink(redraw));
    bag.push_back(e.isTrimming.sink(redraw));
    bag.push_back(e.trimProgress.sink(redraw));
    bag.push_back(e.lastCreatedTitle.sink(redraw));
    bag.push_back(e.lastCreatedIsSubmitted.sink(redraw));
    bag.push_back(e.lastCreatedIdentifier.sink(redraw));
    bag.push_back(e.videoEncoder.isPassthrough.sink(redraw));
    const SourceAssetInfo& s = e.videoEncoder.sourceAsset;
    bag.push_back(s.fileSize.sink(redraw));
    // The engine rewrites the duration for a trim; the source column keeps the whole file's: what an
    // analysis writes before it has analysed the file (also one of a trimmed clip restored after a
    // refused file), or what an untrimmed clip's engine writes.
    bag.push_back(s.duration.sink([this, &s](double seconds) {
        // For a 20 s file trimmed to 5 s, the 5 written after the trim is not stored and the
        // source column stays at 20. The signal below is still emitted, because the bitrate row
        // reads the engine's duration directly.
        if (!s.isAnalyzed.value() || (!m_editor->hasBeenTrimmed && !m_editor->isTrimming))
            m_sourceDuration = seconds;
        Q_EMIT changed();
    }));
    bag.push_back(s.width.sink(redraw));
    bag.push_back(s.height.sink(redraw));
    bag.push_back(s.frameRate.sink(redraw));
    bag.push_back(s.codecType.sink(redraw));
    bag.push_back(s.hasAudio.sink(redraw));
    bag.push_back(s.bitrate.sink(redraw));
    bag.push_back(s.isAnalyzed.sink(redraw));
    bag.push_back(s.analysisError.sink(redraw));
    const VideoOutputInfo& o = e.videoEncoder.outputInfo;
    bag.push_back(o.width.sink(redraw));
    bag.push_back(o.height.sink(redraw));
    bag.push_back(o.frameRate.sink(redraw));
    bag.push_back(o.targetBitrate.sink(redraw));
}

void EditorAssetViewModel::refreshTrimmedDuration()
{
    // Raised on each call, also when there is no trim to measure, so that a load still running for
    // an earlier trim finds its number outdated and drops its result.
    const int revision = ++m_trimRevision;
    // -1 means not known yet; until it is replaced, targetDuration falls back to the source's
    // length.
    m_trimmedDuration = -1;
    if (!m_editor || !m_editor->hasBeenTrimmed || !m_editor->currentTrimmedAsset)
        return;
    auto asset = m_editor->currentTrimmedAsset;
    // What Create encodes is the kept range of the file, also when the player shows its re-encode.
    for (const auto& kept : {asset, m_editor->currentExportAsset()}) {
        // The trimmed asset is asked first, then the export asset, which may be null; the first
        // one with a range decides, and no file has to be read.
        if (const auto& range = kept ? kept->sourceRange() : std::nullopt) {
            m_trimmedDuration = range->duration;
            return;
        }
    }
    // A trimmed copy re-encoded for its key frames has no range: its file says how long it is.
    tovrani::spawn(
        [](QPointer<EditorAssetViewModel> self, platform::MediaAssetRef asset, int revision) -> tovrani::Task<> {
            // The coroutine gets its data as parameters, which are kept in its frame. Captures
            // would belong to the temporary lambda object and be gone after the first suspension.
            double seconds = -1;
            try {
                auto work = [asset] { return asset->loadDuration(); };
                seconds = co_await tovrani::offMain(std::move(work));
            } catch (const std::exception& error) {
                // A failed read is only logged: seconds stays -1, and the pane shows the source's
                // length as the target.
                tovrani::logWarn(QStringLiteral("Could not read the trimmed video's duration: ") + tovrani::AppLogger::errorText(error));
            }
            // Back from the load, the view model may have been destroyed or a newer trim may have
            // replaced this one; in both cases the result is dropped.
            if (!self || self->m_trimRevision != revision)
                co_return;
            self->m_trimmedDuration = seconds;
            Q_EMIT self->changed();
        }(QPointer<EditorAssetViewModel>(this), asset, revision),
        QStringLiteral("EditorAssetViewModel.trimmedDuration"));
}

// m_editor is a QPointer and becomes null when the engine is destroyed, so the getters that read
// the engine test it and answer false, 0 or an empty string without one.
bool EditorAssetViewModel::hasAsset() const
{
    return m_editor && m_editor->currentAsset.value() != nullptr;
}

bool EditorAssetViewModel::isCreating() const
{
    return m_editor && m_editor->isCreating;
}

bool EditorAssetViewModel::canBeginTrimming() const
{
    // The player keeps its last item after the video is removed: without a video there is nothing to trim.
    return hasAsset() && m_editor->canBeginTrimming;
}

bool EditorAssetViewModel::hasBeenTrimmed() const
{
    return m_editor && m_editor->hasBeenTrimmed;
}

bool EditorAssetViewModel::isTrimming() const
{
    return m_editor && m_editor->isTrimming;
}

double EditorAssetViewModel::trimProgress() const
{
    return m_editor ? m_editor->trimProgress.value() : 0.0;
}

QString EditorAssetViewModel::lastCreatedTitle() const
{
    return m_editor ? m_editor->lastCreatedTitle.value() : QString();
}

QString EditorAssetViewModel::lastCreatedNotice() const
{
    // The title decides whether there is a notice at all; the submitted flag only chooses between
    // the two sentences.
    const QString title = lastCreatedTitle();
    if (title.isEmpty())
        return {};
    if (m_editor && m_editor->lastCreatedIsSubmitted.value())
        return QStringLiteral("\u201C%1\u201D was saved to your Library and is being submitted to the community.").arg(title);
    return QStringLiteral("\u201C%1\u201D was saved to your Library.").arg(title);
}

QString EditorAssetViewModel::lastCreatedIdentifier() const
{
    return m_editor ? m_editor->lastCreatedIdentifier.value() : QString();
}

bool EditorAssetViewModel::hasAudio() const
{
    return m_editor && m_editor->videoEncoder.sourceAsset.hasAudio;
}

QString EditorAssetViewModel::audioTitle() const
{
    // Reads the local copy, as the symbol and identity do, so all three switch together once the
    // engine publishes the new choice.
    return m_includeAudio ? QStringLiteral("Audio: ON") : QStringLiteral("Audio: OFF");
}

QString EditorAssetViewModel::audioSymbol() const
{
    return m_includeAudio ? QStringLiteral("speaker.wave.2.fill") : QStringLiteral("speaker.slash.fill");
}

QString EditorAssetViewModel::audioIdentity() const
{
    return m_includeAudio ? QStringLiteral("mute-on") : QStringLiteral("mute-off");
}

bool EditorAssetViewModel::isAnalyzed() const
{
    return m_editor && m_editor->videoEncoder.sourceAsset.isAnalyzed;
}

bool EditorAssetViewModel::hasAnalysisError() const
{
    return m_editor && m_editor->videoEncoder.sourceAsset.analysisError.value() != nullptr;
}

QString EditorAssetViewModel::analysisErrorText() const
{
    if (!m_editor)
        return {};
    const auto& error = m_editor->videoEncoder.sourceAsset.analysisError.value();
    return error ? error->localizedDescription() : QString();
}

QString EditorAssetViewModel::qualityText() const
{
    return R::qualityText(m_compressionPercentage);
}

QString EditorAssetViewModel::currentSizeText() const
{
    return m_editor ? tovrani::ByteCountFormatter::fileBytes().string(m_editor->videoEncoder.sourceAsset.fileSize) : QString();
}

QString EditorAssetViewModel::estimatedSizeText() const
{
    return m_editor ? tovrani::ByteCountFormatter::fileBytes().string(m_editor->videoEncoder.outputInfo.estimatedFileSize) : QString();
}

bool EditorAssetViewModel::showsSizeWarning() const
{
    if (!m_editor)
        return false;
    const auto& encoder = m_editor->videoEncoder;
    // The size alone does not decide: publishing, passthrough and the chosen quality go into the
    // rule too, and a redraw follows when one of them is published.
    return R::exceedsSizeLimit(
        m_editor->shouldPublish, encoder.outputInfo.estimatedFileSize, encoder.isPassthrough, encoder.parameters.compressionPercentage);
}

double EditorAssetViewModel::targetDuration() const
{
    if (!m_editor)
        return 0;
    // A trim being applied comes first, because the stored length may still belong to an earlier
    // one. For a 20 s file being cut to 8 s this gives 8 during the work, then the measured
    // length, and 20 while that is still -1.
    if (m_editor->isTrimming && m_editor->applyingTrimDuration)
        return *m_editor->applyingTrimDuration;
    if (m_editor->hasBeenTrimmed && m_editor->currentTrimmedAsset && m_trimmedDuration >= 0)
        return m_trimmedDuration;
    return m_sourceDuration;
}

QVariantList EditorAssetViewModel::infoRows() const
{
    if (!m_editor)
        return {};
    const SourceAssetInfo& s = m_editor->videoEncoder.sourceAsset;
    const VideoOutputInfo& o = m_editor->videoEncoder.outputInfo;
    const auto row = [](const char* symbol, const QString& source, const QString& target) {
        return QVariantMap{
            {QStringLiteral("symbol"), QString::fromLatin1(symbol)}, {QStringLiteral("source"), source}, {QStringLiteral("target"), target}};
    };
    // The clock row uses the separately kept source length, since the engine's own duration can be
    // that of the trimmed clip. The codec target is fixed, while the audio target depends on both
    // the source having sound and the pane's choice.
    return {
        row("viewfinder", R::resolutionText(s.width, s.height), R::resolutionText(o.width, o.height)),
        row("speedometer", R::frameRateText(s.frameRate), R::frameRateText(o.frameRate)),
        row("gauge", R::sourceBitrateText(s.bitrate, s.fileSize, s.duration), R::bitrateText(double(o.targetBitrate.value()))),
        row("film", R::codecText(s.codecType), QStringLiteral("HEVC")),
        row("speaker.wave.2", R::sourceAudioText(s.hasAudio), R::targetAudioText(s.hasAudio, m_includeAudio)),
        row("clock", R::durationText(m_sourceDuration), R::durationText(targetDuration())),
    };
}

void EditorAssetViewModel::removeVideo()
{
    // The isCreating test here and in the other actions keeps the pane from changing the video or
    // its settings while a Create is using them.
    if (m_editor && !isCreating())
        m_editor->clearCurrentAsset();
}

void EditorAssetViewModel::browse()
{
    if (!m_editor || isCreating())
        return;
    // The task gets a QPointer instead of a plain pointer, as the engine may be destroyed while
    // the open panel is showing.
    tovrani::spawn(chooseAndLoadVideo(QPointer<LumaveilEditor>(m_editor)), QStringLiteral("selectVideoFile()"));
}

void EditorAssetViewModel::beginTrimming()
{
    // No separate null test is needed: canBeginTrimming is true only when hasAsset is, and that
    // requires an engine.
    if (canBeginTrimming() && !isCreating())
        m_editor->beginTrimming();
}

void EditorAssetViewModel::undoChanges()
{
    if (m_editor && !isCreating())
        m_editor->resetToOriginal();
}

void EditorAssetViewModel::toggleAudio()
{
    // m_includeAudio is not touched here; it follows when the engine publishes the change, so the
    // button cannot run ahead of the engine.
    if (m_editor && !isCreating())
        m_editor->toggleAudio();
}

void EditorAssetViewModel::setQuality(double value)
{
    if (m_editor && !isCreating())
        m_editor->videoEncoder.setQualityPercentage(R::steppedQuality(value));
}

QUrl EditorAssetViewModel::firstVideo(const QList<QUrl>& urls)
{
    // Built once and shared by later calls, as this also runs for drag checks.
    static const QMimeDatabase database;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        // Skips folders and paths that do not exist. Given a web link, a folder and a movie file,
        // in that order, the movie is returned.
        if (!info.isFile())
            continue;
        const QMimeType type = database.mimeTypeForFile(info);
        // Types are matched by their video/ name or by descent from QuickTime or MP4, which also
        // accepts related types filed under another prefix.
        if (type.name().startsWith(QLatin1String("video/")) || type.inherits(QStringLiteral("video/quicktime"))
            || type.inherits(QStringLiteral("video/mp4")))
            return url;
    }
    return {};
}

bool EditorAssetViewModel::offersVideo(const QList<QUrl>& urls) const
{
    // Uses the same search as acceptDrop, so a drag is offered by the same file rules that the
    // drop applies.
    return !isCreating() && !firstVideo(urls).isEmpty();
}

bool EditorAssetViewModel::acceptDrop(const QList<QUrl>& urls)
{
    if (!m_editor || isCreating())
        return false;
    const QUrl video = firstVideo(urls);
    if (video.isEmpty())
        return false;
    // The result of the load is not awaited or checked: true means that a video was found and
    // handed to the engine, not that it could be opened.
    m_editor->loadVideo(video.toLocalFile());
    return true;
}

} // namespace lumaveil
