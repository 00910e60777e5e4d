/*
 * Maps user record names to profile names and back, and accepts website text only as an absolute
 * http or https address with a host.
 */
#include "LumaveilKit/Records/UserRecords.h"

namespace lumaveil {

QString UserProfileRecord::userId() const
{
    const QString& name = CKModel::recordID().recordName;
    // "profile-abc" gives "abc"; at most one prefix is removed, and a name without it comes back
    // whole.
    return name.startsWith(namePrefix) ? name.mid(namePrefix.size()) : name;
}

std::optional<QString> UserProfileRecord::validWebsite(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // "example.com" has no scheme and so counts as relative, which rejects it here.
    if (!url.isValid() || url.isRelative() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QUrl> UserProfileRecord::websiteURL() const
{
    const auto stored = website();
    if (!stored)
        return std::nullopt;
    const auto valid = validWebsite(*stored);
    if (!valid)
        return std::nullopt;
    return QUrl(*valid, QUrl::StrictMode);
}

RecordID UserProfileRecord::profileID(const RecordID& userRecordID)
{
    return RecordID(namePrefix + userRecordID.recordName);
}

} // namespace lumaveil
