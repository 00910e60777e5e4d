/*
 * Puts the editor's questions to the user through the shared dialog service or the desktop and
 * turns the answers into plain values. Installing fills the editor's empty callbacks: those for
 * the preview size, the save path and the folder wait for the answer and return it, while the
 * warning callback hands back a task to await. Loading a video and showing an error are coroutines
 * that suspend while their panel or alert is open. A cancelled panel, or a choice that is not a
 * local file, ends as an empty answer or as no load.
 */
#include "LumaveilEditor/Views/EditorDialogService.h"

#include "LumaveilEditor/LumaveilEditor.h"

#include "TovraniCore/Navigation/DialogService.h"
#include "TovraniFoundation/AppLogger.h"

#include <QDesktopServices>

namespace lumaveil {

namespace {

// The export's questions are modal: the editor asks them on the main thread and goes on with the answer,
// while the dialog service's answer arrives through the event loop.
template <typename T>
T answerModally(tovrani::Task<T> question)
{
    return tovrani::waitFor(question);
}

} // namespace

// The order of the buttons matters: the preview size callback reads the answer as an index into
// this list, 0 for small, 1 for large and 2 for cancel. Reordering them means changing that switch
// too.
tovrani::Alert previewSizeAlert()
{
    tovrani::Alert alert;
    alert.messageText = QStringLiteral("Choose Preview Size");
    alert.informativeText = QStringLiteral("Select the resolution for the thumbnail preview video");
    alert.buttons = {{QStringLiteral("Small (640×400)"), tovrani::AlertButton::Role::defaultAction},
        {QStringLiteral("Large (1920×1200)"), tovrani::AlertButton::Role::normal}, {QStringLiteral("Cancel"), tovrani::AlertButton::Role::cancel}};
    return alert;
}

// Each callback is set only when it is empty, so one supplied beforehand is kept and a second call
// on the same editor changes nothing. The lambdas capture nothing, so they do not depend on the
// editor's lifetime.
void installEditorDialogs(LumaveilEditor& editor)
{
    EditorDialogs& dialogs = editor.dialogs;
    if (!dialogs.showWarning)
        dialogs.showWarning = [](QString message, QString informativeText) -> tovrani::Task<> {
            tovrani::Alert alert;
            alert.messageText = message;
            alert.informativeText = informativeText;
            alert.style = tovrani::Alert::Style::warning;
            auto shown = tovrani::DialogService::shared().runAlert(alert);
            co_await std::move(shown);
        };
    if (!dialogs.choosePreviewSize)
        dialogs.choosePreviewSize = [] {
            switch (answerModally(tovrani::DialogService::shared().runAlert(previewSizeAlert()))) {
            case 0: return EditorDialogs::PreviewSize::small;
            case 2: return EditorDialogs::PreviewSize::cancel;
            // Index 1, the large button, is answered here, as is any index other than 0 and 2.
            default: return EditorDialogs::PreviewSize::large;
            }
        };
    if (!dialogs.chooseSavePath)
        dialogs.chooseSavePath = [](QString name, QString title, QString message) -> std::optional<QString> {
            tovrani::SavePanelRequest request;
            request.title = title;
            request.message = message;
            request.suggestedFileName = name;
            request.nameFilters = {QStringLiteral("QuickTime Movie (*.mov)")};
            request.defaultSuffix = QStringLiteral("mov");
            request.startLocation = QStandardPaths::MoviesLocation;
            const std::optional<QUrl> url = answerModally(tovrani::DialogService::shared().runSavePanel(request));
            // Cancelling and choosing a place without a local path give the caller the same empty
            // answer.
            if (!url || !url->isLocalFile())
                return std::nullopt;
            QString path = url->toLocalFile();
            // Only movies are written: a name typed without the extension gets it.
            if (!path.endsWith(QLatin1String(".mov"), Qt::CaseInsensitive))
                path += QStringLiteral(".mov");
            // So "clip" becomes "clip.mov", "clip.MOV" stays as typed and "clip.mp4" becomes
            // "clip.mp4.mov".
            return path;
        };
    if (!dialogs.chooseFolder)
        dialogs.chooseFolder = [](QString title, QString message) -> std::optional<QString> {
            tovrani::OpenPanelRequest request;
            request.title = title;
            request.message = message;
            request.canChooseDirectories = true;
            request.allowsMultipleSelection = false;
            request.startLocation = QStandardPaths::MoviesLocation;
            const QList<QUrl> urls = answerModally(tovrani::DialogService::shared().runOpenPanel(request));
            // The test for an empty list has to come first, because first() needs at least one
            // element.
            if (urls.isEmpty() || !urls.first().isLocalFile())
                return std::nullopt;
            return urls.first().toLocalFile();
        };
    if (!dialogs.revealFolder)
        dialogs.revealFolder = [](QString folder) {
            if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
                tovrani::logWarn(QStringLiteral("The file manager could not show ") + folder);
        };
}

tovrani::Task<> chooseAndLoadVideo(QPointer<LumaveilEditor> editor)
{
    if (!editor)
        co_return;
    if (editor->dialogs.chooseVideoFile) {
        editor->loadVideo();
        co_return;
    }
    tovrani::OpenPanelRequest request;
    request.title = QStringLiteral("Select Video File");
    request.nameFilters = {QStringLiteral("Movies (*.mov *.qt *.mp4 *.m4v *.mkv *.webm *.avi *.mpg *.mpeg *.ts *.mts *.m2ts)")};
    request.canChooseDirectories = false;
    request.allowsMultipleSelection = false;
    request.startLocation = QStandardPaths::MoviesLocation;
    auto panel = tovrani::DialogService::shared().runOpenPanel(request);
    const QList<QUrl> urls = co_await std::move(panel);
    // The editor may have been destroyed while the panel was open, so the pointer is tested again
    // before it is used.
    if (!editor || urls.isEmpty() || !urls.first().isLocalFile())
        co_return;
    editor->loadVideo(urls.first().toLocalFile());
}

tovrani::Task<> showErrorAlert(std::exception_ptr error)
{
    tovrani::Alert alert;
    // The pointer must hold an exception. It is rethrown to reach the error's content, and the
    // alert runs after the handler because co_await is not allowed inside a catch block.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        alert = tovrani::Alert::forError(failure);
    }
    auto shown = tovrani::DialogService::shared().runAlert(alert);
    co_await std::move(shown);
}

} // namespace lumaveil
