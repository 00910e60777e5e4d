#pragma once

#include "TovraniFoundation/Concurrency/Clock.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <deque>
#include <mutex>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace tovrani {

// Settings of the product-analytics client. Without an API key or a server the client sends nothing.
struct AnalyticsClientConfiguration {
    QString apiKey;
    QUrl serverUrl;
    int flushQueueSize = 30;
    Milliseconds flushInterval{30000};
    // Events kept while the service cannot be reached; the oldest are dropped beyond this.
    int maxQueueSize = 1000;
    // Identifies this installation; a new random identifier per client when empty.
    QString deviceId;
    // Timer source for the periodic flush; the system clock when null.
    Clock* clock = nullptr;
};

// A batching HTTP client for the product-analytics service. Events are queued and posted as one JSON
// body {"api_key", "events": [{event_type, user_id, device_id, time, insert_id, event_properties,
// user_properties}]} when `flushQueueSize` events are waiting or every `flushInterval`. An identify is
// the event "$identify" with user_properties {"$set": …}. Safe to call from any thread; the network work
// runs on the thread the client lives on.
class AnalyticsClient : public QObject {
    Q_OBJECT
public:
    explicit AnalyticsClient(AnalyticsClientConfiguration configuration, QObject* parent = nullptr);
    ~AnalyticsClient() override;

    bool isEnabled() const;
    QString deviceId() const { return m_deviceId; }

    void identify(const QVariantMap& userProperties);
    void setUserId(const std::optional<QString>& userId);
    std::optional<QString> userId() const;
    void track(const QString& eventType, const std::optional<QVariantMap>& eventProperties);

    // Posts what is queued now. Called on another thread, it is queued to the client's thread.
    void flush();
    int pendingCount() const;

    // Sends what is queued, then deletes the client once nothing is in flight.
    void retire();

Q_SIGNALS:
    void batchDelivered(int eventCount);

private:
    struct Event {
        QString eventType;
        std::optional<QVariantMap> eventProperties;
        std::optional<QVariantMap> userProperties;
        std::optional<QString> userId;
        qint64 timeMs = 0;
        QString insertId;
    };

    void enqueue(Event event);
    void flushNow();
    void scheduleTick();
    void finished(QNetworkReply* reply, QList<Event> batch);

    const AnalyticsClientConfiguration m_configuration;
    const QString m_deviceId;
    Clock& m_clock;
    QNetworkAccessManager* m_network = nullptr;
    TimerHandle m_tick;
    bool m_inFlight = false;
    bool m_retiring = false;

    mutable std::mutex m_mutex;
    std::deque<Event> m_queue;
    std::optional<QString> m_userId;
};

} // namespace tovrani
