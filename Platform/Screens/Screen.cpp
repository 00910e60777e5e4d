/*
 * Derives display UUIDs by hashing a text key, so equal input gives equal UUIDs without anything
 * being stored. Changing the key text or the namespace changes the UUIDs.
 */
#include "Platform/Screens/Screen.h"

#include <QHash>
#include <QStringList>

namespace platform {

namespace {

// Namespace of the name-based display UUIDs; fixed forever, since stored queues are keyed by them.
const QUuid displayNamespace("{5b7c1f0e-3a94-4d2b-9e61-2f8a0c4d7b13}");

QString edidKey(const DisplayIdentity& identity)
{
    // The line breaks keep the fields apart, so AB with C and A with BC give different keys.
    return QStringLiteral("edid\n%1\n%2\n%3").arg(identity.manufacturer, identity.model, identity.serialNumber);
}

} // namespace

QList<QUuid> displayUUIDs(const QList<DisplayIdentity>& identities)
{
    // Counted up front so that every twin gets the connector added, whatever its place in the
    // list.
    QHash<QString, int> edidCount;
    for (const DisplayIdentity& identity : identities)
        if (identity.hasEdid())
            ++edidCount[edidKey(identity)];

    QList<QUuid> result;
    result.reserve(identities.size());
    for (const DisplayIdentity& identity : identities) {
        QString key;
        if (!identity.hasEdid())
            key = QStringLiteral("connector\n") + identity.connectorName;
        else if (edidCount.value(edidKey(identity)) > 1)
            key = edidKey(identity) + QStringLiteral("\nconnector\n") + identity.connectorName;
        else
            key = edidKey(identity);
        result.append(QUuid::createUuidV5(displayNamespace, key.toUtf8()));
    }
    return result;
}

QString Screen::localizedName() const
{
    QStringList parts;
    for (const QString& part : {m_manufacturer.trimmed(), m_model.trimmed()})
        if (!part.isEmpty())
            parts.append(part);
    // DEL and U2720Q give "DEL U2720Q"; two blank fields give the connector name.
    return parts.isEmpty() ? m_name : parts.join(QLatin1Char(' '));
}

} // namespace platform
