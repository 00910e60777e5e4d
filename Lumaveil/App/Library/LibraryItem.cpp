/*
 * Gives stored rows and catalog records one common interface, and sorts mixed lists of them. The
 * factories set the kind, the id and the one payload pointer that matches the kind. Accessors then
 * choose the payload by kind and dereference it without a null check, so the kind and the pointer
 * must be set together. Payloads are shared const data, so copying an item does not copy its row
 * or record. For sorting, librarySortOption turns a title into an option whose comparator
 * sortedLibraryItems applies.
 */
#include "Lumaveil/App/Library/LibraryItem.h"

#include <QCollator>
#include <QFileInfo>

#include <algorithm>

namespace lumaveil {

QString libraryLabel(LibrarySection section)
{
    return section == LibrarySection::all ? QStringLiteral("Library") : QStringLiteral("Favorites");
}

LibraryItem LibraryItem::local(Lumaveil row)
{
    LibraryItem item;
    item.m_kind = Kind::local;
    // The id is read before the row is moved from. It also has to come first so that an identifier
    // created by id() is in the stored row as well.
    item.m_id = row.id();
    item.m_row = std::make_shared<const Lumaveil>(std::move(row));
    return item;
}

LibraryItem LibraryItem::local(std::shared_ptr<const Lumaveil> row)
{
    // A shared row is const and cannot be given an identifier, so one without it is copied and
    // goes through the overload above. The pointer must not be null.
    if (!row->identifier)
        return local(Lumaveil(*row));
    LibraryItem item;
    item.m_kind = Kind::local;
    item.m_id = *row->identifier;
    item.m_row = std::move(row);
    return item;
}

LibraryItem LibraryItem::remote(LumaveilRecord record)
{
    LibraryItem item;
    item.m_kind = Kind::remote;
    // Read before the move below empties the record.
    item.m_id = record.recordID().recordName;
    item.m_record = std::make_shared<const LumaveilRecord>(std::move(record));
    return item;
}

QString LibraryItem::kindName() const
{
    return isLocal() ? QStringLiteral("local") : QStringLiteral("remote");
}

QString LibraryItem::title() const
{
    return isLocal() ? m_row->title.value_or(QString()) : m_record->title().value_or(QString());
}

QString LibraryItem::type() const
{
    return isLocal() ? m_row->type.value_or(QString()) : m_record->type();
}

std::int64_t LibraryItem::width() const
{
    return isLocal() ? m_row->width : m_record->width();
}
std::int64_t LibraryItem::height() const
{
    return isLocal() ? m_row->height : m_record->height();
}
std::int64_t LibraryItem::fileSize() const
{
    return isLocal() ? m_row->fileSize : m_record->fileSize();
}
double LibraryItem::duration() const
{
    return isLocal() ? m_row->duration : m_record->duration();
}
std::int64_t LibraryItem::version() const
{
    return isLocal() ? m_row->version : m_record->version();
}

std::optional<QDateTime> LibraryItem::insertedAt() const
{
    return isLocal() ? m_row->insertedAt : std::nullopt;
}

std::optional<QString> LibraryItem::recordID() const
{
    if (isRemote())
        return m_id;
    // A record id of only spaces counts as missing. Any other is returned as stored, without
    // trimming.
    if (!m_row->recordID || m_row->recordID->trimmed().isEmpty())
        return std::nullopt;
    return m_row->recordID;
}

std::optional<QString> LibraryItem::details() const
{
    if (isRemote())
        return m_record->details().isEmpty() ? std::nullopt : std::optional<QString>(m_record->details());
    if (m_row->details && !m_row->details->isEmpty())
        return m_row->details;
    return std::nullopt;
}

QStringList LibraryItem::tags() const
{
    // A row keeps its tags in one comma-separated string, while a record already has a list. "
    // sea, ,night" becomes "sea" and "night", and missing tags give an empty list.
    const QStringList source = isRemote() ? m_record->tags() : m_row->tags.value_or(QString()).split(QLatin1Char(','));
    QStringList tags;
    for (const QString& tag : source) {
        const QString trimmed = tag.trimmed();
        if (!trimmed.isEmpty())
            tags.append(trimmed);
    }
    return tags;
}

QString LibraryItem::logDescription() const
{
    // The duration has two decimals, so 12.5 is logged as 12.50. Ids are joined with + below, so a
    // percent sign in one is not taken for a placeholder.
    const QString media =
        QStringLiteral(" size=%1x%2 duration=%3 bytes=%4").arg(width()).arg(height()).arg(QString::asprintf("%.2f", duration())).arg(fileSize());
    if (isRemote())
        return QStringLiteral("id=") + m_id + QStringLiteral(" source=remote media=") + m_record->type() + media;
    return QStringLiteral("id=") + m_id + QStringLiteral(" source=local recordID=") + m_row->recordID.value_or(QStringLiteral("nil"))
           + QStringLiteral(" media=") + m_row->type.value_or(QStringLiteral("unknown")) + media;
}

namespace {

// A missing date counts as the distant past.
qint64 insertedMs(const LibraryItem& item)
{
    const auto date = item.insertedAt();
    // An invalid date is treated like a missing one. Such rows come last among the stored items
    // under Newest and first under Oldest.
    return date && date->isValid() ? date->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// Stored items first, by date (`newestFirst` or oldest first); catalog-only items keep their list order.
bool byInsertion(const LibraryItem& a, const LibraryItem& b, bool newestFirst)
{
    // This test ignores newestFirst, so catalog-only items stay at the end in both directions. Two
    // of them compare as equal, and the stable sort then keeps their order.
    if (a.isLocal() != b.isLocal())
        return a.isLocal();
    if (a.isRemote())
        return false;
    return newestFirst ? insertedMs(a) > insertedMs(b) : insertedMs(a) < insertedMs(b);
}

const QCollator& titleCollator()
{
    // Built once on first use and shared by later comparisons. Titles that differ only in case,
    // such as "Aurora" and "aurora", compare as equal and keep their incoming order.
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

} // namespace

const std::vector<LibrarySortOption>& librarySortOptions()
{
    // Size means pixel area, not file size, with the largest first: 3840×2160 is 8,294,400 pixels
    // and precedes 1920×1080 with 2,073,600.
    static const std::vector<LibrarySortOption> options{
        {QStringLiteral("Newest"), [](const LibraryItem& a, const LibraryItem& b) { return byInsertion(a, b, true); }},
        {QStringLiteral("Oldest"), [](const LibraryItem& a, const LibraryItem& b) { return byInsertion(a, b, false); }},
        {QStringLiteral("Title"), [](const LibraryItem& a, const LibraryItem& b) { return titleCollator().compare(a.title(), b.title()) < 0; }},
        {QStringLiteral("Type"), [](const LibraryItem& a, const LibraryItem& b) { return a.type() < b.type(); }},
        {QStringLiteral("Size"), [](const LibraryItem& a, const LibraryItem& b) { return a.width() * a.height() > b.width() * b.height(); }},
    };
    return options;
}

const LibrarySortOption* librarySortOption(const QString& title)
{
    for (const auto& option : librarySortOptions()) {
        // The match is exact, including case. The returned pointer refers to the static list and
        // stays valid while the program runs; an unknown title gives null.
        if (option.title == title)
            return &option;
    }
    return nullptr;
}

LibraryItems sortedLibraryItems(LibraryItems items, const LibrarySortOption& option)
{
    // The list was taken by value, so the caller's order is untouched. Stability matters because
    // the comparators report ties, such as two catalog-only items.
    std::stable_sort(items.begin(), items.end(), option.comparator);
    return items;
}

QString PreviewSource::logDescription() const
{
    // Only the file name is logged, not its folder.
    if (kind == Kind::localURL)
        return QStringLiteral("source=local file=") + QFileInfo(url.toLocalFile()).fileName();
    return QStringLiteral("source=cloudKit recordID=") + recordID.recordName;
}

} // namespace lumaveil
