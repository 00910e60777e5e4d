#pragma once
// Remote notices: fetched once per launch from the product API, shown one at a time, remembered when
// dismissed ("TovraniKit.dismissedNoticeIds"; a persistent notice only for this run).
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniProduct/Notices/ProductAPI.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace tovrani {

class Updater;

enum class NoticeAction { openUrl, checkForUpdates };

struct Notice {
    QString id;
    QString title;
    QString message;
    std::optional<QString> symbol;
    std::optional<QString> buttonTitle;
    std::optional<NoticeAction> action;
    std::optional<QString> buttonUrl;
    bool persistent = false;
    qint64 priority = 0;
    std::optional<QString> minAppVersion;
    std::optional<QString> maxAppVersion;

    friend bool operator==(const Notice&, const Notice&) = default;
};

// The reply's notices; throws Error on malformed JSON, a missing required key or an unknown action.
std::vector<Notice> decodeNoticesResponse(const QByteArray& json);
// {"productId":…,"appVersion":…}, the version left out when absent.
QByteArray encodeNoticesRequest(const QString& productId, const std::optional<QString>& appVersion);

class NoticeManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool showNotice READ showNotice NOTIFY changed)
    Q_PROPERTY(QVariantMap currentNotice READ currentNoticeMap NOTIFY changed)
    // The card's overlay state: its close button dismisses the current notice.
    Q_PROPERTY(QObject* overlayModel READ overlayModel CONSTANT)

public:
    using Opener = std::function<void(const QUrl&)>;

    NoticeManager(ProductAPITransport& transport, platform::UserDefaults& defaults, Updater* updater, Opener opener, QObject* parent = nullptr);
    static NoticeManager& shared();
    static NoticeManager* create(QQmlEngine*, QJSEngine*);
    // The manager QML engines created afterwards get; null restores shared(). For tests.
    static void setQmlInstanceForTesting(NoticeManager* manager);

    const std::optional<Notice>& currentNotice() const { return m_current; }
    bool showNotice() const { return m_show; }
    const std::vector<Notice>& notices() const { return m_notices; }
    QVariantMap currentNoticeMap() const;
    QObject* overlayModel() const { return m_overlayModel; }
    // The icon registry's address for the symbol; empty for a name it does not hold.
    Q_INVOKABLE QUrl symbolURL(const QString& name) const;

    // Never throws: a failure is logged at warning.
    Task<> fetchAndShowNotice(QString productId, std::optional<QString> appVersion);
    Task<std::vector<Notice>> fetchNotices(QString productId, std::optional<QString> appVersion);
    Q_INVOKABLE void dismissCurrentNotice();
    Q_INVOKABLE void handleAction();
    Q_INVOKABLE void clearDismissedNotices();

Q_SIGNALS:
    void changed();

private:
    QSet<QString> permanentlyDismissed() const;
    bool isEligible(const Notice& notice) const;

    ProductAPITransport& m_transport;
    platform::UserDefaults& m_defaults;
    Updater* m_updater;
    Opener m_opener;
    std::optional<Notice> m_current;
    bool m_show = false;
    std::vector<Notice> m_notices;
    QSet<QString> m_sessionDismissed;
    QObject* m_overlayModel = nullptr;
};

} // namespace tovrani
