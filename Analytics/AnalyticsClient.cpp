/*
 * Collects events in a locked queue and uploads them in batches, one request at a time. identify()
 * and track() both go through enqueue(), which stamps the event; a full queue, the periodic tick
 * or flush() then leads to flushNow(), which empties the queue into one JSON body. finished()
 * drops the batch or puts it back, depending on the reply. m_mutex guards the queue and the user
 * id, while m_inFlight has no lock and is touched only on the client's own thread.
 */
#include "Analytics/AnalyticsClient.h"

#include "Analytics/VariantJson.h"

#include "TovraniFoundation/AppLogger.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QUuid>

#include <nlohmann/json.hpp>

namespace tovrani {

namespace {

using Json = nlohmann::ordered_json;

constexpr int requestTimeoutMs = 30000;

} // namespace

AnalyticsClient::AnalyticsClient(AnalyticsClientConfiguration configuration, QObject* parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
    , m_deviceId(m_configuration.deviceId.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() : m_configuration.deviceId)
    , m_clock(m_configuration.clock ? *m_configuration.clock : Clock::system())
    , m_network(new QNetworkAccessManager(this))
{
    // A stalled transfer is aborted after this time. Without a limit it could keep m_inFlight set,
    // and no later batch would be sent.
    m_network->setTransferTimeout(requestTimeoutMs);
    if (isEnabled())
        scheduleTick();
    else
        logDebug("Analytics has no API key or server; events are not sent");
}

AnalyticsClient::~AnalyticsClient()
{
    // The tick's callback captures `this`, so it must not outlive the client.
    m_tick.cancel();
}

bool AnalyticsClient::isEnabled() const
{
    return !m_configuration.apiKey.isEmpty() && m_configuration.serverUrl.isValid() && !m_configuration.serverUrl.isEmpty();
}

void AnalyticsClient::identify(const QVariantMap& userProperties)
{
    Event event;
    event.eventType = QStringLiteral("$identify");
    event.userProperties = QVariantMap{{QStringLiteral("$set"), userProperties}};
    enqueue(std::move(event));
}

void AnalyticsClient::setUserId(const std::optional<QString>& userId)
{
    std::lock_guard guard(m_mutex);
    // Affects only events queued from now on, since enqueue() copies the id into each event.
    m_userId = userId;
}

std::optional<QString> AnalyticsClient::userId() const
{
    std::lock_guard guard(m_mutex);
    return m_userId;
}

void AnalyticsClient::track(const QString& eventType, const std::optional<QVariantMap>& eventProperties)
{
    Event event;
    event.eventType = eventType;
    event.eventProperties = eventProperties;
    enqueue(std::move(event));
}

void AnalyticsClient::enqueue(Event event)
{
    if (!isEnabled())
        return;
    // Time and insert id are set once, when the event is queued, so a batch that is sent again
    // carries the same values.
    event.timeMs = m_clock.currentDateTime().toMSecsSinceEpoch();
    event.insertId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool full = false;
    {
        std::lock_guard guard(m_mutex);
        event.userId = m_userId;
        m_queue.push_back(std::move(event));
        // The oldest events go first: with a limit of 1000, the 1001st event pushes out the first.
        // If the limit is below flushQueueSize, `full` never becomes true and the size no longer
        // triggers an upload.
        while (int(m_queue.size()) > m_configuration.maxQueueSize)
            m_queue.pop_front();
        full = int(m_queue.size()) >= m_configuration.flushQueueSize;
    }
    if (full)
        QMetaObject::invokeMethod(this, &AnalyticsClient::flushNow, Qt::QueuedConnection);
}

void AnalyticsClient::flush()
{
    if (QThread::currentThread() == thread())
        flushNow();
    else
        QMetaObject::invokeMethod(this, &AnalyticsClient::flushNow, Qt::QueuedConnection);
}

int AnalyticsClient::pendingCount() const
{
    std::lock_guard guard(m_mutex);
    return int(m_queue.size());
}

void AnalyticsClient::retire()
{
    // After the application object is gone (static destruction) nothing can be sent or deleted safely.
    if (!QCoreApplication::instance())
        return;
    // The last owner may let go on any thread; the rest happens on the client's own.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Set before flushNow(), so that finished() knows it has to delete the client. If
            // nothing was posted and no earlier upload is running, no finished() will come, and
            // the client is deleted here.
            m_retiring = true;
            m_tick.cancel();
            flushNow();
            if (!m_inFlight)
                deleteLater();
        },
        Qt::QueuedConnection);
}

void AnalyticsClient::scheduleTick()
{
    m_tick = m_clock.schedule(m_configuration.flushInterval, [this] {
        flush();
        // Each tick schedules the next one; a retiring client must not start the timer again.
        if (!m_retiring)
            scheduleTick();
    });
}

void AnalyticsClient::flushNow()
{
    // While an upload runs, events stay queued; finished() or a later trigger picks them up.
    if (m_inFlight || !isEnabled())
        return;
    QList<Event> batch;
    {
        // The lock covers only the move out of the queue, so callers of track() do not wait while
        // the JSON is built. The batch takes everything waiting, even above flushQueueSize.
        std::lock_guard guard(m_mutex);
        while (!m_queue.empty()) {
            batch.append(std::move(m_queue.front()));
            m_queue.pop_front();
        }
    }
    if (batch.isEmpty())
        return;

    Json events = Json::array();
    for (const Event& event : batch) {
        Json item = Json::object();
        item["event_type"] = event.eventType.toStdString();
        if (event.userId)
            item["user_id"] = event.userId->toStdString();
        item["device_id"] = m_deviceId.toStdString();
        item["time"] = event.timeMs;
        item["insert_id"] = event.insertId.toStdString();
        if (event.eventProperties)
            item["event_properties"] = jsonFromVariant(*event.eventProperties);
        if (event.userProperties)
            item["user_properties"] = jsonFromVariant(*event.userProperties);
        events.push_back(std::move(item));
    }
    Json body = Json::object();
    body["api_key"] = m_configuration.apiKey.toStdString();
    body["events"] = std::move(events);

    QNetworkRequest request(m_configuration.serverUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    m_inFlight = true;
    QNetworkReply* reply = m_network->post(request, QByteArray::fromStdString(body.dump()));
    // The batch travels with the reply so that a failed upload can return it to the queue.
    connect(reply, &QNetworkReply::finished, this, [this, reply, batch = std::move(batch)] { finished(reply, batch); });
}

void AnalyticsClient::finished(QNetworkReply* reply, QList<Event> batch)
{
    reply->deleteLater();
    // Cleared first, because the flushNow() calls below would otherwise return at once.
    m_inFlight = false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool delivered = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    // Status 0 means that no HTTP response arrived. So 0, 429 and 503 put the batch back, while
    // 400 drops it.
    const bool retry = !delivered && (status == 0 || status == 429 || status >= 500);
    if (delivered) {
        Q_EMIT batchDelivered(int(batch.size()));
    } else if (retry) {
        logWarn(QStringLiteral("Analytics upload failed (%1); %2 events kept for the next attempt").arg(reply->errorString()).arg(batch.size()));
        std::lock_guard guard(m_mutex);
        // Walking backwards keeps the order: batch [a, b] and queue [c] become [b, c], then [a, b,
        // c]. The trim that follows therefore drops the oldest returned events first.
        for (auto it = batch.rbegin(); it != batch.rend(); ++it)
            m_queue.push_front(std::move(*it));
        while (int(m_queue.size()) > m_configuration.maxQueueSize)
            m_queue.pop_front();
    } else {
        logWarn(QStringLiteral("Analytics service rejected %1 events (HTTP %2)").arg(batch.size()).arg(status));
    }

    if (m_retiring) {
        // A retiring client goes on only while uploads succeed; after a failure, what is still
        // queued is lost with it.
        if (delivered && pendingCount() > 0)
            flushNow();
        if (!m_inFlight)
            deleteLater();
    } else if (delivered && pendingCount() >= m_configuration.flushQueueSize) {
        // Only a success leads straight to the next upload. After a failure the batch waits for a
        // later trigger, which avoids a tight retry loop.
        flushNow();
    }
}

} // namespace tovrani
