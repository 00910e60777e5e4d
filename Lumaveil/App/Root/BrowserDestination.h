#pragma once

// The page of one route: which page shows it, what the page is given, and the page's identity.

#include "Lumaveil/App/Routing/BrowserRoute.h"
#include "Lumaveil/Store/MainSettings.h"

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <set>

namespace lumaveil {

class BrowserDestination : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made for a route")
    Q_PROPERTY(QString pageKind READ pageKind CONSTANT)
    Q_PROPERTY(QString routeID READ routeID CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString identity READ identity CONSTANT)
    Q_PROPERTY(bool isVisible READ isVisible WRITE setVisible NOTIFY isVisibleChanged)
    Q_PROPERTY(QString navigationTitle READ navigationTitle WRITE setNavigationTitle NOTIFY navigationTitleChanged)
    Q_PROPERTY(bool titlebarTransparent READ titlebarTransparent WRITE setTitlebarTransparent NOTIFY titlebarChanged)
    Q_PROPERTY(bool titlebarOverPicture READ titlebarOverPicture WRITE setTitlebarOverPicture NOTIFY titlebarChanged)
    Q_PROPERTY(QQmlComponent* toolbarTrailingContent READ toolbarTrailingContent WRITE setToolbarTrailingContent NOTIFY toolbarTrailingContentChanged)

public:
    explicit BrowserDestination(BrowserRoute route, QObject* parent = nullptr);

    const BrowserRoute& route() const { return m_route; }
    QString pageKind() const { return pageKind(m_route); }
    QString routeID() const { return m_route.id(); }
    QString title() const { return m_route.title(); }
    QString identity() const { return identity(m_route); }
    // True while the page is on screen (it then drives the titlebar).
    bool isVisible() const { return m_isVisible; }
    void setVisible(bool visible);
    // The page's own title, which the window shows while the page is on top ("" for none).
    const QString& navigationTitle() const { return m_navigationTitle; }
    void setNavigationTitle(const QString& title);
    // The page asks for a transparent title bar (it rests at its top under the bar).
    bool titlebarTransparent() const { return m_titlebarTransparent; }
    void setTitlebarTransparent(bool transparent);
    // What a transparent bar shows is a picture (a hero's): the bar then shades it and its items draw light.
    bool titlebarOverPicture() const { return m_titlebarOverPicture; }
    void setTitlebarOverPicture(bool overPicture);
    // What the page puts in the title bar's right-hand group; null for nothing.
    QQmlComponent* toolbarTrailingContent() const { return m_toolbarTrailingContent; }
    void setToolbarTrailingContent(QQmlComponent* content);

    // "discover", "browse", "editor", "library", "feedback", "settings", "lumaveilDetail", "userProfile",
    // "playlists" or "playlistDetail".
    static QString pageKind(const BrowserRoute& route);
    // The categories whose identifier is exactly `identifier`.
    static std::set<LumaveilCategory> categories(const QString& identifier);
    static QString categoryIdentifier(LumaveilCategory category);
    // "lumaveilSequence:<selected>:<name>,<name>,…"
    static QString sequenceIdentifier(const std::vector<LumaveilRecord>& lumaveils, const QString& selectedLumaveilID);
    // Detail pages: "lumaveil:<record name>" or the sequence identifier; other pages: their route id.
    static QString identity(const BrowserRoute& route);

Q_SIGNALS:
    void isVisibleChanged();
    void navigationTitleChanged();
    void titlebarChanged();
    void toolbarTrailingContentChanged();

private:
    BrowserRoute m_route;
    bool m_isVisible = false;
    QString m_navigationTitle;
    bool m_titlebarTransparent = false;
    bool m_titlebarOverPicture = false;
    QPointer<QQmlComponent> m_toolbarTrailingContent;
};

} // namespace lumaveil
