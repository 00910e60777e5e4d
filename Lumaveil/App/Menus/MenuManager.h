#pragma once

// The main menu's application-level commands. The menu bar itself is qml/MainMenuBar.qml; each item
// calls one of these. What a command reaches (router, updater, about window, dialogs, links) is handed in
// by the application, so tests give their own.

#include "Lumaveil/App/Launch/AppAlerts.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace lumaveil {

class Router;

class MenuManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through AppShell")
    Q_PROPERTY(QString applicationName READ applicationName CONSTANT)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    // "Check for Updates..." or, without an update feed, what brings updates instead.
    Q_PROPERTY(QString checkForUpdatesTitle READ checkForUpdatesTitle NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool canShowAbout READ canShowAbout CONSTANT)

public:
    struct Hooks {
        std::function<void()> showAbout;
        std::function<void()> checkForUpdates;
        std::function<bool()> canCheckForUpdates;
        std::function<void()> createNewLumaveil;
    };

    explicit MenuManager(Hooks hooks, QObject* parent = nullptr);

    // The main bundle's "CFBundleName", else "App".
    static QString applicationName();
    bool canCheckForUpdates() const { return m_hooks.canCheckForUpdates && m_hooks.canCheckForUpdates(); }
    bool canShowAbout() const { return bool(m_hooks.showAbout); }
    QString checkForUpdatesTitle() const
    {
        return canCheckForUpdates() ? QStringLiteral("Check for Updates...") : QStringLiteral("Updates Come with the Package");
    }

    Q_INVOKABLE void showAbout();
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void createNewLumaveil();
    // The label a menu item shows for its key ("Ctrl+Shift+Z"); "" for none.
    Q_INVOKABLE static QString shortcutText(const QVariant& sequence);
    // The updater's state may have changed.
    void refreshUpdateState() { Q_EMIT canCheckForUpdatesChanged(); }

Q_SIGNALS:
    void canCheckForUpdatesChanged();

private:
    Hooks m_hooks;
};

// The target of the Help menu's three items.
class HelpMenuActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through AppShell")
    Q_PROPERTY(bool extraDebugLoggingEnabled READ extraDebugLoggingEnabled NOTIFY extraDebugLoggingEnabledChanged)

public:
    struct Hooks {
        std::function<QUrl()> websiteURL;
        std::function<void(const QUrl&)> openURL;
        std::function<void()> reportProblem;
        std::function<bool()> isExtraDebugLoggingEnabled;
        std::function<void(bool)> setExtraDebugLoggingEnabled;
        std::function<void(const AppAlert&)> showAlert;
    };

    explicit HelpMenuActions(Hooks hooks, QObject* parent = nullptr);

    // The item's state, read when the menu is made.
    bool extraDebugLoggingEnabled() const { return m_extraDebugLoggingEnabled; }

    Q_INVOKABLE void visitWebsite();
    Q_INVOKABLE void reportProblem();
    // The item was chosen while its state was `itemIsOn`; returns the new state.
    Q_INVOKABLE bool toggleExtraDebugLogging(bool itemIsOn);

Q_SIGNALS:
    void extraDebugLoggingEnabledChanged();

private:
    Hooks m_hooks;
    bool m_extraDebugLoggingEnabled = false;
};

} // namespace lumaveil
