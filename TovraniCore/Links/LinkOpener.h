#pragma once

// The one way out of the application to a link: https goes to the desktop's browser, our own
// "lumaveil:" links stay inside (internalLinkRequested), anything else is refused. Reveal-in-folder asks
// the desktop's file manager (org.freedesktop.FileManager1 ShowItems), else opens the containing folder.

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace tovrani {

class LinkOpener : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using ExternalOpener = std::function<bool(const QUrl&)>;

    // `openExternally` hands a URL to the desktop and says whether it took it; without one, the desktop's
    // own opener (xdg-open, else QDesktopServices) does, and its failure is reported afterwards.
    LinkOpener(QDBusConnection bus, ExternalOpener openExternally, QObject* parent = nullptr);

    static LinkOpener* shared();
    static void setShared(LinkOpener* opener);
    static LinkOpener* create(QQmlEngine*, QJSEngine*);

    static QStringList externalSchemes() { return {QStringLiteral("https")}; }
    static QString internalScheme() { return QStringLiteral("lumaveil"); }
    static bool isAllowed(const QUrl& url);

    // True when the link was handed on (outside or inside); false for a refused or invalid link.
    Q_INVOKABLE bool open(const QUrl& url);
    // Shows a local file or folder selected in the file manager; false for anything not a local path.
    Q_INVOKABLE bool revealInFolder(const QUrl& fileUrl);

Q_SIGNALS:
    void internalLinkRequested(const QUrl& url);
    // No program of the desktop opened an outside link (no browser, or the opener failed).
    void externalOpenFailed(const QUrl& url);
    // The file manager answered a reveal (shown by it or through the fallback).
    void revealFinished(const QUrl& fileUrl, bool viaFileManager);

private:
    bool openWithDesktop(const QUrl& url);
    void reportFailure(const QUrl& url);

    QDBusConnection m_bus;
    ExternalOpener m_openExternally;
};

} // namespace tovrani
