#pragma once
// The stand-alone search control's state: the typed text, the completions its owner offers and the one
// highlighted by the arrow keys or the pointer; and the control's rules for editing, highlighting,
// clearing and submitting. Its owner watches `string` and writes `suggestions`. Main thread only.
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lumaveil {

class SearchFieldModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString string READ string WRITE setString NOTIFY stringChanged)
    Q_PROPERTY(QStringList suggestions READ suggestions WRITE setSuggestions NOTIFY suggestionsChanged)
    // Empty for none.
    Q_PROPERTY(QString highlightedSuggestion READ highlightedText NOTIFY highlightedSuggestionChanged)
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(bool showsCompletions READ showsCompletions NOTIFY showsCompletionsChanged)

public:
    explicit SearchFieldModel(QObject* parent = nullptr);

    const QString& string() const { return m_string; }
    void setString(const QString& text);
    const QStringList& suggestions() const { return m_suggestions; }
    void setSuggestions(const QStringList& suggestions);
    const std::optional<QString>& highlightedSuggestion() const { return m_highlighted; }
    QString highlightedText() const { return m_highlighted.value_or(QString()); }
    Q_INVOKABLE void setHighlightedSuggestion(const QString& suggestion);
    Q_INVOKABLE void clearHighlight();
    bool isActive() const { return m_isActive; }
    Q_INVOKABLE void setActive(bool active);
    bool showsCompletions() const { return m_isActive && !m_suggestions.isEmpty(); }

    // The control's events.
    Q_INVOKABLE void textEdited(const QString& text);
    Q_INVOKABLE void highlightNextSuggestion();
    Q_INVOKABLE void highlightPreviousSuggestion();
    // Return: the highlighted suggestion replaces `text`; returns the text to submit, or empty when the
    // platform's default applies (an empty text).
    Q_INVOKABLE QString commitText(const QString& text) const;
    // Editing ended: inactive, and the untrimmed text is submitted when not empty.
    Q_INVOKABLE void endEditing(const QString& text);
    Q_INVOKABLE void reset();
    // The clear button: an idle field is focused (focusRequested), and the control ends up inactive with
    // its completions hidden; `string` is kept.
    Q_INVOKABLE void clear();
    // The application left the foreground: an active field ends its editing (resignRequested).
    Q_INVOKABLE void applicationStateChanged(Qt::ApplicationState state);

    // A suggestion's label in three runs: {before, typed, after}. `typed` is the first case-insensitive
    // occurrence of the typed text (empty with no occurrence or nothing typed, the whole label then in
    // `before`).
    Q_INVOKABLE static QVariantMap labelParts(const QString& suggestion, const QString& typedText);

Q_SIGNALS:
    void stringChanged();
    void suggestionsChanged();
    void highlightedSuggestionChanged();
    void isActiveChanged();
    void showsCompletionsChanged();
    void submitted(const QString& text);
    // The view gives its text input the keyboard focus, or takes it away (which ends editing).
    void focusRequested();
    void resignRequested();

private:
    void setHighlight(std::optional<QString> suggestion);

    QString m_string;
    QStringList m_suggestions;
    std::optional<QString> m_highlighted;
    bool m_isActive = false;
};

} // namespace lumaveil
