#pragma once

// A feedback host of one's own on the loopback address, for the window tests of the Feedback page: a
// board of open topics ("Topic 1" ...) with two requests each, which takes votes and new feedback. The
// shared feedback manager is pointed at it, as the application does with "TovraniKit.feedbackBaseURL".

#include "TovraniProduct/Feedback/FeedbackManager.h"
#include "TovraniProduct/tests/LoopbackHTTPServer.h"

#include <QStringList>

namespace lumaveil::appflow {

class FeedbackHost {
public:
    explicit FeedbackHost(int topicCount = 8) : m_topicCount(topicCount)
    {
        m_server.respond([this](const RecordedRequest& request) { return answer(request); });
    }
    // Before the page is made: the board reads whether it is set up once.
    void configureSharedManager() const
    {
        tovrani::FeedbackManager::Config config;
        config.api.feedbackBase = m_server.base();
        config.productId = QStringLiteral("lumaveil");
        tovrani::FeedbackManager::shared().configure(std::move(config));
    }
    const QList<RecordedRequest>& requests() const { return m_server.requests(); }
    int count(const char* function) const
    {
        int n = 0;
        for (const RecordedRequest& request : m_server.requests())
            n += request.path.endsWith(QByteArray("/") + function);
        return n;
    }

private:
    static QByteArray dated(const QByteArray& fields)
    {
        return "{" + fields + R"(,"createdAt":"2024-05-01T12:00:00Z","updatedAt":"2024-05-01T12:00:00Z"})";
    }
    static QByteArray topic(int n)
    {
        const QByteArray id = "T" + QByteArray::number(n);
        return dated(R"("id":")" + id + R"(","productId":"lumaveil","title":"Topic )" + QByteArray::number(n) + R"(","summary":"What topic )"
                     + QByteArray::number(n) + R"( asks for.","status":"open","category":"feature","itemCount":2,"voteCount":)"
                     + QByteArray::number(10 + n) + R"(,"lastActivityAt":"2024-05-01T12:00:00Z")");
    }
    static QByteArray item(const QByteArray& topicId, int n)
    {
        return dated(R"("id":")" + topicId + "-I" + QByteArray::number(n) + R"(","productId":"lumaveil","topicId":")" + topicId
                     + R"(","title":"","description":"Request )" + QByteArray::number(n) + R"( of this topic.","status":"open","votes":)"
                     + QByteArray::number(n));
    }
    ScriptedReply answer(const RecordedRequest& request) const
    {
        const QByteArray path = request.path;
        if (path.endsWith("/listFeedbackTopics")) {
            QByteArrayList topics;
            for (int n = 1; n <= m_topicCount; ++n)
                topics << topic(n);
            return {200, "{\"topics\":[" + topics.join(',') + "]}"};
        }
        if (path.endsWith("/listFeedbackItems")) {
            const qsizetype at = request.body.indexOf("\"topicId\":\"");
            const QByteArray rest = at < 0 ? QByteArray("T1\"") : request.body.mid(at + 11);
            const QByteArray topicId = rest.left(rest.indexOf('"'));
            return {200, "{\"items\":[" + item(topicId, 1) + "," + item(topicId, 2) + "]}"};
        }
        if (path.endsWith("/voteFeedbackTopic"))
            return {200, R"({"voted":true,"voteCount":99})"};
        if (path.endsWith("/voteFeedbackItem"))
            return {200, R"({"voted":true,"votes":99})"};
        if (path.endsWith("/createFeedback"))
            return {200, "{\"item\":" + item("T1", 9) + "}"};
        return {404, "no such function"};
    }

    LoopbackHTTPServer m_server;
    int m_topicCount;
};

} // namespace lumaveil::appflow
