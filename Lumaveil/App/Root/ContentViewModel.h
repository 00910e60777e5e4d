#pragma once

// The detail column's navigation stack: the router's base route at the root and its navigation path
// above it, kept in step both ways (the stack's back action removes the router's last route). Its
// `navigationTitle` is the title of the page on top, for the window's title.

#include <QObject>
#include <QPointer>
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

public:
    ContentViewModel(Router& router, QQmlEngine& engine, QObject* parent = nullptr);
    ~ContentViewModel() override;

    // The item that holds the pages; the view places it.
    QQuickItem* stackItem() const;
    QObject* navigationItem() const;
    tovrani::StackNavigationCoordinator& coordinator() const { return *m_coordinator; }
    // The top page's own title; "" when it has none.
    const QString& navigationTitle() const { return m_navigationTitle; }

Q_SIGNALS:
    void navigationTitleChanged();

private:
    void scheduleSync();
    void syncFromRouter();
    void syncToRouter();
    QQuickItem* makePage(const class BrowserRoute& route);
    void followTopPage();
    void publishTitle();

    Router& m_router;
    QQmlEngine& m_engine;
    tovrani::StackNavigationCoordinator* m_coordinator = nullptr;
    bool m_syncScheduled = false;
    bool m_applying = false;
    QPointer<class BrowserDestination> m_topDestination;
    QMetaObject::Connection m_topTitleConnection;
    QString m_navigationTitle;
};

} // namespace lumaveil
