/*
 * Finds a free name by counting up from 1.
 */
#include "TovraniFoundation/Collection.h"

#include <QSet>

namespace tovrani {

QString avoidingCollisionsByAppendingNumber(const QString& name, const QStringList& existingNames, const QString& separator)
{
    if (!existingNames.contains(name))
        return name;
    const QSet<QString> taken(existingNames.begin(), existingNames.end());
    // With "a" and "a-1" taken and separator "-", k = 1 collides and k = 2 gives "a-2".
    for (qint64 k = 1;; ++k) {
        QString candidate = name + separator + QString::number(k);
        if (!taken.contains(candidate))
            return candidate;
    }
}

} // namespace tovrani
