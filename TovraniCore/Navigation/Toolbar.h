#pragma once

// The window's toolbar: a left and a right group over a translucent bar with a hairline, drawn by
// `ToolbarView.qml` from the toolbar's model. `ToolbarWindow.qml` makes one for its window and
// registers it as the window's toolbar, which `customToolbar(window)` finds.

#include "TovraniCore/Navigation/View.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tovrani {

class ToolbarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A toolbar owns its model")
    // Each a tovrani::View in a QVariant (null when absent), for ViewHost.
    Q_PROPERTY(QVariant leadingContent READ leadingContentValue NOTIFY leadingContentChanged)
    Q_PROPERTY(QVariant trailingContent READ trailingContentValue NOTIFY trailingContentChanged)
    Q_PROPERTY(bool hasLeadingContent READ hasLeadingContent NOTIFY leadingContentChanged)
    Q_PROPERTY(bool hasTrailingContent READ hasTrailingContent NOTIFY trailingContentChanged)
    Q_PROPERTY(bool isHidden READ isHidden WRITE setHidden NOTIFY isHiddenChanged)
    // Inset from the leading edge; null when absent.
    Q_PROPERTY(QVariant leading READ leadingValue NOTIFY leadingChanged)

public:
    using QObject::QObject;

    const std::optional<View>& leadingContent() const { return m_leadingContent; }
    void setLeadingContent(std::optional<View> content);
    const std::optional<View>& trailingContent() const { return m_trailingContent; }
    void setTrailingContent(std::optional<View> content);
    bool isHidden() const { return m_isHidden; }
    void setHidden(bool hidden);
    std::optional<double> leading() const { return m_leading; }
    void setLeading(std::optional<double> leading);

    QVariant leadingContentValue() const;
    QVariant trailingContentValue() const;
    bool hasLeadingContent() const { return m_leadingContent.has_value(); }
    bool hasTrailingContent() const { return m_trailingContent.has_value(); }
    QVariant leadingValue() const { return m_leading ? QVariant(*m_leading) : QVariant(); }

Q_SIGNALS:
    void leadingContentChanged();
    void trailingContentChanged();
    void isHiddenChanged();
    void leadingChanged();

private:
    std::optional<View> m_leadingContent;
    std::optional<View> m_trailingContent;
    bool m_isHidden = false;
    std::optional<double> m_leading;
};

class Toolbar : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tovrani::ToolbarModel* model READ model CONSTANT)
    // The window whose toolbar this is; setting it registers the toolbar with that window.
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)

public:
    explicit Toolbar(QObject* parent = nullptr);

    ToolbarModel* model() const { return m_model; }

    void setLeadingContent(View content) { m_model->setLeadingContent(std::move(content)); }
    void setTrailingContent(View content) { m_model->setTrailingContent(std::move(content)); }
    Q_INVOKABLE void setHidden(bool hidden) { m_model->setHidden(hidden); }
    Q_INVOKABLE void setLeadingInset(double leading) { m_model->setLeading(leading); }
    // Clears both groups and shows the background; the leading inset stays.
    Q_INVOKABLE void reset();

    QQuickWindow* window() const { return m_window; }
    void setWindow(QQuickWindow* window);

Q_SIGNALS:
    void windowChanged();

private:
    ToolbarModel* m_model;
    QPointer<QQuickWindow> m_window;
};

// The window's toolbar: null when none was registered or it is gone. Held weakly by the window.
Toolbar* customToolbar(const QWindow* window);
void setCustomToolbar(QWindow* window, Toolbar* toolbar);

} // namespace tovrani
