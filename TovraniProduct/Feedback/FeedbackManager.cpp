/*
 * Keeps the feedback board's topics, items and votes in one state value, loaded from the user
 * defaults at construction, refreshed through FeedbackAPI and cached again after changes. Updates
 * copy the state, edit the copy and hand it to setState, which signals and schedules a save.
 * configure has to come first: without it fetches return without a request, while votes and
 * submissions throw. Votes, and items sent to an existing topic, appear before the service answers
 * and are taken back on failure. Logs, provider files and crash reports are gathered separately
 * and passed to FeedbackDiagnosticArchive.
 */
#include "TovraniProduct/Feedback/FeedbackManager.h"

#include "Platform/Defaults/UserDefaults.h"
#include "TovraniCore/System/DeviceInfo.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Bundle.h"
#include "TovraniFoundation/JSONCoder.h"
#include "TovraniProduct/Feedback/FeedbackDiagnosticArchive.h"

#include <QUuid>

#include <algorithm>

namespace tovrani {

namespace {

const QString stateKey = QStringLiteral("FeedbackManager.state");
// Changes at 0, 100 and 150 ms lead to a single save at 350 ms, because each change restarts the
// delay.
constexpr Milliseconds saveDelay{200};
const QString unidentifiedMessage =
    QStringLiteral("Unable to identify this computer. Feedback needs the machine identity from /etc/machine-id to vote or submit.");

// The same item must give the same key everywhere: item "A1" without a topic is listed as topic
// "pending-A1", and its item list is stored under that key too. createFeedback also uses the
// prefix for the ids of its placeholders.
QString pendingId(const QString& id)
{
    return QStringLiteral("pending-") + id;
}

// Wraps an item that has no topic yet in a topic of its own, so that it can be listed among the
// real ones.
FeedbackTopic pendingTopic(const FeedbackItem& item)
{
    return FeedbackTopic{pendingId(item.id), item.productId, item.title, item.description, FeedbackStatus::pending, item.category, 1, 0,
        item.createdAt, item.createdAt, item.updatedAt, std::nullopt};
}

// An empty identifier counts as none. The vote and submit methods check this before they
// dereference userId.
bool hasUser(const std::optional<QString>& userId)
{
    return userId && !userId->isEmpty();
}

} // namespace

// Must stay in step with from_json, which reads the same four members. The item lists become one
// object with the topic id as member name, and the sets become arrays.
void to_json(JSON& json, const FeedbackState& value)
{
    KeyedEncodingContainer c(json);
    c.encode("topics", value.topics);
    JSON items = JSON::object();
    for (const auto& [topicId, list] : value.topicItems)
        items[topicId.toStdString()] = encodeValue(list);
    json["topicItems"] = std::move(items);
    c.encode("votedTopicIds", std::vector<QString>(value.votedTopicIds.begin(), value.votedTopicIds.end()));
    c.encode("votedItemIds", std::vector<QString>(value.votedItemIds.begin(), value.votedItemIds.end()));
}

void from_json(const JSON& json, FeedbackState& value)
{
    KeyedDecodingContainer c(json);
    value.topics = c.decode<std::vector<FeedbackTopic>>("topics");
    const JSON items = c.decode<JSON>("topicItems");
    // Only an object can be read as pairs of topic id and item list, so anything else is rejected
    // before the loop.
    if (!items.is_object())
        detail::throwTypeMismatch("Dictionary", items);
    value.topicItems.clear();
    for (const auto& [topicId, list] : items.items()) {
        try {
            value.topicItems[QString::fromStdString(topicId)] = decodeValue<std::vector<FeedbackItem>>(list);
        } catch (const DecodingError& error) {
            throw error.prefixed(CodingKey::member("topicItems")).prefixed(CodingKey::member(topicId));
        }
    }
    const auto topics = c.decode<std::vector<QString>>("votedTopicIds");
    // Going back to a set drops duplicate ids from the stored array.
    value.votedTopicIds = std::set<QString>(topics.begin(), topics.end());
    const auto votedItems = c.decode<std::vector<QString>>("votedItemIds");
    value.votedItemIds = std::set<QString>(votedItems.begin(), votedItems.end());
}

FeedbackManager::FeedbackManager(
    platform::UserDefaults& defaults, Clock& clock, std::function<std::optional<QString>()> deviceIdentifier, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_deviceIdentifier(std::move(deviceIdentifier))
    , m_fetchLogs([](QString predicate, int hours, int limit) { return AppLogger::fetchLogs(std::move(predicate), hours, limit, false); })
{
    AppLogger::registerIcon(QStringLiteral("\U0001F4AC"));
    // The cache is assigned directly rather than through setState, so loading neither signals nor
    // schedules a save. A missing value, another type or an undecodable cache leaves the state
    // empty until the next fetch.
    const QVariant stored = m_defaults.value(stateKey);
    if (stored.typeId() == QMetaType::QByteArray) {
        try {
            m_state = JSONDecoder().decode<FeedbackState>(stored.toByteArray());
            logInfo(QStringLiteral("Loaded cached feedback state (%1 topics)").arg(m_state.topics.size()));
        } catch (const std::exception&) {
            m_state = {};
        }
    }
    // These older keys are removed without being read; whatever they held comes back only with a
    // fetch.
    for (const char* legacy : {"FeedbackManager.topicsCache", "FeedbackManager.votedTopicIds", "FeedbackManager.votedItemIds"})
        m_defaults.removeValue(QString::fromLatin1(legacy));
}

namespace {
FeedbackManager* sharedOverride = nullptr;
} // namespace

// The manager is not owned here: the caller keeps it alive while it is set, and passes null to
// return to the real one.
void FeedbackManager::setSharedForTesting(FeedbackManager* manager)
{
    sharedOverride = manager;
}

FeedbackManager& FeedbackManager::shared()
{
    // Checked on every call, so an override also wins after the real manager has been created.
    if (sharedOverride)
        return *sharedOverride;
    // Created on first use and never deleted, so references to the manager stay valid through
    // static destruction at exit.
    static platform::UserDefaults* defaults = new platform::UserDefaults(QStringLiteral("com.tovrani.Lumaveil"));
    static FeedbackManager* manager = new FeedbackManager(*defaults, Clock::system(), []() -> std::optional<QString> {
        if (const auto device = DeviceInfo::current())
            return device->uuid;
        return std::nullopt;
    });
    return *manager;
}

// All changes after construction pass through here. The new state is in place before the signal,
// so a directly connected slot already reads it.
void FeedbackManager::setState(FeedbackState state)
{
    m_state = std::move(state);
    Q_EMIT stateChanged();
    scheduleSave();
}

void FeedbackManager::scheduleSave()
{
    m_saveTimer.cancel();
    m_saveTimer = m_clock.schedule(saveDelay, [this] { save(); });
}

// A failed save is only logged. The state in memory remains, and the next change schedules another
// attempt.
void FeedbackManager::save()
{
    try {
        m_defaults.setValue(stateKey, JSONEncoder().encode(m_state));
    } catch (const std::exception& error) {
        logWarn(QStringLiteral("Unable to save the feedback state: ") + QString::fromUtf8(error.what()));
    }
}

// Fetches may overlap, so calls are counted instead of a flag being set, and the signal is sent
// only when isLoading() really changes. Each call with true needs one with false on every way out.
void FeedbackManager::setLoading(bool loading)
{
    const bool before = isLoading();
    m_loadingCalls += loading ? 1 : -1;
    if (isLoading() != before)
        Q_EMIT isLoadingChanged();
}

void FeedbackManager::setTopicsFailure(FetchFailure failure)
{
    if (failure == m_topicsFailure)
        return;
    m_topicsFailure = failure;
    Q_EMIT topicsFetchFailureChanged();
}

void FeedbackManager::configure(Config config)
{
    m_config = std::move(config);
    // The configured user wins, then an identifier that is already set, and only then is the
    // device asked. Configuring again without a user therefore keeps the earlier one.
    if (m_config->userId)
        userId = m_config->userId;
    else if (!userId && m_deviceIdentifier)
        userId = m_deviceIdentifier();
    // The user identifier stays out of the log.
    logInfo(QStringLiteral("FeedbackManager configured for ") + m_config->productId);
}

void FeedbackManager::noteUnavailable()
{
    // Logs at most once per manager, and not at all once it is configured.
    if (m_config || m_notedUnavailable)
        return;
    m_notedUnavailable = true;
    logNotice(QStringLiteral("Feedback board not available: no feedback service address is set "
                             "(\"TovraniKit.feedbackBaseURL\" in the standard settings suite)"));
}

// A failure records its kind and keeps the topics shown so far. Both ways out after
// setLoading(true) must call setLoading(false), or loading would never end.
Task<> FeedbackManager::fetchTopics(std::optional<FeedbackStatus> status)
{
    if (!m_config) {
        logWarn(QStringLiteral("FeedbackManager not configured"));
        co_return;
    }
    setLoading(true);
    ListFeedbackTopicsResponse reply;
    try {
        reply = co_await FeedbackAPI::listFeedbackTopics(m_config->api, m_config->productId, status, userId);
    } catch (const std::exception& error) {
        logError(error);
        // A URLError counts as unreachable; every other exception counts as unreadable.
        setTopicsFailure(dynamic_cast<const URLError*>(&error) ? FetchFailure::unreachable : FetchFailure::unreadable);
        setLoading(false);
        co_return;
    }
    setTopicsFailure(FetchFailure::none);
    // Copied after the await, not before it, so that whatever the reply does not replace keeps the
    // changes made while the request ran.
    FeedbackState state = m_state;
    state.topics.clear();
    for (auto& topic : reply.topics)
        if (!topic.mergedInto && topic.status != FeedbackStatus::rejected)
            state.topics.push_back(std::move(topic));
    // A missing list keeps the cached votes, while an empty one clears them.
    if (reply.votedTopicIds)
        state.votedTopicIds = std::set<QString>(reply.votedTopicIds->begin(), reply.votedTopicIds->end());
    if (reply.items) {
        std::set<QString> known;
        for (const auto& topic : state.topics)
            known.insert(topic.id);
        // Gathered for the log only; the loop further down decides what is shown.
        QStringList waiting;
        for (const auto& item : *reply.items)
            if (!item.topicId && item.status == FeedbackStatus::pending)
                waiting << QStringLiteral("\"%1:%2\"").arg(item.id, item.title);
        if (!waiting.isEmpty())
            logInfo(QStringLiteral("Found %1 pending items without topicId: [%2]").arg(waiting.size()).arg(waiting.join(QStringLiteral(", "))));
        std::map<QString, std::vector<FeedbackItem>> map;
        std::vector<FeedbackTopic> pending;
        // Items with a topic are grouped under it. Of those without one, only pending items are
        // shown, each as its own topic; rejected items are dropped in either case.
        for (const auto& item : *reply.items) {
            if (item.status == FeedbackStatus::rejected)
                continue;
            if (item.topicId) {
                map[*item.topicId].push_back(item);
                continue;
            }
            if (item.status != FeedbackStatus::pending)
                continue;
            const QString key = pendingId(item.id);
            // The reply may already hold a topic with this id, and adding another would list it
            // twice.
            if (known.count(key))
                continue;
            pending.push_back(pendingTopic(item));
            map[key] = {item};
        }
        // Replaces the whole map, so a topic without items in this reply loses its cached list.
        state.topicItems = std::move(map);
        state.topics.insert(state.topics.end(), pending.begin(), pending.end());
    }
    if (reply.votedItemIds)
        state.votedItemIds = std::set<QString>(reply.votedItemIds->begin(), reply.votedItemIds->end());
    // Counts the reply's items before filtering, so the logged number can exceed what is shown.
    const std::size_t itemCount = reply.items ? reply.items->size() : 0;
    setState(std::move(state));
    // Reads m_state because the local state has just been moved from.
    logInfo(QStringLiteral("Fetched %1 topics, %2 items").arg(m_state.topics.size()).arg(itemCount));
    setLoading(false);
}

std::vector<FeedbackItem> FeedbackManager::items(const QString& topicId) const
{
    const auto it = m_state.topicItems.find(topicId);
    return it == m_state.topicItems.end() ? std::vector<FeedbackItem>{} : it->second;
}

// On failure the cached list stays. Unlike fetchTopics, this touches neither the loading count nor
// the failure kind.
Task<> FeedbackManager::fetchItems(QString topicId)
{
    if (!m_config)
        co_return;
    ListFeedbackItemsResponse reply;
    try {
        reply = co_await FeedbackAPI::listFeedbackItems(m_config->api, m_config->productId, topicId, userId);
    } catch (const std::exception& error) {
        logError(error);
        co_return;
    }
    FeedbackState state = m_state;
    std::vector<FeedbackItem> kept;
    for (auto& item : reply.items)
        if (item.status != FeedbackStatus::rejected)
            kept.push_back(std::move(item));
    state.topicItems[topicId] = std::move(kept);
    // Adds instead of replacing, because the request was for one topic and votes on items of other
    // topics must survive.
    if (reply.votedItemIds)
        state.votedItemIds.insert(reply.votedItemIds->begin(), reply.votedItemIds->end());
    setState(std::move(state));
}

// An unknown id changes nothing and sends no signal.
void FeedbackManager::updateTopicVoteCount(const QString& topicId, qint64 voteCount)
{
    const auto it = std::find_if(m_state.topics.begin(), m_state.topics.end(), [&](const FeedbackTopic& topic) { return topic.id == topicId; });
    if (it == m_state.topics.end())
        return;
    FeedbackState state = m_state;
    // The iterator points into m_state, so its position is carried over to the copy as an index.
    state.topics[std::size_t(it - m_state.topics.begin())].voteCount = voteCount;
    setState(std::move(state));
}

void FeedbackManager::updateItemVotes(const QString& itemId, qint64 votes)
{
    for (const auto& [topicId, list] : m_state.topicItems) {
        const auto it = std::find_if(list.begin(), list.end(), [&](const FeedbackItem& item) { return item.id == itemId; });
        if (it == list.end())
            continue;
        FeedbackState state = m_state;
        state.topicItems[topicId][std::size_t(it - list.begin())].votes = votes;
        setState(std::move(state));
        // Leaving here is required, not just quicker: setState has replaced the map that the loop
        // is walking.
        return;
    }
}

Task<FeedbackManager::TopicVote> FeedbackManager::voteTopic(QString topicId)
{
    if (!m_config)
        throw APIError(QStringLiteral("FeedbackManager not configured"));
    if (!hasUser(userId))
        throw APIError(unidentifiedMessage);
    // The service's answer decides whether the vote is now set and what the count is; nothing is
    // computed locally.
    const VoteFeedbackTopicResponse reply = co_await FeedbackAPI::voteFeedbackTopic(m_config->api, topicId, *userId);
    updateTopicVoteCount(topicId, reply.voteCount);
    // Copied only after updateTopicVoteCount, which has replaced m_state. An earlier copy would
    // bring back the old count.
    FeedbackState state = m_state;
    if (reply.voted)
        state.votedTopicIds.insert(topicId);
    else
        state.votedTopicIds.erase(topicId);
    setState(std::move(state));
    logInfo(QStringLiteral("Vote on topic %1: voted=%2, count=%3")
                .arg(topicId, reply.voted ? QStringLiteral("true") : QStringLiteral("false"))
                .arg(reply.voteCount));
    co_return TopicVote{reply.voted, reply.voteCount};
}

Task<FeedbackManager::ItemVote> FeedbackManager::voteItem(QString itemId)
{
    if (!m_config)
        throw APIError(QStringLiteral("FeedbackManager not configured"));
    if (!hasUser(userId))
        throw APIError(unidentifiedMessage);
    const VoteFeedbackItemResponse reply = co_await FeedbackAPI::voteFeedbackItem(m_config->api, itemId, *userId);
    FeedbackState state = m_state;
    if (reply.voted)
        state.votedItemIds.insert(itemId);
    else
        state.votedItemIds.erase(itemId);
    // Stored before updateItemVotes runs, because that method starts from m_state and would
    // otherwise work without the new vote set.
    setState(std::move(state));
    updateItemVotes(itemId, reply.votes);
    logInfo(QStringLiteral("Vote on item %1: voted=%2, votes=%3")
                .arg(itemId, reply.voted ? QStringLiteral("true") : QStringLiteral("false"))
                .arg(reply.votes));
    co_return ItemVote{reply.voted, reply.votes};
}

// An unknown topic is ignored. Removing the last item leaves an empty list under the topic.
void FeedbackManager::removeItem(const QString& topicId, const QString& itemId)
{
    const auto it = m_state.topicItems.find(topicId);
    if (it == m_state.topicItems.end())
        return;
    FeedbackState state = m_state;
    auto& list = state.topicItems[topicId];
    list.erase(std::remove_if(list.begin(), list.end(), [&](const FeedbackItem& item) { return item.id == itemId; }), list.end());
    setState(std::move(state));
}

// Throws when not configured, without a user or when the request fails, so the caller can keep the
// user's text. With a topic given, a placeholder item stands at the top of its list until the
// answer arrives.
Task<> FeedbackManager::createFeedback(QString title, QString description, std::optional<QString> email, std::optional<QString> topicId,
    std::optional<FeedbackCategory> category, std::vector<FeedbackUploadAttachment> attachments)
{
    if (!m_config)
        throw APIError(QStringLiteral("FeedbackManager not configured"));
    if (!hasUser(userId))
        throw APIError(unidentifiedMessage);
    std::optional<QString> placeholderId;
    if (topicId) {
        const QDateTime created = m_clock.currentDateTime();
        FeedbackItem placeholder{pendingId(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()), m_config->productId, topicId, title,
            description, FeedbackStatus::pending, 0, email, category, created, m_clock.currentDateTime()};
        placeholderId = placeholder.id;
        FeedbackState state = m_state;
        auto& list = state.topicItems[*topicId];
        list.insert(list.begin(), std::move(placeholder));
        setState(std::move(state));
    }
    // The attachments are moved into the request, and an empty list is sent as no attachments at
    // all.
    CreateFeedbackRequest request{m_config->productId, title, description, email, *userId, topicId, category,
        attachments.empty() ? std::nullopt : std::optional(std::move(attachments))};
    CreateFeedbackResponse reply;
    try {
        // Whatever is thrown, the placeholder goes first and the exception then continues to the
        // caller.
        reply = co_await FeedbackAPI::createFeedback(m_config->api, std::move(request));
    } catch (...) {
        if (placeholderId)
            removeItem(*topicId, *placeholderId);
        throw;
    }
    // The placeholder goes before the real item is added, so the two never appear together. The
    // copy below must come after this, or it would bring the placeholder back.
    if (placeholderId)
        removeItem(*topicId, *placeholderId);
    const FeedbackItem& created = reply.item;
    FeedbackState state = m_state;
    if (!topicId && !created.topicId) {
        const FeedbackTopic topic = pendingTopic(created);
        state.topics.insert(state.topics.begin(), topic);
        state.topicItems[topic.id] = {created};
    } else {
        // The service's topic wins over the requested one: sent to "T1" but answered with "T2",
        // the item goes under "T2". Dereferencing topicId is sound here, as the branch above took
        // the case where both are missing.
        auto& list = state.topicItems[created.topicId ? *created.topicId : *topicId];
        list.insert(list.begin(), created);
    }
    setState(std::move(state));
    logInfo(QStringLiteral("Created feedback: ") + title);
}

void FeedbackManager::setVoteInFlight(const QString& id, bool inFlight)
{
    if (inFlight)
        m_votesInFlight.insert(id);
    else
        m_votesInFlight.erase(id);
    // Signals directly instead of through setState, since votes in flight are not part of the
    // saved state and need no save.
    Q_EMIT stateChanged();
}

void FeedbackManager::voteTopicOptimistically(const QString& topicId)
{
    voteOptimistically(VoteTarget::topic, topicId);
}

void FeedbackManager::voteItemOptimistically(const QString& itemId)
{
    voteOptimistically(VoteTarget::item, itemId);
}

// Gives nothing for an unknown id, which voteOptimistically treats as a count of 0.
std::optional<qint64> FeedbackManager::voteCount(VoteTarget target, const QString& id) const
{
    if (target == VoteTarget::topic) {
        for (const auto& topic : m_state.topics)
            if (topic.id == id)
                return topic.voteCount;
        return std::nullopt;
    }
    for (const auto& [topicId, list] : m_state.topicItems)
        for (const auto& item : list)
            if (item.id == id)
                return item.votes;
    return std::nullopt;
}

void FeedbackManager::showVote(VoteTarget target, const QString& id, bool voted, qint64 count)
{
    FeedbackState state = m_state;
    auto& set = target == VoteTarget::topic ? state.votedTopicIds : state.votedItemIds;
    if (voted)
        set.insert(id);
    else
        set.erase(id);
    // Must precede the count update, which copies m_state and would otherwise lose the vote mark.
    setState(std::move(state));
    if (target == VoteTarget::topic)
        updateTopicVoteCount(id, count);
    else
        updateItemVotes(id, count);
}

void FeedbackManager::voteOptimistically(VoteTarget target, const QString& id)
{
    // A second vote while one is out would take the displayed guess for the confirmed value, and a
    // failure would then restore the wrong count.
    if (isVoteInFlight(id))
        return;
    // Both old values are read before showVote changes them. An item with 5 votes and none from
    // the user shows 6 and voted at once; if the request fails, 5 and not voted return.
    const qint64 previousCount = voteCount(target, id).value_or(0);
    const bool wasVoted = (target == VoteTarget::topic ? m_state.votedTopicIds : m_state.votedItemIds).count(id) > 0;
    showVote(target, id, !wasVoted, previousCount + (wasVoted ? -1 : 1));
    // Marked before the task starts, so that the task's own clearing of the mark always comes
    // later.
    setVoteInFlight(id, true);
    spawn(sendVote(target, id, wasVoted, previousCount), QStringLiteral("Feedback vote"));
}

// Success needs no step of its own, because voteTopic and voteItem write the service's values over
// the guess. The id is taken by value, as the task outlives the call that started it.
Task<> FeedbackManager::sendVote(VoteTarget target, QString id, bool wasVoted, qint64 previousCount)
{
    try {
        if (target == VoteTarget::topic)
            co_await voteTopic(id);
        else
            co_await voteItem(id);
    } catch (const std::exception& error) {
        showVote(target, id, wasVoted, previousCount);
        logError(error);
    }
    setVoteInFlight(id, false);
}

std::optional<QString> FeedbackManager::defaultLogPredicate()
{
    const auto identifier = Bundle::main().identifier();
    if (!identifier || identifier->isEmpty())
        return std::nullopt;
    // A prefix match also takes in subsystems below the identifier: "org.example" matches
    // "org.example.net" as well.
    return QStringLiteral("subsystem BEGINSWITH \"%1\"").arg(*identifier);
}

// Expects text to be the lines joined by newlines, oldest first. Returns it whole if it fits,
// otherwise the note followed by as many of the last lines as fit. Cutting at whole lines never
// splits a UTF-8 character.
std::optional<QByteArray> FeedbackManager::limitedLogData(const QString& text, const QStringList& lines, qint64 maxBytes)
{
    if (maxBytes < 1)
        return std::nullopt;
    const QByteArray whole = text.toUtf8();
    if (whole.size() <= maxBytes)
        return whole;
    const QByteArray note = QByteArrayLiteral("[Logs truncated to fit automatic feedback upload size limit.]\n");
    if (note.size() >= maxBytes)
        return std::nullopt;
    QList<QByteArray> kept;
    qint64 total = note.size();
    // The note takes 62 bytes. With a limit of 80 and lines of 70, 9 and 8 bytes, the last line
    // brings the total to 70, and the middle one with its newline to exactly 80; the first no
    // longer fits.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QByteArray line = it->toUtf8();
        const qint64 need = total + (kept.isEmpty() ? 0 : 1) + line.size();
        // Stops instead of trying shorter lines further back, so the kept lines have no gap. If
        // even the last line is too long, only the note remains.
        if (need > maxBytes)
            break;
        kept.prepend(line);
        total = need;
    }
    return note + kept.join('\n');
}

// Every obstacle gives no attachment instead of an exception, so missing logs cannot hold up a
// report.
Task<std::optional<FeedbackUploadAttachment>> FeedbackManager::collectLogAttachment()
{
    if (!m_config)
        co_return std::nullopt;
    const auto predicate = m_config->logPredicate ? m_config->logPredicate : defaultLogPredicate();
    if (!predicate)
        co_return std::nullopt;
    // A copy, because configure may replace m_config while the logs are being fetched.
    const Config config = *m_config;
    QStringList lines;
    try {
        lines = co_await m_fetchLogs(*predicate, config.logHours, config.maxLogEntries);
    } catch (const std::exception& error) {
        const auto* described = dynamic_cast<const Error*>(&error);
        logWarn(
            QStringLiteral("Unable to collect feedback logs: ") + (described ? described->localizedDescription() : QString::fromUtf8(error.what())));
        co_return std::nullopt;
    }
    if (lines.isEmpty())
        co_return std::nullopt;
    const QString name = QStringLiteral("logs-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".log");
    const auto data = limitedLogData(lines.join(QLatin1Char('\n')), lines, config.maxLogAttachmentBytes);
    if (!data)
        co_return std::nullopt;
    co_return FeedbackUploadAttachment{name, QStringLiteral("text/plain"), *data};
}

Task<std::vector<FeedbackUploadAttachment>> FeedbackManager::collectAutomaticAttachments()
{
    std::vector<FeedbackUploadAttachment> result;
    if (!m_config)
        co_return result;
    // Copied for the same reason: the loop waits between providers and must not walk a list that
    // has been replaced.
    const auto providers = m_config->automaticAttachmentProviders;
    for (const auto& provider : providers) {
        // The try block is inside the loop, so a failing provider costs only its own attachment.
        try {
            if (auto attachment = co_await provider())
                result.push_back(std::move(*attachment));
        } catch (const std::exception& error) {
            const auto* described = dynamic_cast<const Error*>(&error);
            logWarn(QStringLiteral("Unable to collect automatic feedback attachment: ")
                    + (described ? described->localizedDescription() : QString::fromUtf8(error.what())));
        }
    }
    co_return result;
}

Task<std::vector<FeedbackUploadAttachment>> FeedbackManager::collectDiagnosticAttachments(
    std::vector<FeedbackUploadAttachment> selected, std::optional<FeedbackCrashReports> crashReports)
{
    // The order sets the priority, since the archive drops files from the end when space is short:
    // crash reports go first, the log last.
    std::vector<FeedbackUploadAttachment> diagnostics;
    if (auto log = co_await collectLogAttachment())
        diagnostics.push_back(std::move(*log));
    auto automatic = co_await collectAutomaticAttachments();
    diagnostics.insert(diagnostics.end(), automatic.begin(), automatic.end());
    if (crashReports) {
        const QDateTime now = m_clock.currentDateTime();
        auto reports = co_await crashReports->attachments(now);
        diagnostics.insert(diagnostics.end(), reports.begin(), reports.end());
    }
    // The user's files are validated only at this point, after the diagnostics are gathered, and a
    // violation is thrown to the caller. The limits are 4 files, 10000000 bytes per file and
    // 22000000 in total.
    co_return co_await FeedbackDiagnosticArchive::prepareUploadAttachments(std::move(selected), std::move(diagnostics), 4, 10000000, 22000000);
}

} // namespace tovrani
