/*
 * Keeps profile changes that still have to reach the cloud, grouped by identity scope, as one JSON
 * object stored as bytes under a single defaults key. Reads go through loadState, which treats
 * unreadable bytes as an empty state. Writes go through modify, which decodes, changes and
 * re-encodes the whole state inside one update call, and sets unreadable bytes aside before
 * replacing them. Queuing a library change returns a token that rollback can use to restore the
 * earlier intent. Rollback and the clearing of favorites and interests act only if the stored
 * entry still matches, so a newer choice survives.
 */
#include "LumaveilKit/Profile/ProfileSyncOutbox.h"

#include "Platform/Defaults/UserDefaults.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/Codable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cstdio>

namespace lumaveil {

namespace {

using tovrani::CodingKey;
using tovrani::CodingPath;
using tovrani::DecodingError;

[[noreturn]] void mismatch(CodingPath path, const char* expected)
{
    throw DecodingError(DecodingError::Kind::typeMismatch, std::move(path),
        QStringLiteral("Expected to decode %1 but found another value instead.").arg(QLatin1String(expected)));
}

// Takes the path by value and extends the copy, so one parent path can serve several members or
// elements.
CodingPath pathTo(CodingPath path, const QString& key)
{
    path.push_back(CodingKey::member(key.toStdString()));
    return path;
}

CodingPath pathTo(CodingPath path, qsizetype index)
{
    path.push_back(CodingKey::index(std::size_t(index)));
    return path;
}

QStringList readStrings(const QJsonValue& value, const CodingPath& path)
{
    if (!value.isArray())
        mismatch(path, "Array<String>");
    const QJsonArray array = value.toArray();
    QStringList strings;
    strings.reserve(array.size());
    // The index goes into the error path. For the bytes {"s":{"interests":["a",3]}} the error
    // names s, interests, index 1 and the expected type String.
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        if (!element.isString())
            mismatch(pathTo(path, i), "String");
        strings << element.toString();
    }
    return strings;
}

// Written sorted, so the end is the usual place for the next name.
void readNames(const QJsonValue& value, const CodingPath& path, std::set<QString>& names)
{
    if (!value.isArray())
        mismatch(path, "Array<String>");
    const QJsonArray array = value.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        if (!element.isString())
            mismatch(pathTo(path, i), "String");
        // The hint affects speed only. Names out of order still land in their sorted place, and
        // duplicates collapse into one.
        names.emplace_hint(names.end(), element.toString());
    }
}

// A member of the wrong type throws instead of being skipped, and since decode does not catch it,
// one bad member makes the state of every scope unreadable.
ProfileSyncOutbox::PendingChanges readChanges(const QJsonValue& value, const CodingPath& path)
{
    if (!value.isObject())
        mismatch(path, "Dictionary<String, Any>");
    const QJsonObject object = value.toObject();
    ProfileSyncOutbox::PendingChanges changes;
    // Every member is optional; null counts as missing.
    auto member = [&](const QString& name) -> std::optional<QJsonValue> {
        auto it = object.constFind(name);
        if (it == object.constEnd() || it->isNull())
            return std::nullopt;
        return *it;
    };
    if (auto additions = member(QStringLiteral("libraryAdditions")))
        readNames(*additions, pathTo(path, QStringLiteral("libraryAdditions")), changes.libraryAdditions);
    if (auto removals = member(QStringLiteral("libraryRemovals")))
        readNames(*removals, pathTo(path, QStringLiteral("libraryRemovals")), changes.libraryRemovals);
    if (auto states = member(QStringLiteral("favoriteStates"))) {
        const CodingPath statesPath = pathTo(path, QStringLiteral("favoriteStates"));
        if (!states->isObject())
            mismatch(statesPath, "Dictionary<String, Bool>");
        const QJsonObject map = states->toObject();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            if (!it->isBool())
                mismatch(pathTo(statesPath, it.key()), "Bool");
            changes.favoriteStates.emplace_hint(changes.favoriteStates.end(), it.key(), it->toBool());
        }
    }
    // A missing member leaves interests as nullopt, while an empty array gives an empty list. The
    // two stay distinct, because appendChanges writes the member only when the optional is set.
    if (auto interests = member(QStringLiteral("interests")))
        changes.interests = readStrings(*interests, pathTo(path, QStringLiteral("interests")));
    return changes;
}

// Compact JSON text of a string, escaped as JSON requires.
void appendString(QByteArray& out, const QString& text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    // Text with no control characters, quotes or backslashes is copied in one step. The cast
    // matters where char is signed: the bytes of non-ASCII UTF-8 would be negative there and count
    // as below 0x20.
    const bool isPlain = std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\'; });
    if (isPlain) {
        out += utf8;
        out += '"';
        return;
    }
    for (const char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void appendNames(QByteArray& out, const std::set<QString>& names)
{
    out += '[';
    bool first = true;
    // A set iterates in sorted order, so equal sets give identical text.
    for (const auto& name : names) {
        if (!first)
            out += ',';
        first = false;
        appendString(out, name);
    }
    out += ']';
}

// Members in their stored order: the two sets, the states, then the interests when present.
void appendChanges(QByteArray& out, const ProfileSyncOutbox::PendingChanges& changes)
{
    // The member names here must match those in readChanges, which reads a name it cannot find as
    // missing rather than as an error. The first three members are written even when empty.
    out += "{\"libraryAdditions\":";
    appendNames(out, changes.libraryAdditions);
    out += ",\"libraryRemovals\":";
    appendNames(out, changes.libraryRemovals);
    out += ",\"favoriteStates\":{";
    bool first = true;
    for (const auto& [name, present] : changes.favoriteStates) {
        if (!first)
            out += ',';
        first = false;
        appendString(out, name);
        out += present ? ":true" : ":false";
    }
    out += '}';
    if (changes.interests) {
        out += ",\"interests\":[";
        for (qsizetype i = 0; i < changes.interests->size(); ++i) {
            if (i > 0)
                out += ',';
            appendString(out, changes.interests->at(i));
        }
        out += ']';
    }
    out += '}';
}

// enqueueLibraryIntent keeps a name out of one set when adding it to the other. If decoded bytes
// hold it in both, the addition wins.
std::optional<ProfileSyncOutbox::LibraryIntent> currentIntent(const ProfileSyncOutbox::PendingChanges& changes, const QString& name)
{
    if (changes.libraryAdditions.contains(name))
        return ProfileSyncOutbox::LibraryIntent::addition;
    if (changes.libraryRemovals.contains(name))
        return ProfileSyncOutbox::LibraryIntent::removal;
    return std::nullopt;
}

// Stores the changes for a scope, or drops the scope when nothing is pending, so empty entries do
// not pile up in the stored JSON.
void putScope(ProfileSyncOutbox::State& state, const QString& scope, const ProfileSyncOutbox::PendingChanges& changes)
{
    if (changes.isEmpty()) {
        // The argument may refer to the very entry erased here, so it must not be used after this
        // line.
        state.erase(scope);
        return;
    }
    ProfileSyncOutbox::PendingChanges& slot = state[scope];
    // Callers that edit state[scope] in place pass that same entry back, and then there is nothing
    // to copy.
    if (&slot != &changes)
        slot = changes;
}

} // namespace

QString ProfileSyncOutbox::unreadableCopyKey(const QString& storageKey)
{
    return storageKey + QStringLiteral(".unreadable");
}

QString ProfileSyncOutbox::rawValue(LibraryIntent intent)
{
    return intent == LibraryIntent::addition ? QStringLiteral("addition") : QStringLiteral("removal");
}

ProfileSyncOutbox::ProfileSyncOutbox(std::shared_ptr<platform::UserDefaults> defaults, QString storageKey)
    : m_defaults(std::move(defaults))
    , m_storageKey(std::move(storageKey))
{
}

// Every call returns the same defaults object, so outboxes built on it work on one set of values.
std::shared_ptr<platform::UserDefaults> ProfileSyncOutbox::standardDefaults()
{
    // Kept for the life of the process (never destroyed after the application object).
    static const auto* suite =
        new std::shared_ptr<platform::UserDefaults>(std::make_shared<platform::UserDefaults>(QStringLiteral("com.tovrani.Lumaveil")));
    return *suite;
}

// Builds the text by hand. A scope s with one addition a gives
// {"s":{"libraryAdditions":["a"],"libraryRemovals":[],"favoriteStates":{}}}. Whatever is written
// here has to be readable by decode.
std::optional<QByteArray> ProfileSyncOutbox::encode(const State& state)
{
    QByteArray out;
    out.reserve(64 * 1024);
    out += '{';
    bool first = true;
    for (const auto& [scope, changes] : state) {
        if (!first)
            out += ',';
        first = false;
        appendString(out, scope);
        out += ':';
        appendChanges(out, changes);
    }
    out += '}';
    return out;
}

// Throws dataCorrupted for invalid JSON and typeMismatch for valid JSON of the wrong shape. Each
// top-level key is a scope.
ProfileSyncOutbox::State ProfileSyncOutbox::decode(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodingError(DecodingError::Kind::dataCorrupted, {}, QStringLiteral("The given data was not valid JSON. ") + error.errorString());
    if (!document.isObject())
        mismatch({}, "Dictionary<String, Any>");
    const QJsonObject root = document.object();
    State state;
    for (auto it = root.constBegin(); it != root.constEnd(); ++it)
        state[it.key()] = readChanges(*it, {CodingKey::member(it.key().toStdString())});
    return state;
}

// Leaves the stored bytes alone even when they cannot be decoded; only a later modify replaces
// them. A missing value, or one that is not a byte array, also reads as empty.
ProfileSyncOutbox::State ProfileSyncOutbox::loadState() const
{
    const QVariant stored = m_defaults->value(m_storageKey);
    if (!stored.isValid() || stored.typeId() != QMetaType::QByteArray)
        return {};
    try {
        return decode(stored.toByteArray());
    } catch (const tovrani::Error& error) {
        tovrani::logWarn(QStringLiteral("⚠️ ProfileSyncOutbox: discarded unreadable state: ") + error.localizedDescription());
    } catch (const std::exception& error) {
        tovrani::logWarn(QStringLiteral("⚠️ ProfileSyncOutbox: discarded unreadable state: ") + QString::fromUtf8(error.what()));
    }
    return {};
}

// Runs change on the decoded state and stores the result if it returns true. The callback can run
// twice, each time on a freshly decoded state, so it must not build on what its first run left
// outside that state. The return value does not say whether anything changed: it is true when the
// defaults are persistent and have no unsaved changes.
bool ProfileSyncOutbox::modify(const std::function<bool(State&)>& change)
{
    const QString copyKey = unreadableCopyKey(m_storageKey);
    // The second pass is needed only after a copy has been made. It never asks for another, so two
    // passes are enough.
    for (int pass = 0; pass < 2; ++pass) {
        bool needsCopy = false;
        QByteArray unreadable;
        m_defaults->update(m_storageKey, [&](QVariant& value) {
            State state;
            bool isUnreadable = false;
            if (value.isValid() && value.typeId() == QMetaType::QByteArray) {
                try {
                    state = decode(value.toByteArray());
                } catch (const std::exception& error) {
                    // Warns on the first pass only, so a repeated run does not log the same
                    // failure twice.
                    if (pass == 0) {
                        const auto* described = dynamic_cast<const tovrani::Error*>(&error);
                        tovrani::logWarn(QStringLiteral("⚠️ ProfileSyncOutbox: discarded unreadable state: ")
                                         + (described ? described->localizedDescription() : QString::fromUtf8(error.what())));
                    }
                    isUnreadable = true;
                    unreadable = value.toByteArray();
                }
            }
            // Comes before the copy check, so a change that declines to write leaves unreadable
            // bytes in place and makes no copy.
            if (!change(state))
                return false;
            auto bytes = encode(state);
            if (!bytes)
                return false;
            // An existing copy is not overwritten: the first unreadable state is the one kept, and
            // the write then goes ahead on this pass.
            if (isUnreadable && pass == 0 && !m_defaults->value(copyKey).isValid()) {
                // The unreadable bytes are kept before anything replaces them.
                needsCopy = true;
                return false;
            }
            value = *bytes;
            return true;
        });
        if (!needsCopy)
            return !m_defaults->hasUnsavedChanges() && m_defaults->isPersistent();
        // Done after update has returned without assigning a new value. The next pass then reads
        // the stored value again and writes the change.
        m_defaults->setValue(copyKey, unreadable);
        tovrani::logWarn(QStringLiteral("⚠️ ProfileSyncOutbox: kept the unreadable state under ") + copyKey);
    }
    return !m_defaults->hasUnsavedChanges() && m_defaults->isPersistent();
}

void ProfileSyncOutbox::saveState(const State& state)
{
    // Replaces every scope at once. Going through modify still means that unreadable bytes are
    // copied aside first.
    modify([&](State& stored) {
        stored = state;
        return true;
    });
}

ProfileSyncOutbox::PendingChanges ProfileSyncOutbox::pendingChanges(const UserProfileIdentity& identity) const
{
    const State state = loadState();
    if (auto it = state.find(identity.scope()); it != state.end())
        return it->second;
    return {};
}

// Replaces all pending changes of this identity instead of merging with them; empty changes remove
// its scope.
void ProfileSyncOutbox::store(const PendingChanges& changes, const UserProfileIdentity& identity)
{
    modify([&](State& state) {
        putScope(state, identity.scope(), changes);
        return true;
    });
}

ProfileSyncOutbox::LibraryIntentRollbackToken ProfileSyncOutbox::enqueueLibraryAddition(
    const QString& lumaveilID, const UserProfileIdentity& identity)
{
    return enqueueLibraryIntent(lumaveilID, identity, LibraryIntent::addition);
}

ProfileSyncOutbox::LibraryIntentRollbackToken ProfileSyncOutbox::enqueueLibraryRemoval(const QString& lumaveilID, const UserProfileIdentity& identity)
{
    return enqueueLibraryIntent(lumaveilID, identity, LibraryIntent::removal);
}

ProfileSyncOutbox::LibraryIntentRollbackToken ProfileSyncOutbox::enqueueLibraryIntent(
    const QString& lumaveilID, const UserProfileIdentity& identity, LibraryIntent intent)
{
    LibraryIntentRollbackToken token{identity.scope(), lumaveilID, std::nullopt, intent};
    modify([&](State& state) {
        PendingChanges& changes = state[token.identityScope];
        // Must be read before the sets are edited, or it would report the new intent. Being
        // assigned afresh on each run, it stays right when modify runs the callback twice.
        token.previousIntent = currentIntent(changes, lumaveilID);
        auto& wanted = intent == LibraryIntent::addition ? changes.libraryAdditions : changes.libraryRemovals;
        auto& opposite = intent == LibraryIntent::addition ? changes.libraryRemovals : changes.libraryAdditions;
        wanted.insert(lumaveilID);
        opposite.erase(lumaveilID);
        putScope(state, token.identityScope, changes);
        return true;
    });
    return token;
}

void ProfileSyncOutbox::clearPendingAddition(const QString& lumaveilID, const UserProfileIdentity& identity)
{
    modify([&](State& state) {
        const QString scope = identity.scope();
        // Creates an empty entry for an unknown scope, which putScope then removes again.
        PendingChanges& changes = state[scope];
        changes.libraryAdditions.erase(lumaveilID);
        putScope(state, scope, changes);
        return true;
    });
}

void ProfileSyncOutbox::clearPendingRemoval(const QString& lumaveilID, const UserProfileIdentity& identity)
{
    modify([&](State& state) {
        const QString scope = identity.scope();
        PendingChanges& changes = state[scope];
        changes.libraryRemovals.erase(lumaveilID);
        putScope(state, scope, changes);
        return true;
    });
}

// Undoes an enqueued intent only while it is still the current one. If an addition was queued over
// a pending removal, the removal comes back. If a removal was queued after that addition, the
// addition's token no longer matches and nothing is written.
void ProfileSyncOutbox::rollback(const LibraryIntentRollbackToken& token)
{
    modify([&](State& state) {
        PendingChanges changes = state.contains(token.identityScope) ? state[token.identityScope] : PendingChanges{};
        const auto current = currentIntent(changes, token.lumaveilID);
        if (!current || *current != token.enqueuedIntent)
            return false;
        changes.libraryAdditions.erase(token.lumaveilID);
        changes.libraryRemovals.erase(token.lumaveilID);
        // With no previous intent neither branch runs, and the name ends up in neither set.
        if (token.previousIntent == LibraryIntent::addition)
            changes.libraryAdditions.insert(token.lumaveilID);
        else if (token.previousIntent == LibraryIntent::removal)
            changes.libraryRemovals.insert(token.lumaveilID);
        putScope(state, token.identityScope, changes);
        return true;
    });
}

// A later call for the same name overwrites the earlier state, so only the last choice stays
// pending. The result is that of modify and tells whether the defaults report the change as saved.
bool ProfileSyncOutbox::setPendingFavorite(const QString& lumaveilID, bool present, const UserProfileIdentity& identity)
{
    return modify([&](State& state) {
        const QString scope = identity.scope();
        PendingChanges& changes = state[scope];
        changes.favoriteStates[lumaveilID] = present;
        putScope(state, scope, changes);
        return true;
    });
}

void ProfileSyncOutbox::clearPendingFavorite(const QString& lumaveilID, bool present, const UserProfileIdentity& identity)
{
    modify([&](State& state) {
        const QString scope = identity.scope();
        auto it = state.find(scope);
        if (it == state.end())
            return false;
        PendingChanges changes = it->second;
        auto entry = changes.favoriteStates.find(lumaveilID);
        // The entry must still hold the state the caller is done with. If true was sent and the
        // user has since chosen false, clearing true leaves the pending false in place.
        if (entry == changes.favoriteStates.end() || entry->second != present)
            return false;
        changes.favoriteStates.erase(entry);
        putScope(state, scope, changes);
        return true;
    });
}

void ProfileSyncOutbox::setPendingInterests(const std::set<LumaveilInterest>& interests, const UserProfileIdentity& identity)
{
    QStringList values;
    for (auto interest : interests)
        values << lumaveil::rawValue(interest);
    // Sorting by UTF-8 bytes gives the same list for the same interests, whatever order the set
    // yields. clearPendingInterests relies on this, since it compares lists element by element.
    std::sort(values.begin(), values.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    modify([&](State& state) {
        const QString scope = identity.scope();
        PendingChanges& changes = state[scope];
        changes.interests = values;
        putScope(state, scope, changes);
        return true;
    });
}

void ProfileSyncOutbox::clearPendingInterests(const QStringList& ifMatching, const UserProfileIdentity& identity)
{
    modify([&](State& state) {
        const QString scope = identity.scope();
        auto it = state.find(scope);
        // The end check has to come first, because the other two dereference the iterator. The
        // same interests in another order do not match, so the list passed in should be the stored
        // one.
        if (it == state.end() || !it->second.interests || *it->second.interests != ifMatching)
            return false;
        PendingChanges changes = it->second;
        changes.interests.reset();
        putScope(state, scope, changes);
        return true;
    });
}

} // namespace lumaveil
