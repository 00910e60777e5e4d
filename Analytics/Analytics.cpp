/*
 * Passes analytics calls from the whole process to one shared client. configure() installs the
 * client; the sending functions copy its pointer under the lock and call it after the lock is
 * released. The typed track(), trackScreen() and trackPage() all end in the track() that takes a
 * name, which is where the global properties are merged in.
 */
#include "Analytics/Analytics.h"

#include "TovraniFoundation/Bundle.h"

#include <mutex>

namespace tovrani::Analytics {

namespace {

struct State {
    std::mutex mutex;
    std::shared_ptr<AnalyticsClient> client;
    QVariantMap globalProperties;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

void configure(const AnalyticsClientConfiguration& configuration)
{
    // A replaced client sends what it still holds and then deletes itself on its own thread.
    std::shared_ptr<AnalyticsClient> client(new AnalyticsClient(configuration), [](AnalyticsClient* c) { c->retire(); });
    // Identified before anyone else can reach it, so "app_id" precedes every event of the new client.
    const auto identifier = Bundle::main().identifier();
    client->identify({{QStringLiteral("app_id"), identifier.value_or(QStringLiteral("unknown"))}});
    {
        auto& s = state();
        std::lock_guard guard(s.mutex);
        // After the swap the local `client` holds the earlier client. It is declared outside this
        // block, so its release, and the retire() that may follow, happen after the lock is gone.
        s.client.swap(client);
    }
}

std::shared_ptr<AnalyticsClient> client()
{
    auto& s = state();
    std::lock_guard guard(s.mutex);
    return s.client;
}

void setUserId(const std::optional<QString>& userId)
{
    // The user id is stored in the client, not here: one set before configure() is lost, and a
    // replacement client starts without one.
    if (const auto c = client())
        c->setUserId(userId);
}

void setUserProperties(const QVariantMap& userProperties)
{
    if (const auto c = client())
        c->identify(userProperties);
}

void track(const QString& name, const std::optional<QVariantMap>& properties)
{
    std::shared_ptr<AnalyticsClient> c;
    QVariantMap merged;
    {
        auto& s = state();
        std::lock_guard guard(s.mutex);
        c = s.client;
        merged = s.globalProperties;
    }
    if (!c)
        return;
    if (properties) {
        // insert() overwrites: a global {page: a} and an own {page: b} send {page: b}.
        for (auto it = properties->cbegin(); it != properties->cend(); ++it)
            merged.insert(it.key(), it.value());
    }
    // An empty map becomes nullopt, so the event is sent without an "event_properties" key.
    c->track(name, merged.isEmpty() ? std::nullopt : std::optional<QVariantMap>(merged));
}

void track(AnalyticsEvent event, const std::optional<std::map<AnalyticsEventProperty, QVariant>>& properties)
{
    std::optional<QVariantMap> named;
    if (properties) {
        named.emplace();
        for (const auto& [property, value] : *properties)
            named->insert(rawValue(property), value);
    }
    track(rawValue(event), named);
}

void trackScreen(const QString& screen)
{
    track(AnalyticsEvent::screenViewed, std::map<AnalyticsEventProperty, QVariant>{{AnalyticsEventProperty::screen, screen}});
}

void trackPage(const QString& page)
{
    track(AnalyticsEvent::pageViewed, std::map<AnalyticsEventProperty, QVariant>{{AnalyticsEventProperty::page, page}});
}

QVariantMap globalProperties()
{
    auto& s = state();
    std::lock_guard guard(s.mutex);
    return s.globalProperties;
}

void setGlobalProperties(const QVariantMap& properties)
{
    auto& s = state();
    std::lock_guard guard(s.mutex);
    // Replaces the whole map; events already tracked keep the values they were merged with.
    s.globalProperties = properties;
}

} // namespace tovrani::Analytics
