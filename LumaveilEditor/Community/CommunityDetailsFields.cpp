/*
 * Connects the form's properties to storage that may belong to a host or to the object itself.
 * Getters read through the bindings on each call, so no second copy can go stale. Text setters
 * compute the new value, filtered where a filter applies, and hand it to write, which stores and
 * signals only real changes; the category follows the same rule in setCategory. A host that alters
 * its storage directly has to call storageDidChange, since nothing here watches it.
 */
#include "LumaveilEditor/Community/CommunityDetailsFields.h"

#include "LumaveilEditor/Community/CommunityDetails.h"

#include "TovraniFoundation/GraphemeText.h"

#include <QVariantMap>

namespace lumaveil {

// The bindings refer to m_stored, which is declared before m_bindings and therefore already
// constructed when they are made. Keep that order.
CommunityDetailsFields::CommunityDetailsFields(QObject* parent) : QObject(parent), m_bindings(bindingsOver(m_stored)) {}

// Both functions of each binding must be set, because calling an empty std::function throws.
// m_stored stays unused in this mode.
CommunityDetailsFields::CommunityDetailsFields(Bindings bindings, QObject* parent) : QObject(parent), m_bindings(std::move(bindings)) {}

// The lambdas capture the struct by reference, so it must outlive the bindings and stay at its
// address. As a member of a QObject, which cannot be copied or moved, it does.
CommunityDetailsFields::Bindings CommunityDetailsFields::bindingsOver(Stored& stored)
{
    Bindings bindings;
    bindings.title = {[&stored] { return stored.title; }, [&stored](const QString& v) { stored.title = v; }};
    bindings.category = {[&stored] { return stored.category; }, [&stored](const std::optional<LumaveilCategory>& v) { stored.category = v; }};
    bindings.tags = {[&stored] { return stored.tags; }, [&stored](const QString& v) { stored.tags = v; }};
    bindings.details = {[&stored] { return stored.details; }, [&stored](const QString& v) { stored.details = v; }};
    bindings.linkTitle = {[&stored] { return stored.linkTitle; }, [&stored](const QString& v) { stored.linkTitle = v; }};
    bindings.linkURL = {[&stored] { return stored.linkURL; }, [&stored](const QString& v) { stored.linkURL = v; }};
    return bindings;
}

void CommunityDetailsFields::write(Binding<QString>& binding, const QString& value, void (CommunityDetailsFields::*changed)())
{
    // The comparison uses the filtered value: with 100 characters of details stored, appending one
    // more is cut back to the same text, so nothing is stored or signalled.
    if (binding.get() == value)
        return;
    binding.set(value);
    // Emitted after the store, so a slot that reads the property back gets the new value.
    Q_EMIT(this->*changed)();
}

QString CommunityDetailsFields::title() const
{
    return m_bindings.title.get();
}

void CommunityDetailsFields::setTitle(const QString& text)
{
    write(m_bindings.title, text, &CommunityDetailsFields::titleChanged);
}

std::optional<LumaveilCategory> CommunityDetailsFields::category() const
{
    return m_bindings.category.get();
}

void CommunityDetailsFields::setCategory(const std::optional<LumaveilCategory>& category)
{
    if (m_bindings.category.get() == category)
        return;
    m_bindings.category.set(category);
    // One signal serves the identifier, title, symbol and hasCategory properties, which are all
    // derived from this value.
    Q_EMIT categoryChanged();
}

QString CommunityDetailsFields::categoryIdentifier() const
{
    const auto chosen = category();
    return chosen ? PublishLumaveilView::categoryIdentifier(*chosen) : QString();
}

void CommunityDetailsFields::setCategoryIdentifier(const QString& identifier)
{
    // The lookup yields no category for an empty or unknown identifier, so passing one clears the
    // current choice.
    setCategory(PublishLumaveilView::categoryForIdentifier(identifier));
}

QString CommunityDetailsFields::categoryTitle() const
{
    const auto chosen = category();
    return chosen ? PublishLumaveilView::categoryTitle(*chosen) : QString();
}

QString CommunityDetailsFields::categorySymbol() const
{
    const auto chosen = category();
    return chosen ? symbol(*chosen) : QString();
}

QString CommunityDetailsFields::tags() const
{
    return m_bindings.tags.get();
}

void CommunityDetailsFields::setTags(const QString& text)
{
    write(m_bindings.tags, PublishLumaveilView::sanitizedTags(text), &CommunityDetailsFields::tagsChanged);
}

QString CommunityDetailsFields::details() const
{
    return m_bindings.details.get();
}

void CommunityDetailsFields::setDetails(const QString& text)
{
    write(m_bindings.details, tovrani::graphemePrefix(text, PublishLumaveilView::descriptionLimit), &CommunityDetailsFields::detailsChanged);
}

QString CommunityDetailsFields::linkTitle() const
{
    return m_bindings.linkTitle.get();
}

void CommunityDetailsFields::setLinkTitle(const QString& text)
{
    write(m_bindings.linkTitle, tovrani::graphemePrefix(text, PublishLumaveilView::linkTitleLimit), &CommunityDetailsFields::linkTitleChanged);
}

QString CommunityDetailsFields::linkURL() const
{
    return m_bindings.linkURL.get();
}

void CommunityDetailsFields::setLinkURL(const QString& text)
{
    // An address the filter rejects arrives as an empty string and replaces the link stored
    // before.
    write(m_bindings.linkURL, PublishLumaveilView::normalizedLinkURL(text), &CommunityDetailsFields::linkURLChanged);
}

// The identifiers are the ones setCategoryIdentifier accepts, so a menu can pass an item's
// identifier straight back.
QVariantList CommunityDetailsFields::categories()
{
    QVariantList items;
    for (LumaveilCategory category : allCases<LumaveilCategory>()) {
        items << QVariantMap{
            {QStringLiteral("identifier"), PublishLumaveilView::categoryIdentifier(category)},
            {QStringLiteral("title"), PublishLumaveilView::categoryTitle(category)},
            {QStringLiteral("symbol"), symbol(category)},
        };
    }
    return items;
}

void CommunityDetailsFields::storageDidChange()
{
    // Signals go out without a comparison, because the old values are already gone from the
    // storage. Readers then fetch the current ones through the bindings.
    Q_EMIT titleChanged();
    Q_EMIT categoryChanged();
    Q_EMIT tagsChanged();
    Q_EMIT detailsChanged();
    Q_EMIT linkTitleChanged();
    Q_EMIT linkURLChanged();
}

} // namespace lumaveil
