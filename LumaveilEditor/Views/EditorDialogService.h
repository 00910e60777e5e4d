#pragma once

// The editor's modal questions answered through the application's dialog service.

#include "TovraniCore/Navigation/DialogService.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QPointer>

#include <exception>

namespace lumaveil {

class LumaveilEditor;

// Gives the editor the dialogs it does not have yet, through the dialog service: its warning alert, the
// preview size alert, the save panel of a preview clip and the folder panel of the thumbnail export, and
// the file manager for the exported folder.
void installEditorDialogs(LumaveilEditor& editor);
// "Choose Preview Size": Small (the default button), Large, Cancel.
tovrani::Alert previewSizeAlert();
// The open panel "Select Video File" (movies only, one file); the chosen file is loaded. A cancelled
// panel changes nothing. An editor with its own file chooser uses that.
tovrani::Task<> chooseAndLoadVideo(QPointer<LumaveilEditor> editor);
// The standard alert for an error, run until dismissed.
tovrani::Task<> showErrorAlert(std::exception_ptr error);

} // namespace lumaveil
