/*
 * Builds an error's UTF-8 text on demand and caches it.
 */
#include "TovraniFoundation/Error.h"

namespace tovrani {

const char* Error::what() const noexcept
{
    if (m_what.empty())
        m_what = localizedDescription().toStdString();
    return m_what.c_str();
}

} // namespace tovrani
