/*
 * Derives what the grid shows from its source and its texts, and forwards the source's item and
 * loading signals as the single changed() signal that the properties share.
 */
#include "LumaveilUI/Grid/PaginatedGridState.h"

namespace lumaveil {

void PaginatedGridState::setDataSource(PaginatedDataSource* source)
{
    if (source == m_source)
        return;
    // Drops the old source's connections, so it can no longer trigger changed() here.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        connect(source, &PaginatedDataSource::itemsChanged, this, &PaginatedGridState::changed);
        connect(source, &PaginatedDataSource::loadingChanged, this, &PaginatedGridState::changed);
    }
    Q_EMIT changed();
}

void PaginatedGridState::set(QString& field, const QString& value)
{
    if (field == value)
        return;
    field = value;
    Q_EMIT changed();
}

bool PaginatedGridState::showsEmptyState() const
{
    if (!m_source || !m_started)
        return false;
    return m_source->count() == 0 && !m_source->isLoading() && !m_icon.isEmpty() && !m_title.isEmpty() && !m_message.isEmpty();
}

void PaginatedGridState::appear()
{
    // Without a source nothing is latched, so a later appear() can still start the load.
    if (m_started || !m_source)
        return;
    m_started = true;
    Q_EMIT changed();
    m_source->startInitialLoad();
}

} // namespace lumaveil
