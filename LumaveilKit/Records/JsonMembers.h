#pragma once

#include <cstdint>
#include <string>

namespace lumaveil::detail {

// The integer member `key` of a JSON object; a missing member or one of another type is a type error.
template <typename Json>
std::int64_t integerMember(const Json& json, const char* key)
{
    const auto& member = json.at(key);
    if (!member.is_number_integer())
        throw Json::type_error::create(302, std::string("member \"") + key + "\" is not an integer", &member);
    return member.template get<std::int64_t>();
}

} // namespace lumaveil::detail
