#include "LumaveilEditor/Views/EditorDialogService.h"

#include "LumaveilEditor/LumaveilEditor.h"

#include "TovraniCore/Navigation/DialogService.h"
#include "TovraniFoundation/AppLogger.h"

namespace lumaveil {

void installEditorDialogs(LumaveilEditor& editor)
{
    if (editor.dialogs.showWarning)
        return;
    editor.dialogs.showWarning = [](QString message, QString informativeText) -> tovrani::Task<> {
        tovrani::Alert alert;
        alert.messageText = message;
        alert.informativeText = informativeText;
        alert.style = tovrani::Alert::Style::warning;
        auto shown = tovrani::DialogService::shared().runAlert(alert);
        co_await std::move(shown);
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
    auto panel = tovrani::DialogService::shared().runOpenPanel(request);
    const QList<QUrl> urls = co_await std::move(panel);
    if (!editor || urls.isEmpty() || !urls.first().isLocalFile())
        co_return;
    editor->loadVideo(urls.first().toLocalFile());
}

tovrani::Task<> showErrorAlert(std::exception_ptr error)
{
    tovrani::Alert alert;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        alert = tovrani::Alert::forError(failure);
    }
    auto shown = tovrani::DialogService::shared().runAlert(alert);
    co_await std::move(shown);
}

} // namespace lumaveil
