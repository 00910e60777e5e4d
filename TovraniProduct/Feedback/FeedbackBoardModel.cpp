/*
 * Turns the manager's topics into what the QML page shows: rows, a list state, texts and the
 * overlay's mode. appear() connects to the manager and calls follow(), which copies a changed list
 * into m_topics and then lets controlPolling() start or stop the poll run. Fetches return nothing
 * here; their results arrive through the manager's signals, so a hidden page keeps its old copy
 * until appear(). m_pollToken stands for the current run: it is set while one goes on, and
 * disappear() and the destructor cancel it.
 */
#include "TovraniProduct/Feedback/FeedbackBoardModel.h"

#include "Platform/Defaults/UserDefaults.h"
#include "TovraniCore/Links/LinkOpener.h"
#include "TovraniFoundation/Bundle.h"
#include "TovraniProduct/Feedback/FeedbackManager.h"
#include "TovraniProduct/Feedback/FeedbackPresentation.h"

#include <algorithm>

namespace tovrani {

namespace {

constexpr Milliseconds pollDelay{5000};

bool anyPending(const std::vector<FeedbackTopic>& topics)
{
    return std::any_of(topics.begin(), topics.end(), [](const FeedbackTopic& t) { return t.status == FeedbackStatus::pending; });
}

QUrl chatSetting()
{
    // The suite object is made at the first call and kept until the process ends. The link is read
    // again for a new model, which then keeps it, so a changed setting shows up in the next model.
    static platform::UserDefaults* defaults = new platform::UserDefaults(QStringLiteral("com.tovrani.Lumaveil"));
    return QUrl(defaults->value(QStringLiteral("TovraniKit.communityChatURL")).toString().trimmed());
}

} // namespace

FeedbackBoardModel::FeedbackBoardModel(QObject* parent)
    : FeedbackBoardModel(
        FeedbackManager::shared(), Clock::system(), Bundle::main().textEntry(QStringLiteral("CFBundleDisplayName")), chatSetting(),
        [](const QUrl& url) { LinkOpener::shared()->open(url); }, parent)
{
}

// The manager and the clock are kept as references and must outlive the model. A missing and an
// empty display name are treated alike: both give "Be part of shaping your App experience."
FeedbackBoardModel::FeedbackBoardModel(
    FeedbackManager& manager, Clock& clock, std::optional<QString> displayName, QUrl chatURL, OpenLink opener, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_clock(clock)
    , m_title(
          QStringLiteral("Be part of shaping your %1 experience.").arg(displayName && !displayName->isEmpty() ? *displayName : QStringLiteral("App")))
    , m_description({QStringLiteral("Submit your own ideas, and vote for the features that matter most to you.")})
    , m_chatURL(std::move(chatURL))
    , m_opener(std::move(opener))
{
}

FeedbackBoardModel::~FeedbackBoardModel()
{
    if (m_pollToken)
        m_pollToken->cancel();
}

void FeedbackBoardModel::setSelectedFilter(int filter)
{
    // Clamped before the comparison: 7 becomes 1, so with "Completed" already chosen it emits
    // nothing.
    filter = std::clamp(filter, 0, 1);
    if (filter == m_filter)
        return;
    m_filter = filter;
    Q_EMIT selectedFilterChanged();
    Q_EMIT topicsChanged();
}

std::vector<FeedbackTopic> FeedbackBoardModel::filteredTopics() const
{
    std::vector<FeedbackTopic> shown;
    for (const auto& topic : m_topics) {
        // In the stand-alone list a pending topic appears under neither filter.
        const bool active = topic.status == FeedbackStatus::open || (!m_isTopicList && topic.status == FeedbackStatus::pending);
        if (m_filter == 0 ? active : topic.status == FeedbackStatus::completed)
            shown.push_back(topic);
    }
    return shown;
}

QVariantList FeedbackBoardModel::topics() const
{
    QVariantList list;
    for (const auto& topic : filteredTopics())
        list.append(feedbackTopicMap(topic, m_manager));
    return list;
}

QString FeedbackBoardModel::listState() const
{
    if (!isAvailable())
        return QStringLiteral("unavailable");
    // Loading and failure count only while the copy is empty, so topics already shown stay up
    // during a refresh or after a failed one. With three open topics and the filter at 1, the last
    // line gives "empty".
    if (m_isLoading && m_topics.empty())
        return QStringLiteral("loading");
    if (m_topics.empty() && m_manager.topicsFetchFailure() != FeedbackManager::FetchFailure::none)
        return QStringLiteral("failed");
    return filteredTopics().empty() ? QStringLiteral("empty") : QStringLiteral("list");
}

QString FeedbackBoardModel::failureText() const
{
    switch (m_manager.topicsFetchFailure()) {
    case FeedbackManager::FetchFailure::none: return {};
    case FeedbackManager::FetchFailure::unreachable:
        return QStringLiteral("The feedback board could not be reached. Check your connection and try again.");
    case FeedbackManager::FetchFailure::unreadable: return QStringLiteral("The feedback board could not be read. Try again later.");
    }
    return {};
}

bool FeedbackBoardModel::isAvailable() const
{
    return m_manager.config().has_value();
}

QString FeedbackBoardModel::unavailableTitle()
{
    return QStringLiteral("The feedback board is not available in this build");
}

QString FeedbackBoardModel::unavailableMessage()
{
    return QStringLiteral("This build of Lumaveil has no feedback service, so topics cannot be shown and ideas or bug "
                          "reports cannot be sent from here.");
}

bool FeedbackBoardModel::canOpenChat() const
{
    return m_chatURL.isValid() && m_chatURL.scheme() == QLatin1String("https") && !m_chatURL.host().isEmpty();
}

void FeedbackBoardModel::openChat()
{
    // QML can call this without asking canOpenChat first, and calling an empty std::function would
    // throw.
    if (canOpenChat() && m_opener)
        m_opener(m_chatURL);
}

void FeedbackBoardModel::appear()
{
    // A second appear() without disappear() must not connect again, or one manager signal would
    // run follow() twice.
    if (!m_stateConnection) {
        m_stateConnection = connect(&m_manager, &FeedbackManager::stateChanged, this, &FeedbackBoardModel::follow);
        m_loadingConnection = connect(&m_manager, &FeedbackManager::isLoadingChanged, this, [this] {
            if (m_isLoading != m_manager.isLoading()) {
                m_isLoading = m_manager.isLoading();
                Q_EMIT isLoadingChanged();
                // listState reads m_isLoading but is announced by topicsChanged.
                Q_EMIT topicsChanged();
            }
        });
        m_failureConnection = connect(&m_manager, &FeedbackManager::topicsFetchFailureChanged, this, &FeedbackBoardModel::topicsChanged);
    }
    // Catches up with a loading change that came while nothing was connected.
    m_isLoading = m_manager.isLoading();
    Q_EMIT isLoadingChanged();
    follow();
    if (!isAvailable()) {
        m_manager.noteUnavailable();
        return;
    }
    if (!m_isTopicList || m_manager.state().topics.empty())
        spawn(m_manager.fetchTopics(), QStringLiteral("Feedback topics"));
}

void FeedbackBoardModel::setTopicList(bool topicList)
{
    if (topicList == m_isTopicList)
        return;
    m_isTopicList = topicList;
    Q_EMIT topicsChanged();
}

void FeedbackBoardModel::refresh()
{
    if (isAvailable())
        spawn(m_manager.fetchTopics(), QStringLiteral("Feedback topics"));
}

void FeedbackBoardModel::disappear()
{
    // disconnect() accepts a connection that was never made, so this also works without an earlier
    // appear().
    disconnect(m_stateConnection);
    disconnect(m_loadingConnection);
    disconnect(m_failureConnection);
    m_stateConnection = {};
    m_loadingConnection = {};
    m_failureConnection = {};
    if (m_pollToken)
        m_pollToken->cancel();
    m_pollToken.reset();
}

void FeedbackBoardModel::follow()
{
    const auto& topics = m_manager.state().topics;
    if (topics != m_topics) {
        m_topics = topics;
        Q_EMIT topicsChanged();
        controlPolling();
        return;
    }
    // Votes and votes in flight change what the rows show.
    Q_EMIT topicsChanged();
}

void FeedbackBoardModel::controlPolling()
{
    if (anyPending(m_topics) && !m_isTopicList) {
        // A token already set means a run is going on, and no second one is started. The run gets
        // its own copy, so clearing m_pollToken later does not take away the token it checks.
        if (!m_pollToken) {
            m_pollToken = CancellationToken();
            spawn(poll(*m_pollToken), QStringLiteral("Feedback polling"));
        }
        return;
    }
    if (m_pollToken)
        m_pollToken->cancel();
    m_pollToken.reset();
}

Task<> FeedbackBoardModel::poll(CancellationToken token)
{
    // Only the token is touched before `this`: a cancelled run never reaches a destroyed model (the
    // destructor and disappear() cancel it).
    while (!token.isCancelled()) {
        try {
            co_await sleep(m_clock, pollDelay, token);
        } catch (const CancellationError&) {
            co_return;
        }
        // Cancelling can also come after the sleep has ended normally, so catching
        // CancellationError alone would not do.
        if (token.isCancelled())
            co_return;
        co_await m_manager.fetchTopics();
        if (token.isCancelled())
            co_return;
        if (!anyPending(m_manager.state().topics)) {
            // Ended by itself: the next list with a pending topic starts a new run.
            m_pollToken.reset();
            co_return;
        }
    }
}

void FeedbackBoardModel::openCreate()
{
    m_overlay = QStringLiteral("create");
    m_detailTopicId.clear();
    Q_EMIT overlayChanged();
}

void FeedbackBoardModel::openDetail(const QString& topicId)
{
    m_overlay = QStringLiteral("detail");
    m_detailTopicId = topicId;
    // Sent even when the mode is already "detail", since a second topic changes only the id.
    Q_EMIT overlayChanged();
}

void FeedbackBoardModel::closeOverlay()
{
    if (m_overlay == QLatin1String("none"))
        return;
    m_overlay = QStringLiteral("none");
    m_detailTopicId.clear();
    Q_EMIT overlayChanged();
}

void FeedbackBoardModel::setTopicHovered(const QString& topicId, bool hovered)
{
    const QString next = hovered ? topicId : QString();
    if (next == m_hoveredTopicId)
        return;
    m_hoveredTopicId = next;
    Q_EMIT hoveredTopicIdChanged();
}

void FeedbackBoardModel::voteTopic(const QString& topicId)
{
    // No result is awaited; what the manager changes comes back through follow().
    m_manager.voteTopicOptimistically(topicId);
}

} // namespace tovrani
