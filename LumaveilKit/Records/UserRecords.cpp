#include "LumaveilKit/Records/UserRecords.h"

namespace lumaveil {

QString UserProfileRecord::userId() const
{
    const QString& name = CKModel::recordID().recordName;
    return name.startsWith(namePrefix) ? name.mid(namePrefix.size()) : name;
}

RecordID UserProfileRecord::profileID(const RecordID& userRecordID)
{
    return RecordID(namePrefix + userRecordID.recordName);
}

} // namespace lumaveil
