#pragma once

// The editor's modal questions answered through the application's dialog service.

#include "TovraniFoundation/Concurrency/Task.h"

#include <QPointer>

#include <exception>

namespace lumaveil {

class LumaveilEditor;

// Gives the editor a warning alert through the dialog service, unless it already has one.
void installEditorDialogs(LumaveilEditor& editor);
// The open panel "Select Video File" (movies only, one file); the chosen file is loaded. A cancelled
// panel changes nothing. An editor with its own file chooser uses that.
tovrani::Task<> chooseAndLoadVideo(QPointer<LumaveilEditor> editor);
// The standard alert for an error, run until dismissed.
tovrani::Task<> showErrorAlert(std::exception_ptr error);

} // namespace lumaveil
