#include "LumaveilKit/Profile/ProfileSyncOutbox.h"

#include "Platform/Defaults/UserDefaults.h"
#include "TovraniFoundation/AppLogger.h"
#include "TovraniFoundation/JSONCoder.h"

#include <algorithm>

namespace lumaveil {

namespace {

using tovrani::CodingKey;
using tovrani::CodingPath;
using tovrani::DecodingError;
using tovrani::JSON;

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

[[noreturn]] void mismatch(CodingPath path, const char* expected)
{
    throw DecodingError(DecodingError::Kind::typeMismatch, std::move(path),
        QStringLiteral("Expected to decode %1 but found another value instead.").arg(QLatin1String(expected)));
}

std::set<QString> readNames(const JSON& value, CodingPath path)
{
    if (!value.is_array())
        mismatch(path, "Array<String>");
    std::set<QString> names;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!value[i].is_string()) {
            path.push_back(CodingKey::index(i));
            mismatch(path, "String");
        }
        names.insert(text(value[i].get<std::string>()));
    }
    return names;
}

ProfileSyncOutbox::PendingChanges readChanges(const JSON& value, const CodingPath& path)
{
    if (!value.is_object())
        mismatch(path, "Dictionary<String, Any>");
    ProfileSyncOutbox::PendingChanges changes;
    auto member = [&](const char* name) -> const JSON* {
        auto it = value.find(name);
        if (it == value.end() || it->is_null())
            return nullptr;
        return &*it;
    };
    auto at = [&](const char* name) {
        CodingPath p = path;
        p.push_back(CodingKey::member(name));
        return p;
    };
    if (auto* additions = member("libraryAdditions"))
        changes.libraryAdditions = readNames(*additions, at("libraryAdditions"));
    if (auto* removals = member("libraryRemovals"))
        changes.libraryRemovals = readNames(*removals, at("libraryRemovals"));
    if (auto* states = member("favoriteStates")) {
        if (!states->is_object())
            mismatch(at("favoriteStates"), "Dictionary<String, Bool>");
        for (auto it = states->begin(); it != states->end(); ++it) {
            if (!it->is_boolean()) {
                CodingPath p = at("favoriteStates");
                p.push_back(CodingKey::member(it.key()));
                mismatch(p, "Bool");
            }
            changes.favoriteStates[text(it.key())] = it->get<bool>();
        }
    }
    if (auto* interests = member("interests")) {
        if (!interests->is_array())
            mismatch(at("interests"), "Array<String>");
        QStringList list;
        for (std::size_t i = 0; i < interests->size(); ++i) {
            if (!(*interests)[i].is_string()) {
                CodingPath p = at("interests");
                p.push_back(CodingKey::index(i));
                mismatch(p, "String");
            }
            list << text((*interests)[i].get<std::string>());
        }
        changes.interests = list;
    }
    return changes;
}

JSON writeChanges(const ProfileSyncOutbox::PendingChanges& changes)
{
    JSON object = JSON::object();
    JSON additions = JSON::array();
    for (const auto& name : changes.libraryAdditions)
        additions.push_back(utf8(name));
    JSON removals = JSON::array();
    for (const auto& name : changes.libraryRemovals)
        removals.push_back(utf8(name));
    JSON states = JSON::object();
    for (const auto& [name, present] : changes.favoriteStates)
        states[utf8(name)] = present;
    object["libraryAdditions"] = std::move(additions);
    object["libraryRemovals"] = std::move(removals);
    object["favoriteStates"] = std::move(states);
    if (changes.interests) {
        JSON interests = JSON::array();
        for (const auto& value : *changes.interests)
            interests.push_back(utf8(value));
        object["interests"] = std::move(interests);
    }
    return object;
}

std::optional<ProfileSyncOutbox::LibraryIntent> currentIntent(const ProfileSyncOutbox::PendingChanges& changes, const QString& name)
{
    if (changes.libraryAdditions.contains(name))
        return ProfileSyncOutbox::LibraryIntent::addition;
    if (changes.libraryRemovals.contains(name))
        return ProfileSyncOutbox::LibraryIntent::removal;
    return std::nullopt;
}

void putScope(ProfileSyncOutbox::State& state, const QString& scope, const ProfileSyncOutbox::PendingChanges& changes)
{
    if (changes.isEmpty())
        state.erase(scope);
    else
        state[scope] = changes;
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
    : m_defaults(std::move(defaults)), m_storageKey(std::move(storageKey))
{
}

std::shared_ptr<platform::UserDefaults> ProfileSyncOutbox::standardDefaults()
{
    static const auto suite = std::make_shared<platform::UserDefaults>(QStringLiteral("com.tovrani.Lumaveil"));
    return suite;
}

std::optional<QByteArray> ProfileSyncOutbox::encode(const State& state)
{
    JSON root = JSON::object();
    for (const auto& [scope, changes] : state)
        root[utf8(scope)] = writeChanges(changes);
    try {
        return tovrani::writeJSON(root);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

ProfileSyncOutbox::State ProfileSyncOutbox::decode(const QByteArray& bytes)
{
    const JSON root = tovrani::JSONDecoder::parse(bytes);
    if (!root.is_object())
        mismatch({}, "Dictionary<String, Any>");
    State state;
    for (auto it = root.begin(); it != root.end(); ++it)
        state[text(it.key())] = readChanges(*it, {CodingKey::member(it.key())});
    return state;
}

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

void ProfileSyncOutbox::modify(const std::function<bool(State&)>& change)
{
    const QString copyKey = unreadableCopyKey(m_storageKey);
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
                    if (pass == 0) {
                        const auto* described = dynamic_cast<const tovrani::Error*>(&error);
                        tovrani::logWarn(QStringLiteral("⚠️ ProfileSyncOutbox: discarded unreadable state: ")
                            + (described ? described->localizedDescription() : QString::fromUtf8(error.what())));
                    }
                    isUnreadable = true;
                    unreadable = value.toByteArray();
                }
            }
            if (!change(state))
                return false;
            auto bytes = encode(state);
            if (!bytes)
                return false;
            if (isUnreadable && pass == 0 && !m_defaults->value(copyKey).isValid()) {
                // The unreadable bytes are kept before anything replaces them.
                needsCopy = true;
                return false;
            }
            value = *bytes;
            return true;
        });
        if (!needsCopy)
            return;
        m_defaults->setValue(copyKey, unreadable);
        tovrani::logWarn(QStringLiteral("⚠️ ProfileSyncOutbox: kept the unreadable state under ") + copyKey);
    }
}

void ProfileSyncOutbox::saveState(const State& state)
{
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

void ProfileSyncOutbox::store(const PendingChanges& changes, const UserProfileIdentity& identity)
{
    modify([&](State& state) {
        putScope(state, identity.scope(), changes);
        return true;
    });
}

ProfileSyncOutbox::LibraryIntentRollbackToken ProfileSyncOutbox::enqueueLibraryAddition(const QString& lumaveilID, const UserProfileIdentity& identity)
{
    LibraryIntentRollbackToken token{identity.scope(), lumaveilID, std::nullopt, LibraryIntent::addition};
    modify([&](State& state) {
        PendingChanges changes = state.contains(token.identityScope) ? state[token.identityScope] : PendingChanges{};
        token.previousIntent = currentIntent(changes, lumaveilID);
        changes.libraryAdditions.insert(lumaveilID);
        changes.libraryRemovals.erase(lumaveilID);
        putScope(state, token.identityScope, changes);
        return true;
    });
    return token;
}

ProfileSyncOutbox::LibraryIntentRollbackToken ProfileSyncOutbox::enqueueLibraryRemoval(const QString& lumaveilID, const UserProfileIdentity& identity)
{
    LibraryIntentRollbackToken token{identity.scope(), lumaveilID, std::nullopt, LibraryIntent::removal};
    modify([&](State& state) {
        PendingChanges changes = state.contains(token.identityScope) ? state[token.identityScope] : PendingChanges{};
        token.previousIntent = currentIntent(changes, lumaveilID);
        changes.libraryRemovals.insert(lumaveilID);
        changes.libraryAdditions.erase(lumaveilID);
        putScope(state, token.identityScope, changes);
        return true;
    });
    return token;
}

void ProfileSyncOutbox::clearPendingAddition(const QString& lumaveilID, const UserProfileIdentity& identity)
{
    modify([&](State& state) {
        const QString scope = identity.scope();
        PendingChanges changes = state.contains(scope) ? state[scope] : PendingChanges{};
        changes.libraryAdditions.erase(lumaveilID);
        putScope(state, scope, changes);
        return true;
    });
}

void ProfileSyncOutbox::clearPendingRemoval(const QString& lumaveilID, const UserProfileIdentity& identity)
{
    modify([&](State& state) {
        const QString scope = identity.scope();
        PendingChanges changes = state.contains(scope) ? state[scope] : PendingChanges{};
        changes.libraryRemovals.erase(lumaveilID);
        putScope(state, scope, changes);
        return true;
    });
}

void ProfileSyncOutbox::rollback(const LibraryIntentRollbackToken& token)
{
    modify([&](State& state) {
        PendingChanges changes = state.contains(token.identityScope) ? state[token.identityScope] : PendingChanges{};
        const auto current = currentIntent(changes, token.lumaveilID);
        if (!current || *current != token.enqueuedIntent)
            return false;
        changes.libraryAdditions.erase(token.lumaveilID);
        changes.libraryRemovals.erase(token.lumaveilID);
        if (token.previousIntent == LibraryIntent::addition)
            changes.libraryAdditions.insert(token.lumaveilID);
        else if (token.previousIntent == LibraryIntent::removal)
            changes.libraryRemovals.insert(token.lumaveilID);
        putScope(state, token.identityScope, changes);
        return true;
    });
}

void ProfileSyncOutbox::setPendingFavorite(const QString& lumaveilID, bool present, const UserProfileIdentity& identity)
{
    modify([&](State& state) {
        const QString scope = identity.scope();
        PendingChanges changes = state.contains(scope) ? state[scope] : PendingChanges{};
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
    std::sort(values.begin(), values.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    modify([&](State& state) {
        const QString scope = identity.scope();
        PendingChanges changes = state.contains(scope) ? state[scope] : PendingChanges{};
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
        if (it == state.end() || !it->second.interests || *it->second.interests != ifMatching)
            return false;
        PendingChanges changes = it->second;
        changes.interests.reset();
        putScope(state, scope, changes);
        return true;
    });
}

} // namespace lumaveil
