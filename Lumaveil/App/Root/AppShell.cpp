/*
 * Holds the one application object that QML reaches as a singleton, and hands out the detail
 * column's model and application alerts. setShared() has to run before QML first asks for the
 * singleton, because create() returns the installed shell and never makes one.
 */
#include "Lumaveil/App/Root/AppShell.h"

#include "Lumaveil/App/Menus/MenuManager.h"
#include "Lumaveil/App/Root/AppNavigationModel.h"
#include "Lumaveil/App/Root/ContentViewModel.h"
#include "Lumaveil/App/Routing/Router.h"
#include "TovraniCore/Navigation/DialogService.h"

#include <QQmlEngine>

namespace lumaveil {

namespace {
// A QPointer turns null when the shell is destroyed, so shared() cannot return a dangling pointer.
QPointer<AppShell> sharedShell;
}

AppShell::AppShell(Router& router, AppNavigationModel& navigation, MenuManager& menus, HelpMenuActions& help, QObject* sidebarModel,
    bool showsSidebarMenu, QObject* parent)
    : QObject(parent)
    , m_router(router)
    , m_navigation(navigation)
    , m_menus(menus)
    , m_help(help)
    , m_sidebarModel(sidebarModel)
    , m_showsSidebarMenu(showsSidebarMenu)
{
}

AppShell::~AppShell() = default;

AppShell* AppShell::shared()
{
    return sharedShell;
}

void AppShell::setShared(AppShell* shell)
{
    sharedShell = shell;
}

AppShell* AppShell::create(QQmlEngine*, QJSEngine*)
{
    AppShell* shell = shared();
    // The engine would otherwise own the singleton and delete it together with itself.
    if (shell)
        QQmlEngine::setObjectOwnership(shell, QQmlEngine::CppOwnership);
    return shell;
}

QObject* AppShell::routerObject() const
{
    return &m_router;
}

ContentViewModel* AppShell::makeContentViewModel(QObject* context)
{
    QQmlEngine* engine = qmlEngine(context);
    if (!engine)
        return nullptr;
    auto* model = new ContentViewModel(m_router, *engine, context);
    QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
    return model;
}

void AppShell::presentAlert(const AppAlert& alert)
{
    // The alert is a parameter and not a capture: parameters live in the coroutine frame, while
    // captures would go with the temporary lambda.
    tovrani::spawn(
        [](tovrani::Alert alert) -> tovrani::Task<> {
            auto answer = tovrani::DialogService::shared().runAlert(std::move(alert));
            co_await std::move(answer);
        }(AppAlerts::dialogAlert(alert)),
        QStringLiteral("Application alert"));
}

} // namespace lumaveil
