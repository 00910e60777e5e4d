#pragma once

// The detail column's navigation stack: the router's base route at the root and its navigation path
// above it, kept in step both ways (the stack's back action removes the router's last route). Its
// `navigationTitle` is the title of the page on top, for the window's title; the
// page on top also says how the title bar looks and what its right-hand group holds.

#include <QObject>
#include <QList>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace tovrani {
class StackNavigationCoordinator;
}

namespace lumaveil {

class MainSettings;
class Router;

class ContentViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the navigation view")
    Q_PROPERTY(QQuickItem* stackItem READ stackItem CONSTANT)
    Q_PROPERTY(QObject* navigationItem READ navigationItem CONSTANT)
    Q_PROPERTY(QString navigationTitle READ navigationTitle NOTIFY navigationTitleChanged)
    Q_PROPERTY(bool titlebarTransparent READ titlebarTransparent NOTIFY titlebarChanged)
    Q_PROPERTY(bool titlebarOverPicture READ titlebarOverPicture NOTIFY titlebarChanged)
    Q_PROPERTY(QQmlComponent* toolbarTrailingContent READ toolbarTrailingContent NOTIFY toolbarTrailingContentChanged)

public:
    ContentViewModel(Router& router, QQmlEngine& engine, QObject* parent = nullptr);
    ~ContentViewModel() override;

    // The item that holds the pages; the view places it.
    QQuickItem* stackItem() const;
    QObject* navigationItem() const;
    tovrani::StackNavigationCoordinator& coordinator() const { return *m_coordinator; }
    // The top page's own title; "" when it has none.
    const QString& navigationTitle() const { return m_navigationTitle; }
    // The top page's title-bar wishes: a transparent bar while it rests at its top, whether a picture
    // shows through it, and its toolbar items.
    bool titlebarTransparent() const { return m_titlebarTransparent; }
    bool titlebarOverPicture() const { return m_titlebarOverPicture; }
    QQmlComponent* toolbarTrailingContent() const { return m_toolbarTrailingContent; }

Q_SIGNALS:
    void navigationTitleChanged();
    void titlebarChanged();
    void toolbarTrailingContentChanged();

private:
    void scheduleSync();
    void syncFromRouter();
    void syncToRouter();
    QQuickItem* makePage(const class BrowserRoute& route);
    void followTopPage();
    void publishTopPage();

    Router& m_router;
    QQmlEngine& m_engine;
    tovrani::StackNavigationCoordinator* m_coordinator = nullptr;
    bool m_syncScheduled = false;
    bool m_applying = false;
    QPointer<class BrowserDestination> m_topDestination;
    QList<QMetaObject::Connection> m_topConnections;
    QString m_navigationTitle;
    bool m_titlebarTransparent = false;
    bool m_titlebarOverPicture = false;
    QPointer<QQmlComponent> m_toolbarTrailingContent;
};

} // namespace lumaveil
