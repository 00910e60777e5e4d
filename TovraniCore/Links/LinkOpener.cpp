/*
 * Sends links to their destination: open() refuses what isAllowed() rejects, emits a signal for
 * internal links and passes the rest to the supplied opener or to the desktop. Failures to open an
 * outside link meet in reportFailure(), which signals them on a later event loop turn. Callbacks
 * that may run after the opener is destroyed hold it through a QPointer and check it first.
 */
#include "TovraniCore/Links/LinkOpener.h"

#include "TovraniCore/Windows/WindowHelpers.h"
#include "TovraniFoundation/AppLogger.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QQmlEngine>
#include <QStandardPaths>

namespace tovrani {

namespace {

// The QPointer becomes null when its opener is destroyed, so shared() then makes a new one instead
// of returning a dangling pointer.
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
        slot = new LinkOpener(QDBusConnection::sessionBus(), {}, QCoreApplication::instance());
    return slot;
}

// The slot does not take ownership. After a null is set, the next shared() creates the default
// opener.
void LinkOpener::setShared(LinkOpener* opener)
{
    sharedSlot() = opener;
}

LinkOpener* LinkOpener::create(QQmlEngine*, QJSEngine*)
{
    LinkOpener* opener = shared();
    // Without this the QML engine would own the singleton and delete it while C++ code still
    // shares it.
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
    // openWithDesktop() reports its own failures, so its result is returned without a second
    // report.
    if (!m_openExternally)
        return openWithDesktop(url);
    if (m_openExternally(url))
        return true;
    reportFailure(url);
    return false;
}

// The queued call has this object as its context, so it is dropped if the opener is destroyed
// first.
void LinkOpener::reportFailure(const QUrl& url)
{
    logWarn(QStringLiteral("No program opened %1").arg(url.toString()));
    // After the caller's own step, as a desktop opener's answer comes.
    QMetaObject::invokeMethod(
        this, [this, url] { Q_EMIT externalOpenFailed(url); }, Qt::QueuedConnection);
}

bool LinkOpener::openWithDesktop(const QUrl& url)
{
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        if (QDesktopServices::openUrl(url))
            return true;
        reportFailure(url);
        return false;
    }
    // xdg-open ends at once with an error when no program takes the link. It has no parent: a browser
    // it runs in the foreground outlives the application.
    auto* process = new QProcess();
    process->setProgram(xdgOpen);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    // With the null device on all three streams, the child does not depend on pipes to an
    // application it may outlive.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QPointer<LinkOpener> self(this);
    // The process is the connection's context, not the opener, so it still deletes itself when the
    // opener is gone.
    connect(process, &QProcess::finished, process, [self, process, url](int exitCode, QProcess::ExitStatus status) {
        if (self && (status != QProcess::NormalExit || exitCode != 0))
            self->reportFailure(url);
        process->deleteLater();
    });
    connect(process, &QProcess::errorOccurred, process, [self, process, url](QProcess::ProcessError error) {
        // A process that failed to start never emits finished, so it is reported and deleted here.
        // A crash emits both signals and is left to the handler above, which avoids a double
        // report.
        if (error != QProcess::FailedToStart)
            return;
        if (self)
            self->reportFailure(url);
        process->deleteLater();
    });
    process->start();
    // Means only that the launch was requested; a later failure arrives through
    // externalOpenFailed.
    return true;
}

bool LinkOpener::revealInFolder(const QUrl& fileUrl)
{
    if (!fileUrl.isLocalFile() || !QFileInfo::exists(fileUrl.toLocalFile()))
        return false;
    const QString path = QFileInfo(fileUrl.toLocalFile()).absoluteFilePath();
    const QUrl target = QUrl::fromLocalFile(path);
    // For "/a/b.txt" the target is the file and the folder is "/a".
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    QPointer<LinkOpener> self(this);
    showItemsInFileManager(path, m_bus, [self, target, folder](bool isShown) {
        if (!self)
            return;
        // The signal below follows whether or not the folder was opened, and carries the item's
        // URL rather than the folder's.
        if (!isShown && self->m_openExternally)
            self->m_openExternally(folder);
        Q_EMIT self->revealFinished(target, isShown);
    });
    return true;
}

} // namespace tovrani
