#pragma once

// What the navigation bar shows for the current page: title, position in the stack, back action,
// hidden title and the edge a new title comes in from. `NavigationItemView.qml` draws it.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace tovrani {

class NavigationItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The stack controller owns its item")
    Q_PROPERTY(QString title READ titleText NOTIFY titleChanged)
    Q_PROPERTY(bool hasTitle READ hasTitle NOTIFY titleChanged)
    Q_PROPERTY(int index READ indexValue NOTIFY indexChanged)
    Q_PROPERTY(bool hasBackAction READ hasBackAction NOTIFY backActionChanged)
    Q_PROPERTY(bool isHidden READ isHidden WRITE setHidden NOTIFY isHiddenChanged)
    Q_PROPERTY(Edge transitionDirection READ transitionDirection NOTIFY transitionDirectionChanged)

public:
    enum class Edge { top, leading, bottom, trailing };
    Q_ENUM(Edge)

    explicit NavigationItem(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<QString>& title() const { return m_title; }
    void setTitle(std::optional<QString> title);
    std::optional<int> index() const { return m_index; }
    void setIndex(std::optional<int> index);
    const std::function<void()>& backAction() const { return m_backAction; }
    void setBackAction(std::function<void()> action);
    bool isHidden() const { return m_isHidden; }
    void setHidden(bool hidden);
    Edge transitionDirection() const { return m_transitionDirection; }
    void setTransitionDirection(Edge edge);

    QString titleText() const { return m_title.value_or(QString()); }
    bool hasTitle() const { return m_title.has_value(); }
    // -1 when there is none.
    int indexValue() const { return m_index.value_or(-1); }
    bool hasBackAction() const { return bool(m_backAction); }
    // Runs the back action, if any.
    Q_INVOKABLE void goBack();

Q_SIGNALS:
    void titleChanged();
    void indexChanged();
    void backActionChanged();
    void isHiddenChanged();
    void transitionDirectionChanged();

private:
    std::optional<QString> m_title;
    std::optional<int> m_index;
    std::function<void()> m_backAction;
    bool m_isHidden = false;
    Edge m_transitionDirection = Edge::trailing;
};

} // namespace tovrani
