#pragma once

// The media libraries (libmpv, FFmpeg, libheif) are not linked into the programs: each call goes through a
// stub of the same name that opens the library on first use and binds the function once (MediaStubs.cpp).
// The program then starts without them, and their symbols stay out of its global scope.

#include "Platform/MediaLoader/LazyLibrary.h"

#include <functional>

class QObject;

namespace platform {

enum class MediaLibrary { Mpv, AvFormat, AvCodec, AvUtil, SwScale, SwResample, Heif };

// The library, opened by the soname the build linked against.
LazyLibrary& mediaLibrary(MediaLibrary library);

// Opens every media library on a background thread, once, so that the first decode or playback does not
// wait for them. Returns at once.
void warmMediaLibraries();

// True once every media library has been opened (or has failed to open): a call into them then no longer
// waits for the dynamic loader.
bool mediaLibrariesReady();

// Runs `callback` at once when the media libraries are ready; otherwise starts the warm-up (if nothing has)
// and runs it on `context`'s thread once the warm-up is done. Nothing runs when `context` is destroyed first.
// The main thread uses this instead of calling into a library that may not be open yet: opening one takes the
// loader's lock, which a thread in the middle of the warm-up holds.
void whenMediaLibrariesReady(QObject* context, std::function<void()> callback);

} // namespace platform
