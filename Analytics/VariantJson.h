#pragma once

#include <QVariant>

#include <nlohmann/json.hpp>

namespace tovrani {

// A property value as JSON: numbers, booleans, texts, lists and maps as themselves, a non-finite double
// and an unknown value as null, anything else convertible to text as its text.
nlohmann::ordered_json jsonFromVariant(const QVariant& value);

} // namespace tovrani
