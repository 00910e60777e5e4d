#pragma once

// What the main window's QML reaches of the application: the router, the navigation view's state, the
// menu commands. The application (or a test) installs one before the window is made.

#include "Lumaveil/App/Menus/MenuManager.h"
#include "Lumaveil/App/Root/AppNavigationModel.h"
#include "Lumaveil/App/Root/ContentViewModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace lumaveil {

class AppNavigationModel;
class ContentViewModel;
class HelpMenuActions;
class MainSettings;
class MenuManager;
class Router;

class AppShell : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject* router READ routerObject CONSTANT)
    Q_PROPERTY(lumaveil::AppNavigationModel* navigation READ navigation CONSTANT)
    Q_PROPERTY(lumaveil::MenuManager* menus READ menus CONSTANT)
    Q_PROPERTY(lumaveil::HelpMenuActions* help READ help CONSTANT)
    Q_PROPERTY(QObject* sidebarModel READ sidebarModel CONSTANT)
    Q_PROPERTY(bool showsSidebarMenu READ showsSidebarMenu CONSTANT)

public:
    AppShell(Router& router, AppNavigationModel& navigation, MenuManager& menus, HelpMenuActions& help, QObject* sidebarModel = nullptr,
        bool showsSidebarMenu = true, QObject* parent = nullptr);
    ~AppShell() override;

    static AppShell* shared();
    static void setShared(AppShell* shell);
    static AppShell* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    Router& router() const { return m_router; }
    QObject* routerObject() const;
    AppNavigationModel* navigation() const { return &m_navigation; }
    MenuManager* menus() const { return &m_menus; }
    HelpMenuActions* help() const { return &m_help; }
    // The sidebar's model; null lets the sidebar make its own.
    QObject* sidebarModel() const { return m_sidebarModel; }
    bool showsSidebarMenu() const { return m_showsSidebarMenu; }

    // The detail column's stack for a view made on `context`'s engine; it lives as long as the view.
    Q_INVOKABLE lumaveil::ContentViewModel* makeContentViewModel(QObject* context);

    // Shows an application-level alert through the dialog service, in the active window.
    static void presentAlert(const AppAlert& alert);

private:
    Router& m_router;
    AppNavigationModel& m_navigation;
    MenuManager& m_menus;
    HelpMenuActions& m_help;
    QPointer<QObject> m_sidebarModel;
    bool m_showsSidebarMenu = true;
};

} // namespace lumaveil
