/*
 * Connects an inspector pane to one editor at a time: properties are read from the editor on
 * request and edits are written back to it. setEditor() binds the editor, then observe() turns its
 * changes into the changed signal and into thumbnail work. A newly shown video asks the editor for
 * a thumbnail after a short pause, while thumbnail data found in the draft is decoded on a worker
 * and kept as an image. create() runs the editor's own create and reports the end through a
 * signal.
 */
#include "LumaveilEditor/Views/EditorInspectorViewModel.h"

#include "LumaveilEditor/Community/CommunityDetails.h"
#include "LumaveilEditor/Community/CommunityDetailsFields.h"
#include "LumaveilEditor/LumaveilEditor.h"
#include "LumaveilEditor/Views/EditorDialogService.h"
#include "LumaveilEditor/Views/EditorViewRules.h"

#include "Platform/Media/HeicImage.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/OffMain.h"
#include "TovraniFoundation/GraphemeText.h"

#include <vector>

namespace lumaveil {

namespace R = EditorViewRules;

struct EditorInspectorViewModel::Subscriptions {
    std::vector<tovrani::Cancellable> bag;
};

namespace {

// The six fields over the editor's draft: each write replaces the draft with one field changed.
CommunityDetailsFields::Bindings draftBindings(QPointer<LumaveilEditor> editor)
{
    // Builds the getter and setter of one text field from a pointer to the draft's member. Both
    // hold the editor weakly: once it is gone, reads give an empty string and writes are dropped.
    const auto field = [editor](QString LumaveilDraft::*member) {
        return CommunityDetailsFields::Binding<QString>{[editor, member] { return editor ? editor->draft.value().*member : QString(); },
            [editor, member](const QString& value) {
                if (!editor)
                    return;
                LumaveilDraft draft = editor->draft.value();
                draft.*member = value;
                // Assigning the whole draft is what reaches its subscribers, among them the sink
                // in observe() that limits the details and refreshes the thumbnail.
                editor->draft = draft;
            }};
    };
    CommunityDetailsFields::Bindings bindings;
    bindings.title = field(&LumaveilDraft::title);
    bindings.tags = field(&LumaveilDraft::tags);
    bindings.details = field(&LumaveilDraft::details);
    bindings.linkTitle = field(&LumaveilDraft::linkTitle);
    bindings.linkURL = field(&LumaveilDraft::linkURL);
    bindings.category = {[editor] { return editor ? editor->draft->category : std::nullopt; },
        [editor](const std::optional<LumaveilCategory>& category) {
            if (!editor)
                return;
            LumaveilDraft draft = editor->draft.value();
            draft.category = category;
            editor->draft = draft;
        }};
    return bindings;
}

} // namespace

EditorInspectorViewModel::EditorInspectorViewModel(QObject* parent)
    : QObject(parent)
    , m_fields(std::make_unique<CommunityDetailsFields>(draftBindings(nullptr)))
    , m_subscriptions(std::make_unique<Subscriptions>())
{
    setEditor(LumaveilEditor::applicationEditor());
}

EditorInspectorViewModel::~EditorInspectorViewModel() = default;

namespace {
// The clip shown is the file as opened or its key-frame copy, untrimmed.
bool showsWholeClip(const LumaveilEditor& editor, const platform::MediaAssetRef& asset)
{
    return asset && editor.sourceAsset && !editor.hasBeenTrimmed && (asset == editor.sourceAsset || asset == editor.optimizedOriginalAsset);
}
} // namespace

void EditorInspectorViewModel::setEditor(LumaveilEditor* editor)
{
    // Without an application editor the constructor's call ends here, and the fields it built over
    // a null editor remain in place. They read as empty until a real editor is set.
    if (m_editor == editor && m_fields)
        return;
    // The former editor's subscriptions go first, so its later changes no longer reach this
    // object.
    m_subscriptions->bag.clear();
    m_editor = editor;
    // The bindings keep the editor they were made with, so a new editor needs new fields. They
    // must exist before observe(), whose draft sink uses them from the first delivery.
    m_fields = std::make_unique<CommunityDetailsFields>(draftBindings(QPointer<LumaveilEditor>(editor)));
    m_shownAsset = nullptr;
    m_shownSource.reset();
    if (m_editor) {
        installEditorDialogs(*m_editor);
        tovrani::logDebug("🔍 EditorInspectorView appeared");
        // Recording the current clip before observe() makes the first delivery compare equal, so
        // attaching to an editor with a loaded video does not start an automatic thumbnail.
        m_shownAsset = m_editor->currentAsset.value().get();
        if (showsWholeClip(*m_editor, m_editor->currentAsset.value()))
            m_shownSource = m_editor->sourceAsset;
        observe();
    }
    Q_EMIT editorChanged();
    Q_EMIT changed();
}

void EditorInspectorViewModel::observe()
{
    LumaveilEditor& e = *m_editor;
    auto& bag = m_subscriptions->bag;
    const auto redraw = [this](const auto&) { Q_EMIT changed(); };
    // The first delivery is the current value: only later changes of the clip shown start a thumbnail, so
    // a trim and its undo take the frame of what Create then encodes. A key-frame copy that replaces the
    // whole clip shows the same frames at the same times: the thumbnail the user chose stays.
    bag.push_back(e.currentAsset.sink([this](const platform::MediaAssetRef& asset) {
        if (asset.get() != m_shownAsset) {
            m_shownAsset = asset.get();
            const auto source = m_editor ? m_editor->sourceAsset : nullptr;
            // This has to be worked out before m_shownSource is overwritten, as it asks what was
            // shown until now. Going from the opened file to its key-frame copy matches and keeps
            // the thumbnail. Going from a trimmed clip back to that copy does not, because the
            // trim had reset m_shownSource, so a new thumbnail is made.
            const bool keyFrameCopy = asset && source && asset == m_editor->optimizedOriginalAsset && m_shownSource.lock() == source;
            m_shownSource = showsWholeClip(*m_editor, asset) ? source : nullptr;
            if (!keyFrameCopy)
                assetDidChange();
        }
        Q_EMIT changed();
    }));
    // Any draft change arrives here, an edit of the title included. The draft can also change
    // without the fields, as when the details are shortened, so the fields are told about it each
    // time.
    bag.push_back(e.draft.sink([this](const LumaveilDraft&) {
        detailsDidChange();
        thumbnailDidChange();
        m_fields->storageDidChange();
        Q_EMIT changed();
    }));
    bag.push_back(e.shouldPublish.sink(redraw));
    bag.push_back(e.isCreating.sink(redraw));
    bag.push_back(e.isTrimming.sink(redraw));
    bag.push_back(e.exportState.isExporting.sink(redraw));
    bag.push_back(e.videoEncoder.isPassthrough.sink(redraw));
    bag.push_back(e.videoEncoder.parameters.compressionPercentage.sink(redraw));
    bag.push_back(e.videoEncoder.outputInfo.estimatedFileSize.sink(redraw));
}

void EditorInspectorViewModel::assetDidChange()
{
    if (!m_editor)
        return;
    if (!m_editor->currentAsset.value()) {
        // Moving the revision on keeps a decode that is still running from bringing back the image
        // of the closed video.
        ++m_thumbnailRevision;
        if (!m_thumbnailImage.isNull()) {
            m_thumbnailImage = QImage();
            Q_EMIT thumbnailImageChanged();
        }
        return;
    }
    // Every newly shown video first gets its frame at 3 s; the editor keeps it only for that video.
    tovrani::spawn(
        [](QPointer<LumaveilEditor> editor) -> tovrani::Task<> {
            if (!editor)
                co_return;
            try {
                // The pause uses the editor's clock, so whatever drives that clock also decides
                // when the thumbnail is requested.
                auto pause = tovrani::sleep(editor->clock(), std::chrono::milliseconds(automaticThumbnailDelayMs));
                co_await std::move(pause);
            } catch (const std::exception&) {
                // An interrupted wait still leads to the thumbnail.
            }
            // The editor can disappear during the pause, so it is tested again before the
            // thumbnail is requested.
            if (!editor)
                co_return;
            auto generate = editor->generateThumbnails(automaticThumbnailTime);
            co_await std::move(generate);
        }(QPointer<LumaveilEditor>(m_editor)),
        QStringLiteral("EditorInspectorView.automaticThumbnail"));
}

void EditorInspectorViewModel::thumbnailDidChange()
{
    const auto& thumbnail = m_editor->draft->thumbnail;
    // Each call takes a new number, even when it only clears the image, so decodes started earlier
    // no longer count.
    const int revision = ++m_thumbnailRevision;
    if (!thumbnail) {
        if (!m_thumbnailImage.isNull()) {
            m_thumbnailImage = QImage();
            Q_EMIT thumbnailImageChanged();
        }
        return;
    }
    tovrani::spawn(
        [](QPointer<EditorInspectorViewModel> self, QByteArray data, int revision) -> tovrani::Task<> {
            // The worker gets its own copy of the data and touches neither this object nor the
            // draft.
            auto work = [data] { return platform::HeicImage::decode(data); };
            QImage image;
            try {
                image = co_await tovrani::offMain(std::move(work));
            } catch (const std::exception& error) {
                tovrani::logWarn(QStringLiteral("The thumbnail could not be decoded: ") + tovrani::AppLogger::errorText(error));
            }
            // After the wait this object may be gone or a later draft may have started another
            // decode; in both cases the result is dropped. A failed decode that is still current
            // stores a null image, which hasThumbnailImage() reports as no thumbnail.
            if (!self || self->m_thumbnailRevision != revision)
                co_return;
            self->m_thumbnailImage = image;
            Q_EMIT self->thumbnailImageChanged();
        }(QPointer<EditorInspectorViewModel>(this), thumbnail->data, revision),
        QStringLiteral("EditorInspectorView.thumbnailImage"));
}

void EditorInspectorViewModel::detailsDidChange()
{
    const QString& details = m_editor->draft->details;
    // Length is counted in graphemes, so an emoji made of several code points counts once and is
    // not cut apart. Shortening assigns the draft and so notifies its subscribers again; that pass
    // finds the text within the limit and stops here, which ends the recursion.
    if (tovrani::graphemeCount(details) <= PublishLumaveilView::descriptionLimit)
        return;
    LumaveilDraft draft = m_editor->draft.value();
    draft.details = tovrani::graphemePrefix(details, PublishLumaveilView::descriptionLimit);
    m_editor->draft = draft;
}

void EditorInspectorViewModel::setAllowsPublishing(bool allows)
{
    if (allows == m_allowsPublishing)
        return;
    m_allowsPublishing = allows;
    Q_EMIT changed();
}

void EditorInspectorViewModel::setError(std::optional<EditError> error)
{
    if (error == m_error)
        return;
    m_error = std::move(error);
    Q_EMIT changed();
}

bool EditorInspectorViewModel::hasAsset() const
{
    return m_editor && m_editor->currentAsset.value() != nullptr;
}

bool EditorInspectorViewModel::isCreating() const
{
    return m_editor && m_editor->isCreating;
}

bool EditorInspectorViewModel::shouldPublish() const
{
    return m_editor && m_editor->shouldPublish;
}

void EditorInspectorViewModel::setShouldPublish(bool publish)
{
    // The changed signal is not emitted here: it follows from the editor's value through the
    // subscription in observe().
    if (!m_editor || !m_allowsPublishing || isCreating() || publish == m_editor->shouldPublish.value())
        return;
    m_editor->shouldPublish = publish;
}

QString EditorInspectorViewModel::infoMessage() const
{
    return m_error && m_error->kind == EditError::Kind::info ? m_error->message : QString();
}

qint64 EditorInspectorViewModel::fileSizeLimit() const
{
    // Without an editor there are no encoder settings to derive a limit from, so the fixed
    // submission limit is returned.
    if (!m_editor)
        return R::submissionSizeLimit;
    return R::fileSizeLimit(m_editor->videoEncoder.isPassthrough, m_editor->videoEncoder.parameters.compressionPercentage);
}

QString EditorInspectorViewModel::fileSizeWarning() const
{
    if (!m_editor)
        return {};
    const auto& encoder = m_editor->videoEncoder;
    return R::fileSizeWarning(
        m_editor->shouldPublish, encoder.outputInfo.estimatedFileSize, encoder.isPassthrough, encoder.parameters.compressionPercentage);
}

bool EditorInspectorViewModel::isCreateDisabled() const
{
    if (!m_editor)
        return true;
    const LumaveilEditor& e = *m_editor;
    // While the editor is creating, trimming or exporting, or has no video, the button is off
    // whatever the draft holds.
    if (e.isCreating || e.isTrimming || e.exportState.isExporting || !e.currentAsset.value())
        return true;
    const LumaveilDraft& draft = e.draft;
    if (draft.title.isEmpty())
        return true;
    // A title is enough for a lumaveil that is not published; the category, thumbnail, tag count
    // and file size matter only for a submission.
    if (!e.shouldPublish)
        return false;
    if (!draft.category || !draft.thumbnail || !PublishLumaveilView::hasValidTagCount(draft.tags))
        return true;
    // An estimate exactly at the limit is still accepted. The limit follows the encoder's
    // settings, so changing the compression can turn the button on or off.
    return e.videoEncoder.outputInfo.estimatedFileSize > fileSizeLimit();
}

QString EditorInspectorViewModel::createTitle() const
{
    return shouldPublish() ? QStringLiteral("Create & Submit") : QStringLiteral("Create");
}

void EditorInspectorViewModel::setHoveringThumbnail(bool hovering)
{
    if (hovering == m_isHoveringThumbnail)
        return;
    m_isHoveringThumbnail = hovering;
    Q_EMIT hoveringChanged();
}

void EditorInspectorViewModel::thumbnailClicked()
{
    if (!m_editor || isCreating() || hasAsset())
        return;
    tovrani::spawn(chooseAndLoadVideo(QPointer<LumaveilEditor>(m_editor)), QStringLiteral("selectVideoFile()"));
}

void EditorInspectorViewModel::setThumbnailFromCurrentTime()
{
    if (!m_editor || isCreating() || !hasAsset())
        return;
    m_editor->setThumbnailFromCurrentTime();
}

void EditorInspectorViewModel::create()
{
    // The conditions are tested again here because QML can invoke this method whatever the
    // button's state.
    if (!m_editor || isCreateDisabled())
        return;
    // The run holds both objects weakly. If the pane closes meanwhile, the signal is skipped, but
    // a failure is still logged and shown.
    tovrani::spawn(
        [](QPointer<EditorInspectorViewModel> self, QPointer<LumaveilEditor> editor) -> tovrani::Task<> {
            if (!editor)
                co_return;
            std::exception_ptr failure;
            try {
                auto run = editor->create();
                co_await std::move(run);
            } catch (...) {
                // The exception is stored and handled after the catch block, since the alert has
                // to be awaited and co_await is not allowed in a handler.
                failure = std::current_exception();
            }
            if (!failure) {
                if (self)
                    Q_EMIT self->createFinished(QString());
                co_return;
            }
            QString text;
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                text = tovrani::AppLogger::errorText(error);
            }
            tovrani::logError(QStringLiteral("Failed to create lumaveil from editor: ") + text);
            // The signal goes out before the alert, so listeners learn of the failure without
            // waiting for the user to dismiss it.
            if (self)
                Q_EMIT self->createFinished(text);
            auto alert = showErrorAlert(failure);
            co_await std::move(alert);
        }(QPointer<EditorInspectorViewModel>(this), QPointer<LumaveilEditor>(m_editor)),
        QStringLiteral("EditorInspectorView.create"));
}

} // namespace lumaveil
