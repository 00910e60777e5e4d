/*
 * Helpers for showing content in a sheet, moving items between containers and showing files in the
 * desktop's file manager. The item helpers pair each change of parent with the fill constraints:
 * embed first dislodges the child, which drops the old ones, then activates new ones in the
 * container. Null arguments make the item helpers return without effect.
 */
#include "TovraniCore/Windows/WindowHelpers.h"

#include "TovraniCore/Links/LinkOpener.h"
#include "TovraniCore/Navigation/Environment.h"
#include "TovraniCore/Views/LayoutConstraints.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QUuid>

namespace tovrani {

void presentSheet(QQuickWindow* window, QQuickItem* content, const std::optional<QString>&, QSizeF size, SheetPresenter& presenter)
{
    if (!window || !content)
        return;
    // The dismiss action may be kept longer than either object, so it holds both weakly and does
    // nothing once one is gone.
    QPointer<SheetPresenter> guardedPresenter(&presenter);
    QPointer<QQuickItem> guardedContent(content);
    const auto dismiss = [guardedPresenter, guardedContent] {
        if (guardedPresenter && guardedContent)
            guardedPresenter->dismiss(guardedContent);
    };
    // QML content finds it as Environment.dismissAction; a SheetView gets it as its own. Items made
    // outside QML are left alone: looking up the attached type before the module is loaded fails.
    if (Environment* environment = qmlContext(content) ? Environment::of(content) : nullptr)
        environment->setDismissAction(std::function<void()>(dismiss));
    if (auto* view = dynamic_cast<SheetView*>(content))
        view->dismissAction = dismiss;
    presenter.present(window->contentItem(), content, size);
}

void embed(QQuickItem* child, QQuickItem* container, Ordering ordering, QQuickItem* sibling)
{
    // A child already in the container is left as it is, including its stacking order.
    if (!child || !container || child->parentItem() == container)
        return;
    dislodgeFromParent(child);
    child->setParentItem(container);
    // Stacking needs siblings under one parent, so a sibling from elsewhere is ignored. With no
    // usable sibling, `above` needs no step: setParentItem already put the child last, on top.
    if (sibling && sibling->parentItem() == container && sibling != child) {
        if (ordering == Ordering::above)
            child->stackAfter(sibling);
        else
            child->stackBefore(sibling);
    } else if (ordering == Ordering::below) {
        // With items a and b in the container, the new child c makes the list a, b, c; stacking it
        // before a gives c, a, b.
        const QList<QQuickItem*> children = container->childItems();
        if (!children.isEmpty() && children.first() != child)
            child->stackBefore(children.first());
    }
    activateConstraints(child, ConstraintsSet::fillSuperview);
}

void dislodgeFromParent(QQuickItem* child)
{
    if (!child || !child->parentItem())
        return;
    deactivateConstraints(child, ConstraintsSet::fillSuperview);
    child->setParentItem(nullptr);
}

void showItemsInFileManager(const QString& path, QDBusConnection bus, std::function<void(bool)> finished)
{
    // Here the callback runs before the function returns; otherwise it runs later, when the reply
    // arrives.
    if (path.isEmpty() || !bus.isConnected()) {
        if (finished)
            finished(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The method takes URIs, so a relative path is made absolute and encoded, a space becoming
    // %20. The second argument is a startup id, new for each call.
    call << QStringList{QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)}
         << QUuid::createUuid().toString(QUuid::WithoutBraces);
    // No reply within 5000 ms counts as an error and reports false. The watcher has no parent, so
    // it deletes itself once finished.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [finished](QDBusPendingCallWatcher* done) {
        if (finished)
            finished(!done->isError());
        done->deleteLater();
    });
}

void showInFileManager(const QString& path)
{
    if (!path.isEmpty())
        LinkOpener::shared()->revealInFolder(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

} // namespace tovrani
