#pragma once

// The media libraries (libmpv, FFmpeg, libheif) are not linked into the programs: each call goes through a
// stub of the same name that opens the library on first use and binds the function once (MediaStubs.cpp).
// The program then starts without them, and their symbols stay out of its global scope.

#include "Platform/MediaLoader/LazyLibrary.h"

namespace platform {

enum class MediaLibrary { Mpv, AvFormat, AvCodec, AvUtil, SwScale, SwResample, Heif };

// The library, opened by the soname the build linked against.
LazyLibrary& mediaLibrary(MediaLibrary library);

// Opens every media library on a background thread, once, so that the first decode or playback does not
// wait for them. Returns at once.
void warmMediaLibraries();

} // namespace platform
