#pragma once
// The detail page of one catalog lumaveil or of a short sequence the user pages through: one hero page
// per distinct record (the first record of a name wins), the current page, its title, the related
// section of the current record, and one "lumaveil_viewed" per lumaveil shown. Main thread only.
#include "Lumaveil/App/Detail/DetailServices.h"
#include "Lumaveil/App/Detail/RelatedLumaveilsViewModel.h"
#include "Lumaveil/App/Root/BrowserDestination.h"
#include "LumaveilKit/Records/LumaveilCatalogItem.h"
#include "LumaveilKit/Records/LumaveilRecord.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <optional>
#include <vector>

namespace lumaveil {

class LumaveilDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The page's route; setting it builds the pages (QML hosts).
    Q_PROPERTY(BrowserDestination* destination READ destination WRITE setDestination NOTIFY pagesChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY pagesChanged)
    // The hero pages in page order (the Discover hero's item form).
    Q_PROPERTY(QVariantList items READ itemList NOTIFY pagesChanged)
    Q_PROPERTY(QString initialLumaveilID READ initialLumaveilIDText NOTIFY pagesChanged)
    Q_PROPERTY(QString currentLumaveilID READ currentLumaveilIDText WRITE setCurrentLumaveilID NOTIFY currentChanged)
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY currentChanged)
    Q_PROPERTY(RelatedLumaveilsViewModel* relatedModel READ relatedModel NOTIFY currentChanged)

public:
    struct Page {
        QString id;
        LumaveilCatalogItem catalogItem;
    };

    explicit LumaveilDetailModel(QObject* parent = nullptr);
    LumaveilDetailModel(
        const std::vector<LumaveilRecord>& records, std::optional<QString> initialLumaveilID, DetailServices services, QObject* parent = nullptr);
    ~LumaveilDetailModel() override;

    BrowserDestination* destination() const { return m_destination; }
    void setDestination(BrowserDestination* destination);

    const std::vector<Page>& pages() const { return m_pages; }
    const std::map<QString, LumaveilRecord>& recordsByID() const { return m_recordsByID; }
    bool isEmpty() const { return m_pages.empty(); }
    QVariantList itemList() const;
    const std::optional<QString>& initialLumaveilID() const { return m_initialLumaveilID; }
    QString initialLumaveilIDText() const { return m_initialLumaveilID.value_or(QString()); }
    const std::optional<QString>& currentLumaveilID() const { return m_currentLumaveilID; }
    QString currentLumaveilIDText() const { return m_currentLumaveilID.value_or(QString()); }
    // Changes only through the hero's page changes; a new value is reported once per lumaveil.
    void setCurrentLumaveilID(const QString& id);

    const Page* currentItem() const;
    std::optional<LumaveilRecord> currentRecord() const;
    std::optional<LumaveilRecord> record(const QString& id) const;
    std::vector<LumaveilCatalogItem> relatedInitialItems() const;
    // The current record's title; "Lumaveil" without one.
    QString pageTitle() const;
    RelatedLumaveilsViewModel* relatedModel() const { return m_relatedModel; }
    const QSet<QString>& trackedLumaveilIDs() const { return m_trackedLumaveilIDs; }
    const DetailServices& services() const { return m_services; }

    // The page came on screen / left it.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    void trackCurrentItemViewedIfNeeded();

Q_SIGNALS:
    void pagesChanged();
    void currentChanged();
    // The page left the screen: the hero's media are released (the hero's store listens).
    void didDisappear();

private:
    void build(const std::vector<LumaveilRecord>& records, std::optional<QString> initialLumaveilID);
    void updateRelatedModel();

    DetailServices m_services;
    QPointer<BrowserDestination> m_destination;
    std::vector<Page> m_pages;
    std::map<QString, LumaveilRecord> m_recordsByID;
    std::optional<QString> m_initialLumaveilID;
    std::optional<QString> m_currentLumaveilID;
    QSet<QString> m_trackedLumaveilIDs;
    QPointer<RelatedLumaveilsViewModel> m_relatedModel;
    QString m_relatedIdentity;
};

} // namespace lumaveil
