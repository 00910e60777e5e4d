/*
 * Turns a page into a modal QML popup over the host's window and keeps a record of it, keyed by
 * the page, until the popup reports that it has closed. A close can come from dismiss, from the
 * page's own dismiss action or from the popup itself, and each of them ends in popupClosed, which
 * forgets the entry, frees the popup and then emits sheetDidEnd.
 */
#include "TovraniCore/Navigation/SheetPresenter.h"

#include "TovraniCore/Navigation/Environment.h"
#include "TovraniCore/Navigation/View.h"
#include "TovraniFoundation/AppLogger.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace tovrani {

SheetPresenter& SheetPresenter::shared()
{
    static auto* presenter = new PopupSheetPresenter(QCoreApplication::instance());
    return *presenter;
}

bool PopupSheetPresenter::present(QQuickItem* host, QQuickItem* page, QSizeF size)
{
    QQuickWindow* window = host ? host->window() : nullptr;
    QQmlEngine* engine = engineFor(host);
    if (!window || !engine || !page) {
        logWarn("A sheet needs a host in a window of a QML engine");
        return false;
    }
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt-project.org/imports/Tovrani/Core/SheetPopup.qml")));
    QObject* popup = component.createWithInitialProperties({
        {QStringLiteral("parent"), QVariant::fromValue<QQuickItem*>(window->contentItem())},
        {QStringLiteral("page"), QVariant::fromValue<QQuickItem*>(page)},
        {QStringLiteral("pageWidth"), size.width()},
        {QStringLiteral("pageHeight"), size.height()},
    });
    if (!popup) {
        logWarn(QStringLiteral("Could not create the sheet popup: ") + component.errorString());
        return false;
    }
    QQmlEngine::setObjectOwnership(popup, QQmlEngine::CppOwnership);
    popup->setParent(window);
    // The sheet owns its page.
    page->setParent(popup);
    m_sheets.insert(page, Sheet{popup, window});
    // Popup's closed() is reached by name: the Controls types are not public C++ API.
    connect(popup, SIGNAL(closed()), this, SLOT(popupClosed()));
    // The page's subtree can end its sheet through the environment's dismiss action.
    QPointer<QObject> target(popup);
    Environment::of(page)->setDismissAction(std::function<void()>([target] {
        if (target)
            QMetaObject::invokeMethod(target, "close");
    }));
    QMetaObject::invokeMethod(popup, "open");
    return true;
}

// Only asks the popup to close. The entry stays until closed() arrives, so attachedSheetCount
// still counts the sheet until then. A page with no entry, or whose popup is already gone, is
// ignored.
void PopupSheetPresenter::dismiss(QQuickItem* page)
{
    const auto it = m_sheets.constFind(page);
    if (it == m_sheets.cend() || !it->popup)
        return;
    QMetaObject::invokeMethod(it->popup, "close");
}

int PopupSheetPresenter::attachedSheetCount(const QQuickWindow* window) const
{
    int count = 0;
    for (const Sheet& sheet : m_sheets)
        if (sheet.popup && sheet.window == window)
            ++count;
    return count;
}

void PopupSheetPresenter::popupClosed()
{
    QObject* popup = sender();
    QQuickWindow* window = nullptr;
    for (auto it = m_sheets.begin(); it != m_sheets.end(); ++it) {
        if (it->popup == popup) {
            window = it->window;
            // Erased before the signal below, so a slot that calls attachedSheetCount gets the
            // number of sheets that remain.
            m_sheets.erase(it);
            break;
        }
    }
    // Deferred because this slot runs inside the popup's own closed() signal. The page is a child
    // of the popup and goes with it.
    popup->deleteLater();
    Q_EMIT sheetDidEnd(window);
}

} // namespace tovrani
