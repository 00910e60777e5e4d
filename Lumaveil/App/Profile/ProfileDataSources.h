#pragma once
// The paged sources of the profile grids: a user's published lumaveils (pages of 60 through a query
// cursor, plus the identifiers of all of them for the statistics), the user's favourites (fetched by
// identifier in batches of 60, in the profile's order) and the signed-in user's submissions (one
// request). Failures are logged and show only in the published state. Main thread only.
#include "Lumaveil/App/Profile/ProfileServices.h"
#include "LumaveilKit/Records/LumaveilRecord.h"
#include "LumaveilUI/Grid/PaginatedDataSource.h"
#include "Platform/Cloud/CloudQuery.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace lumaveil {

// What a card of the grids reads: id, title, thumbnailId, previewRecordID, lumaveilId (and for a
// submission status and rejectionReason, raw texts).
QVariantMap cardItem(const LumaveilRecord& record);
QVariantMap cardItem(const SubmissionRecord& record);

class UserProfileDataSource : public PaginatedDataSource {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the profile page")

public:
    static constexpr int pageSize = 60;

    UserProfileDataSource(QString userId, std::shared_ptr<ProfileServices> services, QObject* parent = nullptr);

    const QString& userId() const { return m_userId; }
    const std::vector<LumaveilRecord>& records() const { return m_records; }
    const std::vector<platform::RecordID>& allLumaveilIDs() const { return m_allLumaveilIDs; }
    bool countLoaded() const { return m_countLoaded; }
    bool hasCursor() const { return m_cursor.has_value(); }
    // The description of the last failed identifier query.
    const QString& countFailure() const { return m_countFailure; }

    // Fills allLumaveilIDs once (every page of the author query, no fields).
    tovrani::Task<> fetchTotalCount();
    // The first page when none was asked for yet, else the next one.
    tovrani::Task<> loadFirstPage();

protected:
    tovrani::Task<> fetchFirstPage() override;
    tovrani::Task<> fetchNextPage() override;
    void resetPaging() override;

private:
    platform::Query authorQuery(bool sorted) const;

    QString m_userId;
    std::shared_ptr<ProfileServices> m_services;
    std::vector<LumaveilRecord> m_records;
    std::vector<platform::RecordID> m_allLumaveilIDs;
    std::optional<platform::QueryCursor> m_cursor;
    bool m_countLoaded = false;
    QString m_countFailure;
};

class UserFavoritesDataSource : public PaginatedDataSource {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the profile page")

public:
    static constexpr int pageSize = 60;

    UserFavoritesDataSource(QString userId, std::shared_ptr<ProfileServices> services, QObject* parent = nullptr);

    const std::vector<LumaveilRecord>& records() const { return m_records; }
    const std::vector<platform::RecordID>& favoriteIds() const { return m_favoriteIds; }
    int currentIndex() const { return m_currentIndex; }

    // The favourites of a loaded profile record, used by the next first load instead of fetching it.
    void provideFavorites(ReferenceList favorites);
    // Loads the first batch while nothing is loaded: from `favorites` when given, else from the provided
    // list, else from the user's profile record.
    tovrani::Task<> loadInitialData(std::optional<ReferenceList> favorites);

protected:
    tovrani::Task<> fetchFirstPage() override;
    tovrani::Task<> fetchNextPage() override;
    void resetPaging() override;

private:
    QString m_userId;
    std::shared_ptr<ProfileServices> m_services;
    std::optional<ReferenceList> m_provided;
    std::vector<LumaveilRecord> m_records;
    std::vector<platform::RecordID> m_favoriteIds;
    int m_currentIndex = 0;
};

class UserUploadsDataSource : public PaginatedDataSource {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the profile page")

public:
    explicit UserUploadsDataSource(std::shared_ptr<ProfileServices> services, QObject* parent = nullptr);

    const std::vector<SubmissionRecord>& records() const { return m_records; }

protected:
    tovrani::Task<> fetchFirstPage() override;
    tovrani::Task<> fetchNextPage() override { co_return; }
    void resetPaging() override { m_records.clear(); }

private:
    std::shared_ptr<ProfileServices> m_services;
    std::vector<SubmissionRecord> m_records;
};

} // namespace lumaveil
