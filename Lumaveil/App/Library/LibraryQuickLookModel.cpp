/*
 * Works out what the quick look card shows for an item: title, clip source and card size. Setting
 * an item with a new id drops the old source, announces that, then looks up the new one at once,
 * so previewChanged can fire twice. The source is a catalog record for remote items and an
 * existing file for others, and the preview getters all read that single field.
 */
#include "Lumaveil/App/Library/LibraryQuickLookModel.h"

#include "Lumaveil/Store/Library.h"

#include <QFileInfo>

#include <algorithm>

namespace lumaveil {

LibraryQuickLookModel::LibraryQuickLookModel(LibraryServices services, QObject* parent) : QObject(parent), m_services(std::move(services)) {}

void LibraryQuickLookModel::setItem(std::optional<LibraryItem> item)
{
    // Compared before the move below, which empties the argument. The ids are read only when both
    // items exist; two empty items count as the same. For an equal id the item is replaced but its
    // clip source stays.
    const bool sameId = item.has_value() == m_item.has_value() && (!item || item->id() == m_item->id());
    m_item = std::move(item);
    Q_EMIT itemChanged();
    if (sameId)
        return;
    // The placeholder shows until the new item's clip is known.
    m_previewSource.reset();
    Q_EMIT previewChanged();
    if (m_item)
        loadPreview();
}

void LibraryQuickLookModel::loadPreview()
{
    // Needs a set m_item, which setItem checks before calling.
    if (m_item->isRemote()) {
        const auto reference = m_item->record()->largePreview() ? m_item->record()->largePreview() : m_item->record()->preview();
        if (reference)
            m_previewSource = PreviewSource::cloud(reference->recordID);
    } else if (m_services.library) {
        const QString id = m_item->id();
        try {
            const QString large = m_services.library->largePreviewURL(id);
            const QString small = m_services.library->previewURL(id);
            // The large clip wins; the small one is used only when the large file does not exist.
            if (QFileInfo::exists(large))
                m_previewSource = PreviewSource::local(QUrl::fromLocalFile(large));
            else if (QFileInfo::exists(small))
                m_previewSource = PreviewSource::local(QUrl::fromLocalFile(small));
        } catch (const std::exception&) {
            // An identifier that cannot name a file has no clips.
        }
    }
    // Nothing found needs no signal, as setItem has already announced the empty source.
    if (m_previewSource)
        Q_EMIT previewChanged();
}

QString LibraryQuickLookModel::title() const
{
    const QString text = m_item ? m_item->title() : QString();
    return text.isEmpty() ? QStringLiteral("Untitled") : text;
}

QString LibraryQuickLookModel::previewKind() const
{
    if (!m_previewSource)
        return QStringLiteral("none");
    return m_previewSource->kind == PreviewSource::Kind::localURL ? QStringLiteral("local") : QStringLiteral("cloud");
}

QUrl LibraryQuickLookModel::previewUrl() const
{
    // Empty for a catalog source, just as previewRecordName() is empty for a local one, so at most
    // one of the two is filled.
    return m_previewSource && m_previewSource->kind == PreviewSource::Kind::localURL ? m_previewSource->url : QUrl();
}

QString LibraryQuickLookModel::previewRecordName() const
{
    return m_previewSource && m_previewSource->kind == PreviewSource::Kind::cloudKit ? m_previewSource->recordID.recordName : QString();
}

QString LibraryQuickLookModel::previewKey() const
{
    return m_previewSource ? m_previewSource->logDescription() + QLatin1Char('|') + m_previewSource->url.toString() : QString();
}

QSizeF LibraryQuickLookModel::cardSize(double areaWidth, double areaHeight, double aspectRatio)
{
    // The tighter limit sets the width. For an area of 1000 by 500 at ratio 2, the limits are 960
    // and 680, giving a card of 680 by 340. The ratio must be positive.
    const double width = std::min(areaWidth - 40, aspectRatio * (areaHeight - 160));
    return {width, width / aspectRatio};
}

} // namespace lumaveil
