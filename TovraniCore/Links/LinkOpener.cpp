#include "TovraniCore/Links/LinkOpener.h"

#include "TovraniCore/Windows/WindowHelpers.h"
#include "TovraniFoundation/AppLogger.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QQmlEngine>

namespace tovrani {

namespace {

QPointer<LinkOpener>& sharedSlot()
{
    static QPointer<LinkOpener> opener;
    return opener;
}

} // namespace

LinkOpener::LinkOpener(QDBusConnection bus, ExternalOpener openExternally, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_openExternally(std::move(openExternally))
{
}

LinkOpener* LinkOpener::shared()
{
    QPointer<LinkOpener>& slot = sharedSlot();
    if (!slot)
        slot = new LinkOpener(
            QDBusConnection::sessionBus(), [](const QUrl& url) { return QDesktopServices::openUrl(url); }, QCoreApplication::instance());
    return slot;
}

void LinkOpener::setShared(LinkOpener* opener)
{
    sharedSlot() = opener;
}

LinkOpener* LinkOpener::create(QQmlEngine*, QJSEngine*)
{
    LinkOpener* opener = shared();
    QQmlEngine::setObjectOwnership(opener, QQmlEngine::CppOwnership);
    return opener;
}

bool LinkOpener::isAllowed(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == internalScheme())
        return true;
    // An outside link must name a host: "https:foo" is not a web address.
    return externalSchemes().contains(scheme) && !url.host().isEmpty();
}

bool LinkOpener::open(const QUrl& url)
{
    if (!isAllowed(url)) {
        logWarn(QStringLiteral("Refused to open a link with the scheme \"%1\"").arg(url.scheme()));
        return false;
    }
    if (url.scheme().toLower() == internalScheme()) {
        Q_EMIT internalLinkRequested(url);
        return true;
    }
    return m_openExternally && m_openExternally(url);
}

bool LinkOpener::revealInFolder(const QUrl& fileUrl)
{
    if (!fileUrl.isLocalFile() || !QFileInfo::exists(fileUrl.toLocalFile()))
        return false;
    const QString path = QFileInfo(fileUrl.toLocalFile()).absoluteFilePath();
    const QUrl target = QUrl::fromLocalFile(path);
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    QPointer<LinkOpener> self(this);
    showItemsInFileManager(path, m_bus, [self, target, folder](bool isShown) {
        if (!self)
            return;
        if (!isShown && self->m_openExternally)
            self->m_openExternally(folder);
        Q_EMIT self->revealFinished(target, isShown);
    });
    return true;
}

} // namespace tovrani
