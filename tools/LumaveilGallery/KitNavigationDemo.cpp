/*
 * Drives three navigation coordinators, a stack, a split view and a sheet, with one kind of route
 * that carries a page name. The coordinators are given the same registration function, which turns
 * a route into a QML item built from the text below. The stack is itself the content of the split
 * view's detail pane, so it has to be created before the split view and outlive it. The sheet's
 * coordinator is created on demand when a sheet is presented.
 */
#include "tools/LumaveilGallery/KitNavigationDemo.h"

#include "TovraniCore/Navigation/NavigationRouter.h"
#include "TovraniCore/Navigation/Route.h"
#include "TovraniCore/Navigation/SheetController.h"
#include "TovraniCore/Navigation/SplitViewController.h"
#include "TovraniCore/Navigation/StackNavigationController.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace lumaveil {

namespace {

// The demo's pages, by name.
struct GalleryPage {
    // The name is the route's whole identity: equality, hash and description are based on it, so
    // two pages with the same name count as the same route.
    QString name;
    bool operator==(const GalleryPage&) const = default;
};
// The page "Root" is described as galleryPage(Root).
QString routeDescription(const GalleryPage& page)
{
    return QStringLiteral("galleryPage(") + page.name + QLatin1Char(')');
}
// Must stay in step with operator==: a field added to the comparison may be added here, but equal
// pages have to keep equal hashes.
size_t qHash(const GalleryPage& page, size_t seed = 0)
{
    return ::qHash(page.name, seed);
}

tovrani::Route galleryPage(const char* name)
{
    return tovrani::Route(GalleryPage{QString::fromLatin1(name)});
}

// One component serves the sidebar, the plain pages and the sheet, told apart by kind. The comma
// expression in color reads Theme.isDark for its side effect alone: the binding then depends on it
// and is evaluated again when the appearance changes.
const char* pageQml = R"(
import QtQuick
import QtQuick.Controls
import Tovrani.Core
Rectangle {
    property string title
    property string kind
    implicitWidth: 400
    implicitHeight: 300
    color: kind === "sidebar" ? (Theme.isDark, Theme.materialColor(7)) : Theme.controlBackgroundColor
    Text {
        anchors.centerIn: parent
        text: title
        font: Theme.title2Font
        color: Theme.labelColor
        textFormat: Text.PlainText
    }
    Button {
        objectName: kind === "sheet" ? "kitSheetClose" : ""
        visible: kind === "sheet"
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottomMargin: Theme.spacingLarge
        text: "Close"
        onClicked: Environment.dismiss()
    }
}
)";

} // namespace

// The stack comes first because the split view's "Detail" route resolves to the stack's
// controller.
KitNavigationDemo::KitNavigationDemo(QObject* parent) : QObject(parent)
{
    m_stack = std::make_unique<tovrani::StackNavigationCoordinator>(
        tovrani::Routes{galleryPage("Root")}, [this](tovrani::NavigationRouter& router) { registerPages(router); });
    m_stack->push(galleryPage("Pushed"));
    m_split = std::make_unique<tovrani::SplitViewCoordinator>(
        tovrani::Routes{galleryPage("Sidebar"), galleryPage("Detail")}, [this](tovrani::NavigationRouter& router) { registerPages(router); });
}

KitNavigationDemo::~KitNavigationDemo()
{
    // The sheet first, then the panes, then the stack they show.
    m_sheets.reset();
    m_split.reset();
    m_stack.reset();
}

void KitNavigationDemo::registerPages(tovrani::NavigationRouter& router)
{
    // "Detail" hands out the existing stack controller; the other names get a new item on each
    // call.
    router.navigationDestination<GalleryPage>([this](const GalleryPage& page) -> QQuickItem* {
        if (page.name == QLatin1String("Detail"))
            return m_stack->controller();
        const QString kind = page.name == QLatin1String("Sidebar") ? QStringLiteral("sidebar")
                             : page.name == QLatin1String("Sheet") ? QStringLiteral("sheet")
                                                                   : QStringLiteral("page");
        return makePage(page.name, kind);
    });
}

// Returns an item in each case, a bare one if the page cannot be built, so the router is not
// handed null.
QQuickItem* KitNavigationDemo::makePage(const QString& name, const QString& kind)
{
    // Null as long as this object is not tied to a QML engine, for instance when it is created
    // from plain C++.
    QQmlEngine* engine = qmlEngine(this);
    if (!engine)
        return new QQuickItem;
    QQmlComponent component(engine);
    component.setData(pageQml, QUrl(QStringLiteral("qrc:/gallery/KitDemoPage.qml")));
    // Initial properties are set before the bindings are first evaluated, so the page does not
    // start with an empty kind.
    QObject* object = component.createWithInitialProperties({{QStringLiteral("title"), name}, {QStringLiteral("kind"), kind}});
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        delete object;
        return new QQuickItem;
    }
    item->setObjectName(QStringLiteral("kitPage-") + name);
    // Without this the QML engine's garbage collector could delete an item that C++ code still
    // uses.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    return item;
}

QQuickItem* KitNavigationDemo::splitController() const
{
    return m_split->controller();
}

QObject* KitNavigationDemo::stack() const
{
    return m_stack.get();
}

// Presenting again replaces the earlier coordinator; the new one is constructed before the old one
// is destroyed.
void KitNavigationDemo::presentSheet(QQuickItem* host)
{
    if (!host)
        return;
    m_sheets = std::make_unique<tovrani::SheetCoordinator>(
        host, tovrani::Routes{galleryPage("Sheet")}, [this](tovrani::NavigationRouter& router) { registerPages(router); });
}

// Removes the routes but keeps the coordinator, which lives until the next sheet is presented or
// the demo is destroyed.
void KitNavigationDemo::dismissSheet()
{
    if (m_sheets)
        m_sheets->removeAll();
}

} // namespace lumaveil
