/*
 * Keeps a search control's text, suggestions, highlight and active flag consistent, and signals
 * each change. Completions show only while the control is active and has suggestions, so both
 * setters compare that derived state before and after their change. Typing clears the highlight,
 * the arrow keys move it, and commitText() lets it override the typed text. Focus is not taken or
 * dropped here but requested from the view by signal.
 */
#include "Lumaveil/App/Browse/SearchFieldModel.h"

#include <QGuiApplication>

namespace lumaveil {

SearchFieldModel::SearchFieldModel(QObject* parent) : QObject(parent)
{
    // There may be no application object, in which case state changes are not followed.
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &SearchFieldModel::applicationStateChanged);
}

void SearchFieldModel::setString(const QString& text)
{
    if (text == m_string)
        return;
    m_string = text;
    Q_EMIT stringChanged();
}

void SearchFieldModel::setSuggestions(const QStringList& suggestions)
{
    // Read before the list changes, as the comparison at the end needs the earlier state.
    const bool showed = showsCompletions();
    if (suggestions != m_suggestions) {
        m_suggestions = suggestions;
        Q_EMIT suggestionsChanged();
    }
    // An empty list doesn't deactivate the control; the flag then keeps its value.
    setActive(!suggestions.isEmpty() || m_isActive); // arriving suggestions make the field active
    if (showed != showsCompletions())
        Q_EMIT showsCompletionsChanged();
}

void SearchFieldModel::setActive(bool active)
{
    if (active == m_isActive)
        return;
    const bool showed = showsCompletions();
    m_isActive = active;
    Q_EMIT isActiveChanged();
    if (showed != showsCompletions())
        Q_EMIT showsCompletionsChanged();
}

void SearchFieldModel::setHighlight(std::optional<QString> suggestion)
{
    if (suggestion == m_highlighted)
        return;
    m_highlighted = std::move(suggestion);
    Q_EMIT highlightedSuggestionChanged();
}

void SearchFieldModel::setHighlightedSuggestion(const QString& suggestion)
{
    setHighlight(suggestion);
}

void SearchFieldModel::clearHighlight()
{
    setHighlight(std::nullopt);
}

void SearchFieldModel::textEdited(const QString& text)
{
    setHighlight(std::nullopt); // before the string changes
    // Activated before the string changes, so an owner reacting to stringChanged already sees the
    // right active state.
    setActive(!text.isEmpty());
    setString(text);
}

void SearchFieldModel::highlightNextSuggestion()
{
    if (m_suggestions.isEmpty()) {
        setHighlight(std::nullopt);
        return;
    }
    // The index is also -1 when the highlighted text is no longer in the list, and the highlight
    // then restarts at the first entry. On the last entry it stays put: with three suggestions,
    // index 2 fails 3 < 3.
    const qsizetype index = m_highlighted ? m_suggestions.indexOf(*m_highlighted) : -1;
    if (index < 0)
        setHighlight(m_suggestions.first());
    else if (index + 1 < m_suggestions.size())
        setHighlight(m_suggestions[index + 1]);
}

void SearchFieldModel::highlightPreviousSuggestion()
{
    if (m_suggestions.isEmpty()) {
        setHighlight(std::nullopt);
        return;
    }
    const qsizetype index = m_highlighted ? m_suggestions.indexOf(*m_highlighted) : -1;
    if (index < 0)
        return;
    // Moving up from the first entry removes the highlight, so Return submits the typed text
    // again; there is no wrap to the end.
    setHighlight(index == 0 ? std::nullopt : std::optional(m_suggestions[index - 1]));
}

QString SearchFieldModel::commitText(const QString& text) const
{
    if (text.isEmpty())
        return {};
    return m_highlighted.value_or(text);
}

void SearchFieldModel::endEditing(const QString& text)
{
    // Deactivated first, so handlers of submitted() find the completions already hidden.
    setActive(false);
    if (!text.isEmpty())
        Q_EMIT submitted(text);
}

void SearchFieldModel::reset()
{
    setString(QString());
    // Follows the string change so that suggestions an owner writes in response to it are dropped
    // as well. Emptying the list leaves the control active, hence the explicit setActive(false)
    // next.
    setSuggestions({});
    setActive(false);
    setHighlight(std::nullopt);
}

void SearchFieldModel::clear()
{
    if (!m_isActive)
        Q_EMIT focusRequested();
    // Also undoes an activation that occurs while focusRequested is being handled.
    setActive(false);
}

void SearchFieldModel::applicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive && m_isActive)
        Q_EMIT resignRequested();
}

QVariantMap SearchFieldModel::labelParts(const QString& suggestion, const QString& typedText)
{
    // Typing "wav" against "Ocean Waves" matches at 6 and gives "Ocean ", "Wav" and "es"; the
    // middle run keeps the suggestion's own casing.
    const qsizetype at = typedText.isEmpty() ? -1 : suggestion.indexOf(typedText, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {{QStringLiteral("before"), suggestion}, {QStringLiteral("typed"), QString()}, {QStringLiteral("after"), QString()}};
    return {{QStringLiteral("before"), suggestion.left(at)}, {QStringLiteral("typed"), suggestion.mid(at, typedText.size())},
        {QStringLiteral("after"), suggestion.mid(at + typedText.size())}};
}

} // namespace lumaveil
