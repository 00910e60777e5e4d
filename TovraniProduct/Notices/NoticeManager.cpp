/*
 * Fetches notices from the product API and shows them one at a time, highest priority first.
 * fetchAndShowNotice stores the sorted list and makes its first eligible entry current; dismissing
 * that entry, or acting on it, records its id and moves on to the next eligible one. Eligibility
 * rests on two sets of ids: one in memory for persistent notices, one in the user defaults for the
 * others. Listeners read the state when changed() fires, so the current notice and its show flag
 * are both set before the signal.
 */
#include "TovraniProduct/Notices/NoticeManager.h"

#include "Platform/Defaults/UserDefaults.h"
#include "TovraniCore/Icons/IconRegistry.h"
#include "TovraniCore/Links/LinkOpener.h"
#include "TovraniFoundation/OverlayViewModel.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniProduct/Updates/Updater.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QStringDecoder>

#include <algorithm>

namespace tovrani {

namespace {

const QString dismissedKey = QStringLiteral("TovraniKit.dismissedNoticeIds");

// A missing key reads as an undefined value, so missing, null and non-text values all end in the
// same error. An empty string passes.
QString requiredString(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        throw Error(QStringLiteral("The data couldn't be read because the key \"%1\" is missing or not text.").arg(QLatin1String(key)));
    return value.toString();
}

// A missing key and an explicit null both count as absent; any other non-text value, such as a
// number, fails the whole decoding.
std::optional<QString> optionalString(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw Error(QStringLiteral("The data couldn't be read because \"%1\" is not text.").arg(QLatin1String(key)));
    return value.toString();
}

// Only https pages and our own links are opened from a notice.
bool mayOpen(const QUrl& url)
{
    return url.isValid() && ((url.scheme() == QStringLiteral("https") && !url.host().isEmpty()) || url.scheme() == QStringLiteral("lumaveil"));
}

} // namespace

// The first bad entry throws and discards the notices already read, so a caller gets the whole
// list or none of it. An empty array gives an empty list. Entries keep the reply's order;
// fetchNotices sorts them.
std::vector<Notice> decodeNoticesResponse(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw Error(QStringLiteral("The data couldn't be read because it isn't in the correct format."));
    const QJsonValue list = document.object().value(QStringLiteral("notices"));
    if (!list.isArray())
        throw Error(QStringLiteral("The data couldn't be read because the key \"notices\" is missing."));
    std::vector<Notice> notices;
    for (const QJsonValue& entry : list.toArray()) {
        if (!entry.isObject())
            throw Error(QStringLiteral("The data couldn't be read because a notice isn't an object."));
        const QJsonObject object = entry.toObject();
        Notice notice;
        notice.id = requiredString(object, "id");
        notice.title = requiredString(object, "title");
        notice.message = requiredString(object, "message");
        notice.symbol = optionalString(object, "symbol");
        notice.buttonTitle = optionalString(object, "buttonTitle");
        // A notice without an action is still usable: handleAction then goes by its buttonUrl, as
        // for openUrl.
        if (const auto action = optionalString(object, "action")) {
            if (*action == QStringLiteral("openUrl"))
                notice.action = NoticeAction::openUrl;
            else if (*action == QStringLiteral("checkForUpdates"))
                notice.action = NoticeAction::checkForUpdates;
            else
                throw Error(QStringLiteral("The data couldn't be read because \"%1\" is not a notice action.").arg(*action));
        }
        notice.buttonUrl = optionalString(object, "buttonUrl");
        const QJsonValue persistent = object.value(QStringLiteral("persistent"));
        const QJsonValue priority = object.value(QStringLiteral("priority"));
        // JSON numbers arrive as doubles, so the round trip through qint64 tests for a whole
        // number: 3.0 comes back equal and passes, 2.5 comes back as 2.0 and fails. Both keys are
        // required, although the struct has defaults for them.
        if (!persistent.isBool() || !priority.isDouble() || priority.toDouble() != double(qint64(priority.toDouble())))
            throw Error(QStringLiteral("The data couldn't be read because \"persistent\" or \"priority\" is missing."));
        notice.persistent = persistent.toBool();
        notice.priority = qint64(priority.toDouble());
        notice.minAppVersion = optionalString(object, "minAppVersion");
        notice.maxAppVersion = optionalString(object, "maxAppVersion");
        notices.push_back(std::move(notice));
    }
    return notices;
}

QByteArray encodeNoticesRequest(const QString& productId, const std::optional<QString>& appVersion)
{
    QJsonObject object{{QStringLiteral("productId"), productId}};
    if (appVersion)
        object.insert(QStringLiteral("appVersion"), *appVersion);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

NoticeManager::NoticeManager(ProductAPITransport& transport, platform::UserDefaults& defaults, Updater* updater, Opener opener, QObject* parent)
    : QObject(parent)
    , m_transport(transport)
    , m_defaults(defaults)
    , m_updater(updater)
    , m_opener(std::move(opener))
{
    auto* overlay = new OverlayViewModel(true, this);
    connect(overlay, &OverlayViewModel::dismissRequested, this, &NoticeManager::dismissCurrentNotice);
    m_overlayModel = overlay;
}

QUrl NoticeManager::symbolURL(const QString& name) const
{
    // Only a plain name reaches the registry: "../x" and "a/b" give an empty URL, while a dot
    // further in, as in "a.b", is accepted.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return {};
    return IconRegistry::shared()->url(name);
}

NoticeManager& NoticeManager::shared()
{
    // Both objects are created on the first call and never deleted, so the returned reference
    // holds until the process ends.
    static platform::UserDefaults* defaults = new platform::UserDefaults(QStringLiteral("com.tovrani.Lumaveil"));
    static NoticeManager* manager =
        new NoticeManager(ProductAPITransport::shared(), *defaults, &Updater::shared(), [](const QUrl& url) { LinkOpener::shared()->open(url); });
    return *manager;
}

namespace {
NoticeManager* qmlInstanceOverride = nullptr;
}

void NoticeManager::setQmlInstanceForTesting(NoticeManager* manager)
{
    qmlInstanceOverride = manager;
}

NoticeManager* NoticeManager::create(QQmlEngine*, QJSEngine*)
{
    // shared() is called only when there is no override, so a test does not create the real
    // manager here.
    NoticeManager* manager = qmlInstanceOverride ? qmlInstanceOverride : &shared();
    // Without this the QML engine would take ownership and delete an object that C++ code still
    // refers to.
    QQmlEngine::setObjectOwnership(manager, QQmlEngine::CppOwnership);
    return manager;
}

// Empty when there is no current notice. Absent optional fields are left out of the map, and the
// action and its address stay on this side, where handleAction reads them.
QVariantMap NoticeManager::currentNoticeMap() const
{
    if (!m_current)
        return {};
    const Notice& n = *m_current;
    QVariantMap map{{QStringLiteral("id"), n.id}, {QStringLiteral("title"), n.title}, {QStringLiteral("message"), n.message},
        {QStringLiteral("persistent"), n.persistent}};
    if (n.symbol)
        map.insert(QStringLiteral("symbol"), *n.symbol);
    if (n.buttonTitle)
        map.insert(QStringLiteral("buttonTitle"), *n.buttonTitle);
    return map;
}

// Throws on a transport failure, a missing status, a status outside 200 to 299 or a malformed
// reply. The arguments are taken by value so that they live in the coroutine while it is
// suspended.
Task<std::vector<Notice>> NoticeManager::fetchNotices(QString productId, std::optional<QString> appVersion)
{
    HTTPRequest request;
    request.url = API::url(m_transport.hosts(), API::Endpoint::getAnnouncements);
    request.method = "POST";
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    request.body = encodeNoticesRequest(productId, appVersion);
    request.timeoutMs = 60000;
    const HTTPResponse response = co_await m_transport.data(request);
    if (!response.statusCode)
        throw APIError(QStringLiteral("Invalid response"));
    const int status = *response.statusCode;
    if (status < 200 || status > 299) {
        // Storing the result in a QString runs the decoding, so hasError() has to be asked
        // afterwards. Status 503 with the body "busy" gives "Server error: 503 - busy"; a body
        // that is not valid UTF-8 is replaced by "Unknown error".
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString body = decoder.decode(response.data);
        throw APIError(QStringLiteral("Server error: %1 - %2").arg(status).arg(decoder.hasError() ? QStringLiteral("Unknown error") : body));
    }
    std::vector<Notice> notices = decodeNoticesResponse(response.data);
    // The sort is stable, so equal priorities keep the reply's order: A 5, B 9, C 5 becomes B, A,
    // C.
    std::stable_sort(notices.begin(), notices.end(), [](const Notice& a, const Notice& b) { return a.priority > b.priority; });
    co_return notices;
}

Task<> NoticeManager::fetchAndShowNotice(QString productId, std::optional<QString> appVersion)
{
    if (API::baseURL(m_transport.hosts()).isEmpty())
        co_return;
    std::vector<Notice> notices;
    try {
        notices = co_await fetchNotices(productId, appVersion);
    } catch (const std::exception& error) {
        const auto* described = dynamic_cast<const Error*>(&error);
        logWarn(
            QStringLiteral("Failed to fetch remote notices: ") + (described ? described->localizedDescription() : QString::fromUtf8(error.what())));
        // Nothing has been assigned yet, so an earlier list and the notice on show stay as they
        // were.
        co_return;
    }
    m_notices = notices;
    Q_EMIT changed();
    for (const Notice& notice : m_notices) {
        if (!isEligible(notice))
            continue;
        m_current = notice;
        m_show = true;
        Q_EMIT changed();
        logInfo(QStringLiteral("Showing remote notice: %1 - %2").arg(notice.id, notice.title));
        break;
    }
}

// An unexpected stored value counts as no dismissals. One entry that is not text empties the whole
// result, including ids already collected.
QSet<QString> NoticeManager::permanentlyDismissed() const
{
    const QVariant stored = m_defaults.value(dismissedKey);
    QSet<QString> ids;
    if (stored.typeId() != QMetaType::QVariantList && stored.typeId() != QMetaType::QStringList)
        return ids;
    for (const QVariant& id : stored.toList()) {
        if (id.typeId() != QMetaType::QString)
            return {};
        ids.insert(id.toString());
    }
    return ids;
}

// A persistent notice is checked against the session set only, so it can return in the next run
// even if its id is among the stored ones.
bool NoticeManager::isEligible(const Notice& notice) const
{
    return !m_sessionDismissed.contains(notice.id) && (notice.persistent || !permanentlyDismissed().contains(notice.id));
}

void NoticeManager::dismissCurrentNotice()
{
    if (!m_current)
        return;
    // A copy, because m_current is reset below while the id is still needed to choose the next
    // notice.
    const Notice dismissed = *m_current;
    if (dismissed.persistent) {
        m_sessionDismissed.insert(dismissed.id);
        logInfo(QStringLiteral("Dismissed persistent notice for session: ") + dismissed.id);
    } else {
        QSet<QString> ids = permanentlyDismissed();
        ids.insert(dismissed.id);
        QStringList list(ids.begin(), ids.end());
        // QSet has no fixed order; sorting makes equal sets store equal lists.
        list.sort();
        m_defaults.setValue(dismissedKey, list);
        logInfo(QStringLiteral("Permanently dismissed notice: ") + dismissed.id);
    }
    // The card is first announced as hidden; a second changed() follows only if another notice
    // takes its place.
    m_show = false;
    m_current.reset();
    Q_EMIT changed();
    for (const Notice& notice : m_notices) {
        // The id is compared too, so a second entry with the same id is skipped even if it is
        // persistent and the dismissal went only to the stored ids.
        if (notice.id == dismissed.id || !isEligible(notice))
            continue;
        m_current = notice;
        m_show = true;
        Q_EMIT changed();
        logInfo(QStringLiteral("Showing next notice: ") + notice.id);
        break;
    }
}

void NoticeManager::handleAction()
{
    if (!m_current)
        return;
    const Notice notice = *m_current;
    if (notice.action == NoticeAction::checkForUpdates) {
        if (m_updater)
            m_updater->checkForUpdates();
        logInfo(QStringLiteral("Triggered check for updates from notice"));
    } else if (notice.buttonUrl) {
        const QUrl url(*notice.buttonUrl, QUrl::StrictMode);
        if (mayOpen(url)) {
            m_opener(url);
            logInfo(QStringLiteral("Opened notice action URL: ") + *notice.buttonUrl);
        } else if (url.isValid() && !url.isEmpty()) {
            logWarn(QStringLiteral("Refused to open notice action URL: ") + *notice.buttonUrl);
        }
    }
    // Acting on a notice also dismisses it, even when its address was refused, and brings up the
    // next one.
    dismissCurrentNotice();
}

// Shows nothing by itself and sends no changed(): the cleared ids count again when the next fetch
// or dismissal looks for an eligible notice.
void NoticeManager::clearDismissedNotices()
{
    m_defaults.setValue(dismissedKey, QStringList());
    m_sessionDismissed.clear();
    logInfo(QStringLiteral("Cleared all dismissed notices"));
}

} // namespace tovrani
