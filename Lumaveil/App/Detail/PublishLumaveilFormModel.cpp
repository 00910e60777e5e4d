/*
 * Holds the values of the publish form and carries one item through saving, preview clips and
 * publishing. The edit fields write through bindings straight into the members here, and each
 * write emits stateChanged, so canPublish is evaluated against current text. publish saves the
 * form synchronously and then hands copies of the services and the saved row to a coroutine, which
 * makes missing clips, publishes, and reports in the status overlay even if the form is gone. Each
 * started run ends with the publishing flag cleared and, while the form exists, with one
 * runFinished.
 */
#include "Lumaveil/App/Detail/PublishLumaveilFormModel.h"

#include "Lumaveil/Store/DataStore.h"
#include "Lumaveil/Store/Library.h"
#include "LumaveilEditor/Community/CommunityDetails.h"
#include "LumaveilKit/Cloud/CloudKitError.h"
#include "LumaveilUI/Grid/StatusOverlay.h"

#include <QFileInfo>

#include <algorithm>

namespace lumaveil {

namespace {

// Turns an empty field into no value, so that a link left blank is stored as absent and not as an
// empty string.
std::optional<QString> nonEmpty(const QString& text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

// The item comes from the services' current publish selection. Without one the form stays empty
// and canPublish is false.
PublishLumaveilFormModel::PublishLumaveilFormModel(QObject* parent)
    : PublishLumaveilFormModel(
        DetailServices::current().publishLumaveil ? DetailServices::current().publishLumaveil() : std::nullopt, DetailServices::current(), parent)
{
}

PublishLumaveilFormModel::PublishLumaveilFormModel(std::optional<Lumaveil> lumaveil, DetailServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_lumaveil(std::move(lumaveil))
{
    // Prefilled as stored: a filter applies to a value only once the user edits its field.
    if (m_lumaveil) {
        m_title = m_lumaveil->title.value_or(QString());
        m_category = m_lumaveil->categoryIdentifier ? PublishLumaveilView::categoryForIdentifier(*m_lumaveil->categoryIdentifier) : std::nullopt;
        m_tagsCSV = m_lumaveil->tags.value_or(QString());
        m_details = m_lumaveil->details.value_or(QString());
        m_linkTitle = m_lumaveil->linkTitle.value_or(QString());
        m_linkURL = m_lumaveil->linkURL.value_or(QString());
        if (m_services.library && m_lumaveil->identifier)
            m_thumbnailUrl = m_services.library->thumbnailImage(*m_lumaveil);
    }

    // One helper serves the five text fields: the pointer to member picks the string that the
    // binding reads and writes. The category needs its own binding below because it is an optional
    // and not a string.
    const auto text = [this](QString PublishLumaveilFormModel::*member) {
        return CommunityDetailsFields::Binding<QString>{[this, member] { return this->*member; },
            [this, member](const QString& value) {
                this->*member = value;
                Q_EMIT stateChanged();
            }};
    };
    CommunityDetailsFields::Bindings bindings;
    bindings.title = text(&PublishLumaveilFormModel::m_title);
    bindings.category = {[this] { return m_category; },
        [this](const std::optional<LumaveilCategory>& category) {
            m_category = category;
            Q_EMIT stateChanged();
        }};
    bindings.tags = text(&PublishLumaveilFormModel::m_tagsCSV);
    bindings.details = text(&PublishLumaveilFormModel::m_details);
    bindings.linkTitle = text(&PublishLumaveilFormModel::m_linkTitle);
    bindings.linkURL = text(&PublishLumaveilFormModel::m_linkURL);
    m_fields = new CommunityDetailsFields(std::move(bindings), this);
}

PublishLumaveilFormModel::~PublishLumaveilFormModel() = default;

bool PublishLumaveilFormModel::canPublish() const
{
    // The details and the link title are not part of the test, so they cannot hold back
    // publishing.
    return m_lumaveil && PublishLumaveilView::isPublishFormComplete(m_title, m_category, m_tagsCSV, m_linkURL);
}

void PublishLumaveilFormModel::dismiss()
{
    if (m_services.setPublishLumaveil)
        m_services.setPublishLumaveil(std::nullopt);
}

void PublishLumaveilFormModel::setPublishing(bool publishing)
{
    if (publishing == m_isPublishing)
        return;
    m_isPublishing = publishing;
    Q_EMIT stateChanged();
}

void PublishLumaveilFormModel::publish()
{
    // Tested and set before the first suspension: two presses cannot start two runs.
    if (!canPublish() || m_isPublishing)
        return;
    m_isPublishing = true;
    m_errorMessage.reset();
    Q_EMIT stateChanged();

    // The save runs before the coroutine, so a failure here ends the run with no clip made and
    // nothing published. fail clears the publishing flag first, so a handler of runFinished can
    // start again.
    try {
        saveDetails();
    } catch (const std::exception& error) {
        fail(describeError(error));
        Q_EMIT runFinished(false);
        return;
    }
    // The row is the one just saved, with the form's values, and is passed by value: edits made
    // during the run do not reach it.
    tovrani::spawn(runPublish(this, m_services, *m_lumaveil), QStringLiteral("Publish lumaveil"));
}

// Writes the form's values into a copy of the item and saves it; the item is replaced only when the
// save succeeded, so a failed save leaves nothing half-changed.
void PublishLumaveilFormModel::saveDetails()
{
    if (!m_services.dataStore)
        throw tovrani::Error(QStringLiteral("No library"));
    Lumaveil row = *m_lumaveil;
    // Title, details and tags are stored as typed, even when empty, while an empty link field is
    // stored as no value.
    row.title = m_title;
    row.details = m_details;
    row.categoryIdentifier = m_category ? std::optional<QString>(PublishLumaveilView::categoryIdentifier(*m_category)) : std::nullopt;
    row.tags = m_tagsCSV;
    row.linkTitle = nonEmpty(m_linkTitle);
    row.linkURL = nonEmpty(m_linkURL);
    m_services.dataStore->saveLumaveil(row);
    m_lumaveil = std::move(row);
}

void PublishLumaveilFormModel::fail(const QString& message)
{
    m_errorMessage = message;
    if (m_services.statusOverlay)
        m_services.statusOverlay->show(
            QStringLiteral("xmark.circle.fill"), std::nullopt, QStringLiteral("Publishing failed: ") + message, StatusStyle::error, true);
    m_isPublishing = false;
    Q_EMIT stateChanged();
}

tovrani::Task<> PublishLumaveilFormModel::runPublish(QPointer<PublishLumaveilFormModel> self, DetailServices services, Lumaveil row)
{
    std::exception_ptr failure;
    try {
        // The clips come first: if one cannot be made, the exception skips the publish call and is
        // reported like any other failure.
        co_await ensurePreviewClips(services, row);
        if (services.statusOverlay)
            services.statusOverlay->show(QStringLiteral("paperplane"), 0.0f, QStringLiteral("Publishing lumaveil..."), StatusStyle::info, false);
        StatusOverlay* overlay = services.statusOverlay;
        // Captures the overlay and not the form, so progress still shows after the form has
        // closed. The overlay must outlive the publish call.
        std::function<void(double)> progress = [overlay](double fraction) {
            if (overlay)
                overlay->updateProgress(float(fraction));
        };
        co_await services.publish(row, std::move(progress));
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        const QString message = describeError(failure);
        if (self) {
            self->fail(message);
            Q_EMIT self->runFinished(false);
        } else if (services.statusOverlay) {
            // Without the form there is no fail to call, so the same banner is shown from here.
            services.statusOverlay->show(
                QStringLiteral("xmark.circle.fill"), std::nullopt, QStringLiteral("Publishing failed: ") + message, StatusStyle::error, true);
        }
        co_return;
    }

    if (services.statusOverlay)
        services.statusOverlay->show(
            QStringLiteral("checkmark.circle.fill"), std::nullopt, QStringLiteral("Lumaveil published successfully!"), StatusStyle::success, true);
    // Only the form of this item closes: one opened for another item meanwhile stays.
    if (services.publishLumaveil && services.setPublishLumaveil) {
        const std::optional<Lumaveil> open = services.publishLumaveil();
        if (open && open->identifier == row.identifier)
            services.setPublishLumaveil(std::nullopt);
    }
    // Tested only now, because clearing the selection above may already have closed and destroyed
    // this form.
    if (self) {
        self->setPublishing(false);
        Q_EMIT self->runFinished(true);
    }
}

tovrani::Task<> PublishLumaveilFormModel::ensurePreviewClips(DetailServices services, Lumaveil row)
{
    if (!services.library)
        throw tovrani::Error(QStringLiteral("No library"));
    const QString identifier = row.id();
    const QString smallClip = services.library->previewURL(identifier);
    const QString largeClip = services.library->largePreviewURL(identifier);
    const bool hasSmall = QFileInfo::exists(smallClip);
    const bool hasLarge = QFileInfo::exists(largeClip);
    // Ends before the playable copy is prepared, which is needed only as the source for a missing
    // clip.
    if (hasSmall && hasLarge)
        co_return;
    const QString video = co_await services.preparePlayableCopy(row);
    // A negative timestamp starts the clip at the beginning: -1 gives 0, while 12.5 stays 12.5.
    const double startTime = std::max(0.0, row.thumbnailTimestamp);
    // Existing clips are kept. With the small one present and the large one missing, only the
    // large one is made, and when both are missing they are made one after the other from the same
    // copy.
    if (!hasSmall)
        co_await services.makePreviewClip(video, smallClip, false, startTime, smallPreviewSize);
    if (!hasLarge)
        co_await services.makePreviewClip(video, largeClip, true, startTime, largePreviewSize);
}

} // namespace lumaveil
