/*
 * Connects the video encoder to the editor's export state and wraps its callback interface as an
 * awaitable task. Subscriptions made at construction pass the encoder's progress and state into
 * exportState and keep the player's muting in step with the sound setting. encodeVideo() picks the
 * asset, resets exportState and awaits exportWithEncoder(), which suspends until the encoder
 * reports completion or failure. Progress thus reaches exportState both from the subscriptions and
 * from the events of the running encode.
 */
#include "LumaveilEditor/LumaveilEditor.h"

#include "LumaveilEditor/EditorTrace.h"

#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/MainThread.h"

#include <QFile>

#include <atomic>
#include <coroutine>
#include <memory>

using tovrani::logInfo;

namespace lumaveil {

using editortext::trace;

// The encoder hookup: export progress and state from the encoder, the preview's sound, one encode.

void LumaveilEditor::setupEncoderCallbacks()
{
    // Drops every subscription, including the one observeIncludeAudio() adds to the same list, so
    // this has to run first and the other be run again after it.
    m_cancellables.clear();
    const QPointer<LumaveilEditor> alive(this);
    m_cancellables.push_back(videoEncoder.progress.publisher().receiveOnMain().sink([this, alive](const double& value) {
        if (alive)
            exportState.progress = float(value);
    }));
    m_cancellables.push_back(videoEncoder.encodingState.publisher().receiveOnMain().sink([this, alive](const EncodingState& state) {
        logInfo(QStringLiteral("Encoding state: ") + state.description());
        if (!alive)
            return;
        switch (state.value) {
        case EncodingState::Case::idle:
        case EncodingState::Case::encoding: break;
        case EncodingState::Case::analyzing: exportState.progress = 0; break;
        case EncodingState::Case::writing: exportState.progress = 0.95f; break;
        case EncodingState::Case::completed:
            exportState.progress = 1.0f;
            // A create goes on with hashing, previews and gates after the encode, so isExporting
            // stays on until create() ends it.
            if (exportState.operation.value() == ExportOperation::export_)
                exportState.isExporting = false;
            cleanupTempExportFile();
            break;
        case EncodingState::Case::failed:
            exportState.error = state.error;
            exportState.isExporting = false;
            cleanupTempExportFile();
            break;
        }
    }));
}

void LumaveilEditor::observeIncludeAudio()
{
    const QPointer<LumaveilEditor> alive(this);
    // The new value is ignored because muting depends on two more flags; updateAudioMuting() reads
    // all three.
    m_cancellables.push_back(videoEncoder.parameters.includeAudio.publisher().receiveOnMain().sink([this, alive](const bool&) {
        if (alive)
            updateAudioMuting();
    }));
}

// Sound plays when autoplay is on, the source has audio and audio is included; if one is off, the
// player is muted. Without a player nothing happens, and onPlayerReady calls this again once there
// is one.
void LumaveilEditor::updateAudioMuting()
{
    auto& player = editorPlayer.playerView.player;
    if (!player)
        return;
    player->isMuted = !(editorPlayer.autoPlays && videoEncoder.sourceAsset.hasAudio && videoEncoder.parameters.includeAudio);
}

// Failures are recorded in exportState and rethrown, so the caller still has to handle them. On
// success isExporting is left on for the caller or the encoder's state subscription to clear.
tovrani::Task<> LumaveilEditor::encodeVideo(QString outputPath)
{
    const QPointer<LumaveilEditor> alive(this);
    trace(QStringLiteral("🔍 encodeVideo called - outputURL: ") + outputPath);
    auto asset = currentExportAsset();
    if (!asset)
        throw CreateAndPublishError::noVideoLoaded();
    trace(QStringLiteral("🔍 Asset available: ") + asset->path());
    exportState.step = ExportStep::encoding;
    exportState.isExporting = true;
    exportState.progress = 0;
    exportState.error = nullptr;
    trace("🔍 Starting exportWithEncoder...");
    try {
        auto awaited29 = exportWithEncoder(asset, outputPath);
        co_await std::move(awaited29);
        if (!alive)
            co_return;
        trace("🔍 exportWithEncoder completed successfully");
    } catch (...) {
        auto error = errorFrom(std::current_exception());
        trace(QStringLiteral("🔍 exportWithEncoder failed: ") + describe(error));
        if (alive) {
            exportState.error = error;
            exportState.isExporting = false;
        }
        throw;
    }
}

tovrani::Task<> LumaveilEditor::exportWithEncoder(platform::MediaAssetRef asset, QString outputPath)
{
    trace("🔍 exportWithEncoder started");
    // Resumed once, by the first terminal event, from a fresh turn of the main loop.
    struct Outcome {
        bool done = false;
        ErrorRef failure;
        std::coroutine_handle<> waiter;
        void finish()
        {
            tovrani::runOnMain([this] {
                done = true;
                // The handle is taken out before resuming: the coroutine may run to its end inside
                // resume() and release this Outcome, so nothing here may touch it afterwards.
                if (auto handle = std::exchange(waiter, {}))
                    handle.resume();
            });
        }
    };
    // Awaiters are copied by the task's await_transform, so the state lives behind a shared pointer.
    struct OutcomeAwaiter {
        std::shared_ptr<Outcome> outcome;
        // If the end was already reported, the coroutine goes straight on instead of waiting for a
        // resume that has already passed.
        bool await_ready() const { return outcome->done; }
        void await_suspend(std::coroutine_handle<> handle) { outcome->waiter = handle; }
        void await_resume() const {}
    };
    auto outcome = std::make_shared<Outcome>();
    // exchange() returns the old value, so the first terminal event sees false and goes on, while
    // a later one sees true and is dropped. Without this a second event could overwrite the
    // outcome.
    auto resumed = std::make_shared<std::atomic<bool>>(false);
    const QPointer<LumaveilEditor> alive(this);
    trace("🔍 Starting encoding with progress callback");
    videoEncoder.encodeVideo(asset, outputPath, [this, alive, outcome, resumed](const EncodingEvent& event) {
        switch (event.kind) {
        case EncodingEvent::Kind::progress:
            trace(QStringLiteral("🔍 Encoding progress: %1%").arg(int(event.fraction * 100)));
            if (alive)
                exportState.progress = float(event.fraction);
            break;
        case EncodingEvent::Kind::failed:
            if (resumed->exchange(true))
                return;
            trace(QStringLiteral("🔍 Encoding failed via callback: ") + describe(event.error));
            // Stored before finish(), because the resumed coroutine reads it to choose between
            // returning and throwing.
            outcome->failure = event.error;
            outcome->finish();
            break;
        case EncodingEvent::Kind::completed:
            if (resumed->exchange(true))
                return;
            trace("🔍 Encoding completed successfully via callback");
            outcome->finish();
            break;
        }
    });
    OutcomeAwaiter awaiter{outcome};
    co_await awaiter;
    if (outcome->failure)
        throw CreateAndPublishError::exportFailed(outcome->failure);
}

void LumaveilEditor::cleanupTempExportFile()
{
    // Forgetting the path makes a repeated call do nothing. The movie create() encodes is not
    // recorded here, so the completed state does not delete it.
    if (tempExportURL) {
        QFile::remove(*tempExportURL);
        tempExportURL = std::nullopt;
    }
}

} // namespace lumaveil
