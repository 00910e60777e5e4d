#pragma once

// An xcb reply owned until it goes (xcb hands replies out as malloc'd memory).

#include <cstdlib>
#include <memory>

namespace platform {

template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
XcbReply<T> xcbReply(T* value)
{
    return XcbReply<T>(value, &std::free);
}

} // namespace platform
