#pragma once
// The feedback board's model: topics, the requests of each topic and the user's votes, cached in the
// standard suite ("FeedbackManager.state", written 200 ms after the last change), and every exchange
// with the feedback backend. One shared instance on the main thread.
#include "TovraniFoundation/Concurrency/Clock.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniProduct/Feedback/FeedbackAPI.h"
#include "TovraniProduct/Feedback/FeedbackCrashReports.h"
#include "TovraniProduct/Feedback/FeedbackRecords.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace platform {
class UserDefaults;
}

namespace tovrani {

struct FeedbackState {
    std::vector<FeedbackTopic> topics;
    std::map<QString, std::vector<FeedbackItem>> topicItems;
    std::set<QString> votedTopicIds;
    std::set<QString> votedItemIds;

    friend bool operator==(const FeedbackState&, const FeedbackState&) = default;
};

void to_json(JSON& json, const FeedbackState& value);
void from_json(const JSON& json, FeedbackState& value);

class FeedbackManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)

public:
    using AttachmentProvider = std::function<Task<std::optional<FeedbackUploadAttachment>>()>;
    // Reads log lines: predicate, hours, line limit.
    using LogFetcher = std::function<Task<QStringList>(QString, int, int)>;

    struct Config {
        // Carries the feedback base; without a usable one nothing is sent.
        ProductAPIHosts api;
        QString productId;
        std::optional<QString> userId;
        std::optional<QString> logPredicate;
        int logHours = 2;
        int maxLogEntries = 800;
        qint64 maxLogAttachmentBytes = 2000000;
        std::vector<AttachmentProvider> automaticAttachmentProviders;
    };

    // `deviceIdentifier` gives this machine's identifier, the user id until the shell sets one.
    FeedbackManager(
        platform::UserDefaults& defaults, Clock& clock, std::function<std::optional<QString>()> deviceIdentifier, QObject* parent = nullptr);
    // Over the standard suite "com.tovrani.Lumaveil", the system clock and DeviceInfo.
    static FeedbackManager& shared();
    // The manager shared() hands out until called again with null; for tests.
    static void setSharedForTesting(FeedbackManager* manager);

    const FeedbackState& state() const { return m_state; }
    void setState(FeedbackState state);
    bool isLoading() const { return m_loadingCalls > 0; }
    const std::optional<Config>& config() const { return m_config; }

    // Sent with every request; the shell keeps it equal to the signed-in user's record name.
    std::optional<QString> userId;

    void configure(Config config);
    // Logs, the first time only, that the board cannot work without a feedback address.
    void noteUnavailable();

    // How the last topic fetch ended: the host could not be reached (transport, time-out) or its reply
    // could not be read (bad status, too large, not the expected record).
    enum class FetchFailure { none, unreachable, unreadable };
    FetchFailure topicsFetchFailure() const { return m_topicsFailure; }

    // Never fail: failures are logged and leave the state as it was.
    Task<> fetchTopics(std::optional<FeedbackStatus> status = std::nullopt);
    Task<> fetchItems(QString topicId);
    std::vector<FeedbackItem> items(const QString& topicId) const;

    void updateTopicVoteCount(const QString& topicId, qint64 voteCount);
    void updateItemVotes(const QString& itemId, qint64 votes);

    struct TopicVote {
        bool voted = false;
        qint64 voteCount = 0;
    };
    struct ItemVote {
        bool voted = false;
        qint64 votes = 0;
    };
    Task<TopicVote> voteTopic(QString topicId);
    Task<ItemVote> voteItem(QString itemId);
    Task<> createFeedback(QString title, QString description, std::optional<QString> email, std::optional<QString> topicId,
        std::optional<FeedbackCategory> category, std::vector<FeedbackUploadAttachment> attachments);

    // Diagnostics for a bug report.
    Task<std::optional<FeedbackUploadAttachment>> collectLogAttachment();
    Task<std::vector<FeedbackUploadAttachment>> collectAutomaticAttachments();
    // The user's files, then "feedback-diagnostics.zip" when there is room; throws the archive's
    // FeedbackValidationError.
    Task<std::vector<FeedbackUploadAttachment>> collectDiagnosticAttachments(
        std::vector<FeedbackUploadAttachment> selected, std::optional<FeedbackCrashReports> crashReports);

    // `subsystem BEGINSWITH "<bundle identifier>"`; none without an identifier.
    static std::optional<QString> defaultLogPredicate();
    // The text when it fits, else the truncation note and the newest lines that fit; none when the limit
    // is below 1 or too small for the note.
    static std::optional<QByteArray> limitedLogData(const QString& text, const QStringList& lines, qint64 maxBytes);

    // The views' optimistic votes: shown at once, put back when the call fails. One call per record at a
    // time; its buttons are disabled meanwhile (isVoteInFlight).
    void voteTopicOptimistically(const QString& topicId);
    void voteItemOptimistically(const QString& itemId);
    bool isVoteInFlight(const QString& id) const { return m_votesInFlight.count(id) > 0; }

    void setLogFetcherForTesting(LogFetcher fetcher) { m_fetchLogs = std::move(fetcher); }

Q_SIGNALS:
    void stateChanged();
    void isLoadingChanged();
    void topicsFetchFailureChanged();

private:
    void scheduleSave();
    void save();
    void setLoading(bool loading);
    void setTopicsFailure(FetchFailure failure);
    void removeItem(const QString& topicId, const QString& itemId);
    void setVoteInFlight(const QString& id, bool inFlight);
    enum class VoteTarget { topic, item };
    std::optional<qint64> voteCount(VoteTarget target, const QString& id) const;
    // The voted flag and count shown for a record.
    void showVote(VoteTarget target, const QString& id, bool voted, qint64 count);
    void voteOptimistically(VoteTarget target, const QString& id);
    Task<> sendVote(VoteTarget target, QString id, bool wasVoted, qint64 previousCount);

    platform::UserDefaults& m_defaults;
    Clock& m_clock;
    std::function<std::optional<QString>()> m_deviceIdentifier;
    LogFetcher m_fetchLogs;
    FeedbackState m_state;
    int m_loadingCalls = 0;
    std::optional<Config> m_config;
    bool m_notedUnavailable = false;
    FetchFailure m_topicsFailure = FetchFailure::none;
    TimerHandle m_saveTimer;
    std::set<QString> m_votesInFlight;
};

} // namespace tovrani
