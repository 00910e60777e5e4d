#pragma once
// A failure that stops the application before its window: the local store that cannot be used. The user
// is told what is wrong, where the file is and that nothing was changed, in an alert over a small window
// of its own, and chooses between "Quit" and "Open Folder".

#include "TovraniCore/Navigation/DialogService.h"

#include <QString>
#include <QUrl>

#include <functional>

namespace lumaveil {

class DataStoreError;

namespace StartUpFailure {

// "Quit" (index 0, the default) and "Open Folder" (index 1, only when there is a file to show).
tovrani::Alert storeAlert(const DataStoreError& error);

// Shows `alert` through the application's dialog service until "Quit" is chosen; "Open Folder" hands the
// file to `openFolder` and shows the alert again. Returns when the user quit.
void present(const tovrani::Alert& alert, const QString& file, const std::function<void(const QUrl& file)>& openFolder);

} // namespace StartUpFailure

} // namespace lumaveil
