#pragma once
// One Discover shelf as the Discover page holds it.
#include "LumaveilKit/Records/LumaveilCatalogItem.h"

#include <QString>

#include <optional>
#include <vector>

namespace lumaveil {

struct LumaveilSection {
    QString id;
    std::optional<QString> identifier;
    QString title;
    std::vector<LumaveilCatalogItem> items;
    QString query;
    QString style;

    bool operator==(const LumaveilSection&) const = default;
};

} // namespace lumaveil
