#pragma once
// The style picker's rules, shared by the first-run styles page and the Settings section: the interests
// in title order, one chip's toggle (not below a minimum) and the bulk "Select all" / "Clear".
#include "LumaveilKit/Records/CatalogVocabularies.h"

#include <QString>
#include <QVariantList>

#include <set>
#include <vector>

namespace lumaveil {

// Every interest, by display title (case-insensitive, the user's locale).
const std::vector<LumaveilInterest>& interestsInTitleOrder();
// A selected chip leaves only while more than `minimum` are selected; an unselected one always joins.
std::set<LumaveilInterest> toggledSelection(std::set<LumaveilInterest> selection, LumaveilInterest interest, int minimum);
// All, or none once all are selected (counts compared; the minimum does not apply).
std::set<LumaveilInterest> toggledAll(const std::set<LumaveilInterest>& selection);
// "Clear" when as many are selected as there are interests, else "Select all".
QString bulkSelectionLabel(const std::set<LumaveilInterest>& selection);
// One map per chip, in title order: id, title, symbol, tooltip, selected.
QVariantList stylePickerChips(const std::set<LumaveilInterest>& selection);
std::optional<LumaveilInterest> interestFromId(const QString& id);

} // namespace lumaveil
