/*
 * Keeps the selection rules free of state, apart from one sorted list of interests that is built
 * once. The toggles return a new set and leave the caller's unchanged, and stylePickerChips()
 * turns a set into maps for the view, whose "id" interestFromId() maps back to an interest.
 */
#include "Lumaveil/App/Settings/StylePicker.h"

#include <QCollator>
#include <QVariantMap>

#include <algorithm>

namespace lumaveil {

const std::vector<LumaveilInterest>& interestsInTitleOrder()
{
    // Sorted on the first call and kept for the life of the process, so a later change of locale
    // does not reorder it. The stable sort keeps titles that compare equal in the order of
    // allCases().
    static const std::vector<LumaveilInterest> ordered = [] {
        std::vector<LumaveilInterest> all = allCases<LumaveilInterest>();
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::stable_sort(all.begin(), all.end(), [&](LumaveilInterest a, LumaveilInterest b) { return collator.compare(name(a), name(b)) < 0; });
        return all;
    }();
    return ordered;
}

std::set<LumaveilInterest> toggledSelection(std::set<LumaveilInterest> selection, LumaveilInterest interest, int minimum)
{
    if (selection.count(interest)) {
        // With a minimum of 3, clicking a selected chip while three are selected returns the set
        // unchanged; with four selected it leaves three.
        if (int(selection.size()) > minimum)
            selection.erase(interest);
        return selection;
    }
    selection.insert(interest);
    return selection;
}

std::set<LumaveilInterest> toggledAll(const std::set<LumaveilInterest>& selection)
{
    const auto& all = interestsInTitleOrder();
    if (selection.size() != all.size())
        return std::set<LumaveilInterest>(all.begin(), all.end());
    return {};
}

QString bulkSelectionLabel(const std::set<LumaveilInterest>& selection)
{
    return selection.size() == interestsInTitleOrder().size() ? QStringLiteral("Clear") : QStringLiteral("Select all");
}

QVariantList stylePickerChips(const std::set<LumaveilInterest>& selection)
{
    QVariantList chips;
    for (const LumaveilInterest interest : interestsInTitleOrder())
        chips.append(
            QVariantMap{{QStringLiteral("id"), id(interest)}, {QStringLiteral("title"), name(interest)}, {QStringLiteral("symbol"), symbol(interest)},
                {QStringLiteral("tooltip"), tooltip(interest)}, {QStringLiteral("selected"), selection.count(interest) > 0}});
    return chips;
}

std::optional<LumaveilInterest> interestFromId(const QString& text)
{
    // An id that matches no interest gives nullopt, which the caller has to check.
    for (const LumaveilInterest interest : allCases<LumaveilInterest>())
        if (id(interest) == text)
            return interest;
    return std::nullopt;
}

} // namespace lumaveil
