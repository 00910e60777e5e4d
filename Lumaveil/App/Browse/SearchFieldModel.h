#pragma once
// The stand-alone search control's state: the typed text, the completions its owner offers and the one
// highlighted by the arrow keys or the pointer; and the control's rules for editing, highlighting,
// clearing and submitting. Its owner watches `string` and writes `suggestions`. Main thread only.
#include <QObject>
#include <QStringList>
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

Q_SIGNALS:
    void stringChanged();
    void suggestionsChanged();
    void highlightedSuggestionChanged();
    void isActiveChanged();
    void showsCompletionsChanged();
    void submitted(const QString& text);

private:
    void setHighlight(std::optional<QString> suggestion);

    QString m_string;
    QStringList m_suggestions;
    std::optional<QString> m_highlighted;
    bool m_isActive = false;
};

} // namespace lumaveil
