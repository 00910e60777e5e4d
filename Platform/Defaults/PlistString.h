#pragma once

#include <QString>

#include <plist/plist.h>

namespace platform {

// The text of a string node; empty for a null node or one of another type. A string holding a NUL
// (the binary format allows it; plist_get_string_val then fails an assertion and aborts the program)
// reads up to the NUL, which is also what libplist writes back.
inline QString plistStringText(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return {};
    const char* text = plist_get_string_ptr(node, nullptr);
    return QString::fromUtf8(text ? text : "");
}

} // namespace platform
