#pragma once

// The application's alerts and open/save panels, behind one service that tests replace with
// FakeDialogService and answer. The service shows each request modally in the active window; a request
// waits until it is answered. `withErrorAlert` runs an operation and shows what it threw.

#include "TovraniFoundation/Concurrency/Task.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tovrani {

struct AlertButton {
    enum class Role { normal, defaultAction, cancel, destructive };
    QString title;
    Role role = Role::normal;
    bool operator==(const AlertButton&) const = default;
};

struct Alert {
    enum class Style { informational, warning, critical };
    QString messageText;
    QString informativeText;
    // None: one "OK" button.
    QList<AlertButton> buttons;
    Style style = Style::warning;
    bool operator==(const Alert&) const = default;

    // The alert for an error: its user-facing text and one "OK" button.
    static Alert forError(const std::exception& error);
    QList<AlertButton> effectiveButtons() const;
};

struct OpenPanelRequest {
    QString title;
    // Qt name filters ("Movies (*.mov *.mp4)").
    QStringList nameFilters;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    // The folder the panel starts in. Without one it starts in the last folder a panel of the same
    // `startLocation` was answered in, else in that user folder (XDG user dirs), else in the home folder.
    QUrl directory;
    QStandardPaths::StandardLocation startLocation = QStandardPaths::HomeLocation;
    // What the panel is for, where the chooser has room for it.
    QString message;
};

struct SavePanelRequest {
    QString title;
    QString suggestedFileName;
    QStringList nameFilters;
    // Added (as "mov") to a chosen name that does not end in it, before the dialog asks about replacing.
    QString defaultSuffix;
    // As for OpenPanelRequest.
    QUrl directory;
    QStandardPaths::StandardLocation startLocation = QStandardPaths::HomeLocation;
    QString message;
};

class DialogService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The index of the button chosen among effectiveButtons().
    virtual Task<int> runAlert(Alert alert) = 0;
    // Closes the alerts equal to `alert` that are open, for one that stopped being true while shown: each
    // answers as when dismissed (its cancel button, else its default one).
    virtual void withdrawAlert(const Alert& alert) = 0;
    // The chosen files or folders; empty when cancelled.
    virtual Task<QList<QUrl>> runOpenPanel(OpenPanelRequest request) = 0;
    // The chosen destination; none when cancelled.
    virtual Task<std::optional<QUrl>> runSavePanel(SavePanelRequest request) = 0;

    // The application's service: made on first use, or the one installed (tests install a fake first).
    static DialogService& shared();
    static void setShared(DialogService* service);
};

// The answer of one Qt Quick dialog, reached by the dialog's `finished` signal.
class DialogAnswer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    int index() const { return m_index; }
    const QList<QUrl>& urls() const { return m_urls; }

public Q_SLOTS:
    void finishWithIndex(int index)
    {
        m_index = index;
        Q_EMIT finished();
    }
    void finishWithUrls(const QVariant& urls)
    {
        for (const QVariant& url : urls.toList())
            m_urls << url.toUrl();
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();

private:
    int m_index = 0;
    QList<QUrl> m_urls;
};

// Shows requests as Qt Quick dialogs in the active window: alerts in the window; file dialogs are the
// platform theme's chooser where it offers one (the desktop portal's, GTK's), else Qt Quick's own. A file
// dialog that cannot be made or shown is an alert saying so, and answers as cancelled.
class QuickDialogService : public DialogService {
    Q_OBJECT

public:
    using DialogService::DialogService;

    // The engine that makes the dialogs; without one, the active window's engine.
    void setEngine(QQmlEngine* engine) { m_engine = engine; }
    // The QML modules Qt Quick's own file dialog needs, checked before one is made (tests name a missing
    // one); by default the ones Qt Quick Dialogs imports.
    void setFileDialogModules(QStringList modules) { m_fileDialogModules = std::move(modules); }

    Task<int> runAlert(Alert alert) override;
    void withdrawAlert(const Alert& alert) override;
    Task<QList<QUrl>> runOpenPanel(OpenPanelRequest request) override;
    Task<std::optional<QUrl>> runSavePanel(SavePanelRequest request) override;

private:
    struct OpenAlert {
        Alert alert;
        QPointer<QObject> dialog;
    };
    // A popup is placed on the window's content item; a window dialog is given the window.
    enum class DialogKind { popup, window };
    // Null when the dialog cannot be made; `problem` then says why.
    QObject* createDialog(const QByteArray& qml, const QVariantMap& properties, DialogKind kind, QString* problem = nullptr);
    // The first module of the file dialog's that cannot be imported, or empty.
    QString missingFileDialogModule(QQmlEngine& engine) const;
    Task<QList<QUrl>> runFileDialog(QByteArray qml, QVariantMap properties);

    // The folder a panel of this start location begins in, and the one it was answered in.
    QUrl startFolder(const QUrl& directory, QStandardPaths::StandardLocation location) const;
    void rememberFolder(QStandardPaths::StandardLocation location, const QList<QUrl>& chosen, bool chosenAreFolders);

    QPointer<QQmlEngine> m_engine;
    std::optional<QStringList> m_fileDialogModules;
    QHash<int, QUrl> m_lastFolders;
    QList<OpenAlert> m_openAlerts;
};

// A service for tests: records every request and answers from a script; a request without a scripted
// answer waits until the test answers it.
class FakeDialogService : public DialogService {
    Q_OBJECT

public:
    using DialogService::DialogService;

    void scriptAlertAnswer(int buttonIndex) { m_alertAnswers.push_back(buttonIndex); }
    void scriptOpenAnswer(QList<QUrl> urls) { m_openAnswers.push_back(std::move(urls)); }
    void scriptSaveAnswer(std::optional<QUrl> url) { m_saveAnswers.push_back(std::move(url)); }
    // Answers the oldest waiting request of that kind; false when none waits.
    bool answerAlert(int buttonIndex);
    bool answerOpenPanel(QList<QUrl> urls);
    bool answerSavePanel(std::optional<QUrl> url);

    const QList<Alert>& alerts() const { return m_alerts; }
    const QList<OpenPanelRequest>& openPanels() const { return m_openPanels; }
    const QList<SavePanelRequest>& savePanels() const { return m_savePanels; }
    int waitingCount() const;

    Task<int> runAlert(Alert alert) override;
    void withdrawAlert(const Alert& alert) override;
    Task<QList<QUrl>> runOpenPanel(OpenPanelRequest request) override;
    Task<std::optional<QUrl>> runSavePanel(SavePanelRequest request) override;

Q_SIGNALS:
    void requested();
    void answered();

private:
    template <typename T>
    struct Waiter {
        std::optional<T> answer;
    };
    struct WaitingAlert {
        Alert alert;
        std::shared_ptr<Waiter<int>> waiter;
    };

    QList<Alert> m_alerts;
    QList<OpenPanelRequest> m_openPanels;
    QList<SavePanelRequest> m_savePanels;
    std::deque<int> m_alertAnswers;
    std::deque<QList<QUrl>> m_openAnswers;
    std::deque<std::optional<QUrl>> m_saveAnswers;
    std::deque<WaitingAlert> m_waitingAlerts;
    std::deque<std::shared_ptr<Waiter<QList<QUrl>>>> m_waitingOpens;
    std::deque<std::shared_ptr<Waiter<std::optional<QUrl>>>> m_waitingSaves;
};

// Starts `operation` at once. What it throws is logged once and shown once in an alert of the shared
// dialog service; the returned task ends when the operation ended or the alert was dismissed, and never
// fails. The caller may drop it.
Task<> withErrorAlert(std::function<Task<>()> operation);

} // namespace tovrani
