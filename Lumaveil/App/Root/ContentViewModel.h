#pragma once

// The detail column's navigation stack: the router's base route at the root and its navigation path
// above it, kept in step both ways (the stack's back action removes the router's last route).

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

public:
    ContentViewModel(Router& router, QQmlEngine& engine, QObject* parent = nullptr);
    ~ContentViewModel() override;

    // The item that holds the pages; the view places it.
    QQuickItem* stackItem() const;
    QObject* navigationItem() const;
    tovrani::StackNavigationCoordinator& coordinator() const { return *m_coordinator; }

private:
    void scheduleSync();
    void syncFromRouter();
    void syncToRouter();
    QQuickItem* makePage(const class BrowserRoute& route);

    Router& m_router;
    QQmlEngine& m_engine;
    tovrani::StackNavigationCoordinator* m_coordinator = nullptr;
    bool m_syncScheduled = false;
    bool m_applying = false;
};

} // namespace lumaveil
