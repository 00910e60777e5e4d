/*
 * Scans the bytes once with a depth counter, tracking strings and escapes so that brackets inside
 * text do not count.
 */
#include "TovraniFoundation/NestingCheck.h"

namespace tovrani::NestingCheck {

bool jsonFits(const QByteArray& data, int depth)
{
    int level = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : data) {
        if (inString) {
            // The byte after a backslash is skipped, so an escaped quote does not end the string.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            // With depth 1, "[[" fails at the second bracket.
            if (++level > depth)
                return false;
            break;
        case ']':
        case '}': --level; break;
        default: break;
        }
    }
    return true;
}

} // namespace tovrani::NestingCheck
