#pragma once
// The entries of the Library page: a lumaveil stored in the library (`local`) or a favourite known only
// from the catalog (`remote`); the page's sections and sort orders; what a preview player plays.
#include "Lumaveil/Store/MainSettings.h"
#include "Lumaveil/Store/StoreEntities.h"
#include "LumaveilKit/Records/LumaveilRecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumaveil {

// "Library" and "Favorites": the section picker's labels.
QString libraryLabel(LibrarySection section);

class LibraryItem {
public:
    enum class Kind { local, remote };

    // A row without identifier is given a new UUID string here, so the item keeps one id.
    static LibraryItem local(Lumaveil row);
    // The same over a shared row (kept as it is when it has its identifier).
    static LibraryItem local(std::shared_ptr<const Lumaveil> row);
    static LibraryItem remote(LumaveilRecord record);

    Kind kind() const { return m_kind; }
    bool isLocal() const { return m_kind == Kind::local; }
    bool isRemote() const { return m_kind == Kind::remote; }
    // "local" or "remote".
    QString kindName() const;
    // The row's identifier, or the record's record name.
    const QString& id() const { return m_id; }

    // Null for the other kind.
    const Lumaveil* lumaveil() const { return m_row.get(); }
    const LumaveilRecord* record() const { return m_record.get(); }

    // Empty when missing.
    QString title() const;
    QString type() const;
    std::int64_t width() const;
    std::int64_t height() const;
    std::int64_t fileSize() const;
    double duration() const;
    std::optional<QDateTime> insertedAt() const;
    // The row's record id (remote: the record name); none when missing or blank.
    std::optional<QString> recordID() const;
    // The record's details when not empty, else the row's; none when both are empty.
    std::optional<QString> details() const;
    // Trimmed, empty entries dropped, source order.
    QStringList tags() const;
    std::int64_t version() const;

    // "id=… source=local recordID=… media=… size=WxH duration=%.2f bytes=…" (remote: no recordID).
    QString logDescription() const;

    // Same id and kind: the same entry of the page (the payload may have changed).
    bool isSameEntry(const LibraryItem& other) const { return m_kind == other.m_kind && m_id == other.m_id; }

private:
    LibraryItem() = default;
    Kind m_kind = Kind::local;
    QString m_id;
    std::shared_ptr<const Lumaveil> m_row;
    std::shared_ptr<const LumaveilRecord> m_record;
};

using LibraryItems = std::vector<LibraryItem>;

// A sort of the page's grid: `comparator` tells whether the first item comes first. Every comparator is
// a strict weak ordering; lists are sorted stably.
struct LibrarySortOption {
    QString title;
    std::function<bool(const LibraryItem&, const LibraryItem&)> comparator;
};

// "Newest", "Oldest", "Title", "Type", "Size". Newest and Oldest order stored items by insertion date and
// put catalog-only favourites after them, in list order.
const std::vector<LibrarySortOption>& librarySortOptions();
const LibrarySortOption* librarySortOption(const QString& title);
LibraryItems sortedLibraryItems(LibraryItems items, const LibrarySortOption& option);

// What a Library preview player plays.
struct PreviewSource {
    enum class Kind { localURL, cloudKit };
    Kind kind = Kind::localURL;
    QUrl url;
    platform::RecordID recordID;

    static PreviewSource local(QUrl url) { return {Kind::localURL, std::move(url), {}}; }
    static PreviewSource cloud(platform::RecordID id) { return {Kind::cloudKit, {}, std::move(id)}; }

    // "source=local file=<name>" or "source=cloudKit recordID=<record name>".
    QString logDescription() const;
    bool operator==(const PreviewSource& other) const
    {
        return kind == other.kind && (kind == Kind::localURL ? url == other.url : recordID == other.recordID);
    }
};

} // namespace lumaveil
