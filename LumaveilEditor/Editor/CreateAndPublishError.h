/*
 * Represents a failed create run as one case plus, for export and publishing failures, the error
 * that caused it. The static functions are the way to make one, since the constructor is private;
 * they keep each case paired with the right kind of cause.
 */
#pragma once

#include "LumaveilEditor/Encoding/DomainError.h"

#include "TovraniFoundation/Error.h"

namespace lumaveil {

// Failures of the create run, with the texts the user sees.
class CreateAndPublishError : public tovrani::Error {
public:
    enum class Case { exportFailed, publishFailed, missingTitle, missingCategory, noVideoLoaded, editingInProgress, missingThumbnail };

    static CreateAndPublishError exportFailed(ErrorRef underlying) { return {Case::exportFailed, std::move(underlying)}; }
    static CreateAndPublishError publishFailed(ErrorRef underlying) { return {Case::publishFailed, std::move(underlying)}; }
    static CreateAndPublishError missingTitle() { return {Case::missingTitle, nullptr}; }
    static CreateAndPublishError missingCategory() { return {Case::missingCategory, nullptr}; }
    static CreateAndPublishError noVideoLoaded() { return {Case::noVideoLoaded, nullptr}; }
    static CreateAndPublishError editingInProgress() { return {Case::editingInProgress, nullptr}; }
    static CreateAndPublishError missingThumbnail() { return {Case::missingThumbnail, nullptr}; }

    Case errorCase() const { return m_case; }
    // Null for the five cases that describe a missing precondition, so test it before use.
    const ErrorRef& underlying() const { return m_underlying; }
    // Built from the underlying error each time it is asked for.
    QString localizedDescription() const override
    {
        // Having no default branch lets the compiler warn when a new case lacks its text.
        switch (m_case) {
        // A null cause leaves just the prefix, "Export failed: ".
        case Case::exportFailed: return QStringLiteral("Export failed: ") + (m_underlying ? m_underlying->localizedDescription() : QString());
        case Case::publishFailed: return QStringLiteral("Publishing failed: ") + (m_underlying ? m_underlying->localizedDescription() : QString());
        case Case::missingTitle: return QStringLiteral("Please enter a title for your lumaveil");
        case Case::missingCategory: return QStringLiteral("Please select a category");
        case Case::noVideoLoaded: return QStringLiteral("No video loaded");
        case Case::editingInProgress: return QStringLiteral("Please wait for video trimming to finish");
        case Case::missingThumbnail: return QStringLiteral("Please set a thumbnail");
        }
        return {};
    }
    QString typeName() const override { return QStringLiteral("CreateAndPublishError"); }

private:
    // Both members are initialised before the body runs, so localizedDescription can already read
    // them. A virtual call made in a constructor resolves to this class's version, not to an
    // override in a subclass.
    CreateAndPublishError(Case c, ErrorRef underlying) : m_case(c), m_underlying(std::move(underlying)) { setDescription(localizedDescription()); }
    Case m_case;
    ErrorRef m_underlying;
};

} // namespace lumaveil
