/*
 * Turns a profile identity into a scope string, a hash and JSON, and builds the profile store's
 * errors. The identity functions all work on the same three fields, so a new field has to be added
 * to each of them as well as to the struct. The error factories pair a case with its message and
 * keep the compared values for callers.
 */
#include "LumaveilKit/Profile/UserProfileIdentity.h"

#include <QHash>

namespace lumaveil {

// For the fields "a", "b" and "c" the result is "a|b|c". Pending changes are filed under this
// scope, so another order or separator would no longer match entries stored earlier.
QString UserProfileIdentity::scope() const
{
    return containerIdentifier + QLatin1Char('|') + environmentIdentifier + QLatin1Char('|') + userRecordName;
}

// Hashes exactly the fields that equality compares, as a hash container requires: equal identities
// must give equal hashes.
size_t qHash(const UserProfileIdentity& identity, size_t seed)
{
    return qHashMulti(seed, identity.containerIdentifier, identity.environmentIdentifier, identity.userRecordName);
}

void to_json(tovrani::JSON& json, const UserProfileIdentity& identity)
{
    tovrani::KeyedEncodingContainer c(json);
    c.encode("containerIdentifier", identity.containerIdentifier);
    c.encode("environmentIdentifier", identity.environmentIdentifier);
    c.encode("userRecordName", identity.userRecordName);
}

// The keys must stay the same as those written by the encoder, or identities encoded earlier can
// no longer be read.
void from_json(const tovrani::JSON& json, UserProfileIdentity& identity)
{
    tovrani::KeyedDecodingContainer c(json);
    identity.containerIdentifier = c.decode<QString>("containerIdentifier");
    identity.environmentIdentifier = c.decode<QString>("environmentIdentifier");
    identity.userRecordName = c.decode<QString>("userRecordName");
}

// The finished message goes to the base class, while the case and both values stay separately
// readable, so callers need not parse the text.
UserProfileStoreError::UserProfileStoreError(Case errorCase, QString description, QString expected, std::optional<QString> actual)
    : tovrani::Error(std::move(description))
    , m_case(errorCase)
    , m_expected(std::move(expected))
    , m_actual(std::move(actual))
{
}

UserProfileStoreError UserProfileStoreError::invalidRecord(const QString& expected, const QString& actual)
{
    return UserProfileStoreError(Case::invalidRecord,
        QStringLiteral("CloudKit returned an unexpected profile record (expected ") + expected + QStringLiteral(", got ") + actual + QLatin1Char(')'),
        expected, actual);
}

// A missing actual value reads "none" in the message only; the stored value stays empty, so
// callers can tell it from an account of that name.
UserProfileStoreError UserProfileStoreError::wrongUserReference(const QString& expected, const std::optional<QString>& actual)
{
    return UserProfileStoreError(Case::wrongUserReference,
        QStringLiteral("The profile belongs to a different account (expected ") + expected + QStringLiteral(", got ")
            + actual.value_or(QStringLiteral("none")) + QLatin1Char(')'),
        expected, actual);
}

UserProfileStoreError UserProfileStoreError::untrustedCreator(const QString& expected, const std::optional<QString>& actual)
{
    return UserProfileStoreError(Case::untrustedCreator,
        QStringLiteral("The profile was created by an unexpected account (expected ") + expected + QStringLiteral(", got ")
            + actual.value_or(QStringLiteral("none")) + QLatin1Char(')'),
        expected, actual);
}

// There is nothing to compare in this case, so the expected value stays an empty string and the
// actual one unset.
UserProfileStoreError UserProfileStoreError::identityChanged()
{
    return UserProfileStoreError(Case::identityChanged, QStringLiteral("The community account changed while updating the profile"));
}

UserProfileStoreError UserProfileStoreError::retryLimitExceeded()
{
    return UserProfileStoreError(Case::retryLimitExceeded, QStringLiteral("The profile changed too many times while it was being updated"));
}

} // namespace lumaveil
