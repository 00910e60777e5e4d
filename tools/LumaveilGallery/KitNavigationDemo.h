#pragma once

// The navigation kit on the gallery's kit page: two split panes, the second a stack with a pushed page
// (title and back button in the window's toolbar), and a sheet presented over a host.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tovrani {
class SheetCoordinator;
class SplitViewCoordinator;
class StackNavigationCoordinator;
class NavigationRouter;
} // namespace tovrani

namespace lumaveil {

class KitNavigationDemo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* splitController READ splitController CONSTANT)
    Q_PROPERTY(QObject* stack READ stack CONSTANT)

public:
    explicit KitNavigationDemo(QObject* parent = nullptr);
    ~KitNavigationDemo() override;

    QQuickItem* splitController() const;
    QObject* stack() const;

    // Presents the demo sheet over `host` (its window must be a ToolbarWindow or any window).
    Q_INVOKABLE void presentSheet(QQuickItem* host);
    Q_INVOKABLE void dismissSheet();

private:
    QQuickItem* makePage(const QString& name, const QString& kind);
    void registerPages(tovrani::NavigationRouter& router);

    std::unique_ptr<tovrani::StackNavigationCoordinator> m_stack;
    std::unique_ptr<tovrani::SplitViewCoordinator> m_split;
    std::unique_ptr<tovrani::SheetCoordinator> m_sheets;
};

} // namespace lumaveil
