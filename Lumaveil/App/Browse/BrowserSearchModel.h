#pragma once
// The toolbar search of the Browse page: the field's text, keyword completions 250 ms after the text
// stops changing (at most 10, from the catalog's keyword index), and what a submitted search does — the
// page's handler when it has one, else the search results route. Main thread only.
#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>

namespace lumaveil {

class Router;

class BrowserSearchModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QStringList searchSuggestions READ searchSuggestions NOTIFY searchSuggestionsChanged)
    Q_PROPERTY(bool isInSearchResults READ isInSearchResults WRITE setInSearchResults NOTIFY isInSearchResultsChanged)
    // Whether a submitted search goes to the page (search()) rather than to the results route.
    Q_PROPERTY(bool handlesSearch READ handlesSearch WRITE setHandlesSearch NOTIFY handlesSearchChanged)

public:
    static constexpr int suggestionLimit = 10;
    static constexpr tovrani::Milliseconds suggestionDelay{250};

    using SuggestionLoader = std::function<tovrani::Task<QStringList>(QString, int)>;

    explicit BrowserSearchModel(QObject* parent = nullptr);
    ~BrowserSearchModel() override;

    // Tests: the clock of the debounce, the completions' source and the router of the results route.
    void setClock(tovrani::Clock& clock) { m_clock = &clock; }
    void setSuggestionLoader(SuggestionLoader loader) { m_loader = std::move(loader); }
    void setRouter(Router* router) { m_router = router; }

    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    // The page's initial query: sets the text without counting as a change.
    Q_INVOKABLE void setInitialText(const QString& text);
    const QStringList& searchSuggestions() const { return m_suggestions; }
    bool isInSearchResults() const { return m_isInSearchResults; }
    void setInSearchResults(bool inResults);
    bool handlesSearch() const { return m_handlesSearch; }
    void setHandlesSearch(bool handles);

    // Return in the field.
    Q_INVOKABLE void submit();
    // A completion chosen from the list: it replaces the text and is searched.
    Q_INVOKABLE void chooseSuggestion(const QString& suggestion);
    // The page was shown: the completion task starts for the current text.
    Q_INVOKABLE void appear();

Q_SIGNALS:
    void searchTextChanged();
    void searchSuggestionsChanged();
    void isInSearchResultsChanged();
    void handlesSearchChanged();
    // The page's handler, with the trimmed text (empty when cleared).
    void search(const QString& text);

private:
    void setSuggestions(QStringList suggestions);
    void startSuggestionTask();
    tovrani::Task<> runSuggestionTask(std::uint64_t generation, QString text, tovrani::CancellationToken token);
    Router& router() const;

    tovrani::Clock* m_clock = &tovrani::Clock::system();
    SuggestionLoader m_loader;
    Router* m_router = nullptr;
    QString m_searchText;
    QStringList m_suggestions;
    bool m_isInSearchResults = false;
    bool m_handlesSearch = true;
    std::uint64_t m_generation = 0;
    tovrani::CancellationToken m_task;
};

} // namespace lumaveil
