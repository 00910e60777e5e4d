/*
 * Turns a library-opening error into an alert and shows it before the main window exists.
 * storeAlert() builds the text and buttons from the error's reason and path; present() makes a
 * small window, runs the alert and repeats it after each request to open the folder. The two are
 * tied by button order: present() takes index 1 as that request.
 */
#include "Lumaveil/App/Launch/StartUpFailure.h"

#include "Lumaveil/Store/DataStore.h"
#include "TovraniFoundation/AppLogger.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <memory>

namespace lumaveil::StartUpFailure {

namespace {

QString reasonText(const DataStoreError& error)
{
    switch (error.reason()) {
    case DataStoreError::Reason::notADatabase: return QStringLiteral("The library file is damaged or is not a Lumaveil library.");
    case DataStoreError::Reason::damaged: return QStringLiteral("The library file is damaged: part of it can't be read.");
    case DataStoreError::Reason::newerVersion: return QStringLiteral("The library file was saved by a newer version of Lumaveil.");
    case DataStoreError::Reason::readOnly: return QStringLiteral("The library file is read-only, so Lumaveil can't save to it.");
    case DataStoreError::Reason::cannotOpen: return QStringLiteral("The library file can't be opened.");
    // Has no fixed sentence, so the error's own description is appended below.
    case DataStoreError::Reason::other: break;
    }
    return QStringLiteral("The library can't be used: ") + error.localizedDescription();
}

QString adviceText(DataStoreError::Reason reason)
{
    switch (reason) {
    case DataStoreError::Reason::newerVersion:
        return QStringLiteral("Quit, then open it with the newer version of Lumaveil, or move the file aside to start with an empty library.");
    case DataStoreError::Reason::readOnly: return QStringLiteral("Quit, then give your account write access to the file and its folder.");
    // Shared by the damaged, unopenable and unrecognised files and by the other errors.
    default: return QStringLiteral("Quit, then restore the file from a backup, or move it aside to start with an empty library.");
    }
}

// Compiled from memory by present(), so showing the alert needs no QML file to be loaded for this
// window.
const QByteArray windowQml = R"(
import QtQuick
Window {
    objectName: "startUpFailureWindow"
    title: "Lumaveil"
    width: 560
    height: 360
    visible: true
}
)";

} // namespace

tovrani::Alert storeAlert(const DataStoreError& error)
{
    tovrani::Alert alert;
    alert.style = tovrani::Alert::Style::critical;
    alert.messageText = QStringLiteral("Lumaveil can't open its library");
    QStringList paragraphs{reasonText(error)};
    // Without a path both the file paragraph and the folder button are left out, leaving Quit as
    // the single button.
    if (!error.storePath().isEmpty())
        paragraphs << QStringLiteral("File: ") + error.storePath();
    paragraphs << QStringLiteral("Nothing was changed: the file is left as it was.") << adviceText(error.reason());
    alert.informativeText = paragraphs.join(QStringLiteral("\n\n"));
    alert.buttons = {{QStringLiteral("Quit"), tovrani::AlertButton::Role::defaultAction}};
    // Has to stay second: its position gives it the index 1 that present() tests for.
    if (!error.storePath().isEmpty())
        alert.buttons.append({QStringLiteral("Open Folder"), tovrani::AlertButton::Role::normal});
    return alert;
}

void present(const tovrani::Alert& alert, const QString& file, const std::function<void(const QUrl& file)>& openFolder)
{
    // The main window does not exist yet: the alert gets a window of its own.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(windowQml, QUrl(QStringLiteral("qrc:/lumaveil/StartUpFailure.qml")));
    // Declared after the engine and the component, so it is destroyed before them when the
    // function returns.
    std::unique_ptr<QObject> window(component.create());
    if (auto* quick = qobject_cast<QQuickWindow*>(window.get()))
        quick->requestActivate();
    else
        tovrani::logError(QStringLiteral("Could not make the window of the start-up alert: ") + component.errorString());
    for (;;) {
        const int chosen = tovrani::waitFor(tovrani::DialogService::shared().runAlert(alert));
        // Quit, at index 0, and any other result except 1 end the loop, as does an empty file.
        if (chosen != 1 || file.isEmpty())
            return;
        if (openFolder)
            openFolder(QUrl::fromLocalFile(file));
    }
}

} // namespace lumaveil::StartUpFailure
