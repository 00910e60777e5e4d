/*
 * Applies one profile edit to a cloud record in memory and reports whether it wrote anything. The
 * edit's kind selects the field, and its other members supply the value. Edits to the favorites
 * and library lists read the list out, change that copy and write it back only when it differs, so
 * adding a name twice or removing an absent one yields false. Edits to the single-value fields
 * write without comparing and yield true. Saving the record is left to the caller.
 */
#include "LumaveilKit/Profile/ProfileManager.h"

#include <map>

namespace lumaveil {

namespace {

using platform::FieldList;
using platform::Record;

// A list field read as references; anything else reads as empty.
std::vector<Reference> references(const Record& record, const QString& key)
{
    std::vector<Reference> out;
    const FieldValue* value = record.value(key);
    if (!value)
        return out;
    const auto* list = value->get<FieldList>();
    if (!list)
        return out;
    for (const auto& element : *list) {
        const auto* reference = element.get<Reference>();
        // One element of another type empties the whole result, including the references already
        // collected; it is not just skipped.
        if (!reference)
            return {};
        out.push_back(*reference);
    }
    return out;
}

void writeReferences(Record& record, const QString& key, const std::vector<Reference>& list)
{
    record.setValue(key, FieldValue(list));
}

bool contains(const std::vector<Reference>& list, const QString& name)
{
    return std::any_of(list.begin(), list.end(), [&](const Reference& r) { return r.recordID.recordName == name; });
}

// Matching is by record name alone, so a reference with the same name but another action counts as
// present. A new one goes at the end.
bool addReference(Record& record, const QString& key, const QString& name)
{
    auto list = references(record, key);
    if (contains(list, name))
        return false;
    list.push_back(Reference{platform::RecordID(name), Reference::Action::none});
    writeReferences(record, key, list);
    return true;
}

bool removeReference(Record& record, const QString& key, const QString& name)
{
    auto list = references(record, key);
    const auto before = list.size();
    // Drops every match, so a repeated name goes in one call. Removing the last entry writes an
    // empty list, not nullopt.
    std::erase_if(list, [&](const Reference& r) { return r.recordID.recordName == name; });
    if (list.size() == before)
        return false;
    writeReferences(record, key, list);
    return true;
}

// Puts the favorites named in ids first, in that order, then the rest in their present order. With
// favorites a, b, c, d and ids c, a, x the result is c, a, b, d: x is ignored because it is not a
// favorite, and b and d survive although ids omits them.
bool reorder(Record& record, const QStringList& ids)
{
    const auto list = references(record, QStringLiteral("favorites"));
    QStringList current;
    std::map<QString, Reference> byName;
    for (const auto& reference : list) {
        current << reference.recordID.recordName;
        // Keeping the whole reference carries its action over into the new list.
        byName[reference.recordID.recordName] = reference;
    }
    QStringList order;
    for (const auto& id : ids) {
        if (current.contains(id) && !order.contains(id))
            order << id;
    }
    for (const auto& name : current) {
        if (!ids.contains(name))
            order << name;
    }
    if (order == current)
        return false;
    std::vector<Reference> reordered;
    for (const auto& name : order)
        reordered.push_back(byName[name]);
    writeReferences(record, QStringLiteral("favorites"), reordered);
    return true;
}

} // namespace

bool ProfileManager::ProfileMutation::apply(platform::Record& record) const
{
    const QString favoritesKey = QStringLiteral("favorites");
    const QString libraryKey = QStringLiteral("library");
    switch (kind) {
    case Kind::addFavorite: return addReference(record, favoritesKey, text);
    case Kind::removeFavorite: return removeReference(record, favoritesKey, text);
    case Kind::setFavorite: return flag ? addReference(record, favoritesKey, text) : removeReference(record, favoritesKey, text);
    case Kind::reorderFavorites: return reorder(record, list);
    case Kind::addLibraryItem: return addReference(record, libraryKey, text);
    case Kind::removeLibraryItem: return removeReference(record, libraryKey, text);
    case Kind::setDisplayName: record.setValue(QStringLiteral("displayName"), FieldValue(text)); return true;
    case Kind::setAvatar:
        record.setValue(QStringLiteral("avatarSmall"), FieldValue(CloudAsset{text}));
        record.setValue(QStringLiteral("avatarLarge"), FieldValue(CloudAsset{second}));
        return true;
    case Kind::setPublic: record.setValue(QStringLiteral("public"), FieldValue(flag)); return true;
    case Kind::setBio:
        // An empty string is still written as a value; nullopt is passed only when optionalText
        // holds nothing.
        record.setValue(QStringLiteral("bio"), optionalText ? std::optional<FieldValue>(FieldValue(*optionalText)) : std::nullopt);
        return true;
    case Kind::setWebsite:
        record.setValue(QStringLiteral("website"), optionalText ? std::optional<FieldValue>(FieldValue(*optionalText)) : std::nullopt);
        return true;
    case Kind::setInterests: record.setValue(QStringLiteral("interests"), FieldValue(list)); return true;
    case Kind::clearAvatar:
        record.setValue(QStringLiteral("avatarSmall"), std::nullopt);
        record.setValue(QStringLiteral("avatarLarge"), std::nullopt);
        return true;
    }
    return false;
}

} // namespace lumaveil
