/*
 * Stores what a window's toolbar shows and makes that toolbar reachable from its window. Toolbar
 * forwards content to its model, whose setters emit their signal on each call, even for an equal
 * value. Registration is a container object among the window's direct children, found again by its
 * object name.
 */
#include "TovraniCore/Navigation/Toolbar.h"

#include "TovraniFoundation/WeakObjectContainer.h"

namespace tovrani {

namespace {
const char* const toolbarKey = "tovrani.customToolbar";
using ToolbarContainer = WeakObjectContainer<Toolbar>;
} // namespace

void ToolbarModel::setLeadingContent(std::optional<View> content)
{
    m_leadingContent = std::move(content);
    Q_EMIT leadingContentChanged();
}

void ToolbarModel::setTrailingContent(std::optional<View> content)
{
    m_trailingContent = std::move(content);
    Q_EMIT trailingContentChanged();
}

void ToolbarModel::setHidden(bool hidden)
{
    m_isHidden = hidden;
    Q_EMIT isHiddenChanged();
}

void ToolbarModel::setLeading(std::optional<double> leading)
{
    m_leading = leading;
    Q_EMIT leadingChanged();
}

QVariant ToolbarModel::leadingContentValue() const
{
    return m_leadingContent ? QVariant::fromValue(*m_leadingContent) : QVariant();
}

QVariant ToolbarModel::trailingContentValue() const
{
    return m_trailingContent ? QVariant::fromValue(*m_trailingContent) : QVariant();
}

Toolbar::Toolbar(QObject* parent) : QObject(parent), m_model(new ToolbarModel(this)) {}

void Toolbar::reset()
{
    m_model->setLeadingContent(std::nullopt);
    m_model->setTrailingContent(std::nullopt);
    m_model->setHidden(false);
}

void Toolbar::setWindow(QQuickWindow* window)
{
    if (m_window == window)
        return;
    m_window = window;
    // Registering comes before windowChanged, so a handler of that signal can already find the
    // toolbar through customToolbar().
    if (window)
        setCustomToolbar(window, this);
    Q_EMIT windowChanged();
}

Toolbar* customToolbar(const QWindow* window)
{
    if (!window)
        return nullptr;
    auto* container = dynamic_cast<ToolbarContainer*>(window->findChild<QObject*>(QLatin1String(toolbarKey), Qt::FindDirectChildrenOnly));
    return container ? container->object() : nullptr;
}

void setCustomToolbar(QWindow* window, Toolbar* toolbar)
{
    if (!window)
        return;
    // Removing the former container first leaves one object under the key for the lookup. It also
    // comes before the null check, so a null toolbar simply unregisters; deleting null does
    // nothing.
    delete window->findChild<QObject*>(QLatin1String(toolbarKey), Qt::FindDirectChildrenOnly);
    if (!toolbar)
        return;
    auto* container = new ToolbarContainer(toolbar, window);
    container->setObjectName(QLatin1String(toolbarKey));
}

} // namespace tovrani
