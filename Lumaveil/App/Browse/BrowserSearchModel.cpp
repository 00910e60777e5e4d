/*
 * Holds the toolbar's search text, fetches completions for it after a pause, and sends submitted
 * searches to the page or the router. Each text change cancels the running completion task and
 * starts another with a fresh token and a higher generation number. The task rechecks both after
 * every wait, so only the latest one may publish its list.
 */
#include "Lumaveil/App/Browse/BrowserSearchModel.h"

#include "Lumaveil/App/Routing/Router.h"
#include "Lumaveil/App/Services/AppServices.h"
#include "Lumaveil/Store/CatalogManager.h"

#include <QPointer>

namespace lumaveil {

BrowserSearchModel::BrowserSearchModel(QObject* parent) : QObject(parent) {}

BrowserSearchModel::~BrowserSearchModel()
{
    // A waiting completion task can outlive the model; cancelling tells it to stop.
    m_task.cancel();
}

Router& BrowserSearchModel::router() const
{
    if (m_router)
        return *m_router;
    if (AppServices::hasShared())
        return AppServices::shared().router();
    // Without the container nothing navigates.
    static Router* idle = new Router(false, [](const QString&) {});
    // Created on first use and never deleted, so the returned reference stays valid.
    return *idle;
}

void BrowserSearchModel::setInitialText(const QString& text)
{
    // Starts no completion task and leaves the suggestions alone; appear() starts the task for
    // this text.
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
}

void BrowserSearchModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    setSuggestions({}); // stale completions never stay while the user types
    // Clearing the field while results are shown resets the page at once, without waiting for
    // Return. Text of spaces alone counts as cleared.
    if (text.trimmed().isEmpty() && m_isInSearchResults && m_handlesSearch)
        Q_EMIT search(QString());
    startSuggestionTask();
}

void BrowserSearchModel::setInSearchResults(bool inResults)
{
    if (inResults == m_isInSearchResults)
        return;
    m_isInSearchResults = inResults;
    Q_EMIT isInSearchResultsChanged();
}

void BrowserSearchModel::setHandlesSearch(bool handles)
{
    if (handles == m_handlesSearch)
        return;
    m_handlesSearch = handles;
    Q_EMIT handlesSearchChanged();
}

void BrowserSearchModel::setSuggestions(QStringList suggestions)
{
    // Trimmed before the comparison, so a longer list with the same first ten entries emits no
    // signal.
    if (suggestions.size() > suggestionLimit)
        suggestions = suggestions.mid(0, suggestionLimit);
    if (suggestions == m_suggestions)
        return;
    m_suggestions = std::move(suggestions);
    Q_EMIT searchSuggestionsChanged();
}

void BrowserSearchModel::submit()
{
    const QString text = m_searchText.trimmed();
    if (text.isEmpty()) {
        if (m_handlesSearch)
            Q_EMIT search(QString());
        return;
    }
    if (m_handlesSearch) {
        Q_EMIT search(text);
        return;
    }
    // On the results page a new search takes the place of the current route, so going back doesn't
    // step through every earlier search.
    if (m_isInSearchResults)
        router().replaceLast(BrowserRoute::search(text));
    else
        router().push(BrowserRoute::search(text)); // records the page view when the router does
}

void BrowserSearchModel::chooseSuggestion(const QString& suggestion)
{
    setSearchText(suggestion);
    // Needed when the suggestion equals the current text: setSearchText() then returns early and
    // leaves the old list in place.
    setSuggestions({});
    submit();
}

void BrowserSearchModel::appear()
{
    startSuggestionTask();
}

void BrowserSearchModel::startSuggestionTask()
{
    m_task.cancel();
    // A new token is needed because the old one is now cancelled and would stop the next task too.
    m_task = tovrani::CancellationToken();
    tovrani::spawn(runSuggestionTask(++m_generation, m_searchText, m_task), QStringLiteral("Search suggestions"));
}

// The text and token are taken by value because the coroutine continues after its caller has
// returned, when the model's members may have changed or gone.
tovrani::Task<> BrowserSearchModel::runSuggestionTask(std::uint64_t generation, QString text, tovrani::CancellationToken token)
{
    QPointer<BrowserSearchModel> self(this);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        setSuggestions({});
        co_return;
    }
    try {
        co_await tovrani::sleep(*m_clock, suggestionDelay, token);
    } catch (const tovrani::CancellationError&) {
        // Cancellation means a newer task took over or the model is going away, so the suggestions
        // are left untouched.
        co_return;
    } catch (...) {
        if (self && !token.isCancelled())
            setSuggestions({});
        co_return;
    }
    // The pointer is tested first because m_generation is a member and can't be read once the
    // model is destroyed.
    if (!self || token.isCancelled() || generation != m_generation)
        co_return;
    // The local copy keeps the callable alive across the await, even if the model's loader is
    // replaced or the model is deleted meanwhile.
    SuggestionLoader loader = m_loader;
    if (!loader) {
        loader = [](QString query, int limit) -> tovrani::Task<QStringList> {
            CatalogManager* manager = CatalogManager::shared();
            if (!manager)
                co_return QStringList();
            co_return co_await manager->keywordSuggestions(query, limit);
        };
    }
    QStringList found;
    bool failed = false;
    try {
        found = co_await loader(trimmed, suggestionLimit);
    } catch (...) {
        // Only noted here, so that a failed load passes the same staleness check as a successful
        // one before it empties the list.
        failed = true;
    }
    if (!self || token.isCancelled() || generation != m_generation)
        co_return;
    setSuggestions(failed ? QStringList() : found);
}

} // namespace lumaveil
