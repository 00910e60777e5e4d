#include "Platform/MediaLoader/MediaLibraries.h"

#include "Platform/MediaLoader/MediaSonames.h"

#include <thread>

namespace platform {

LazyLibrary& mediaLibrary(MediaLibrary library)
{
    // Never destroyed: stubs may still be called while static objects are torn down.
    static LazyLibrary* const libraries[] = {
        new LazyLibrary(LUMAVEIL_SONAME_MPV),
        new LazyLibrary(LUMAVEIL_SONAME_AVFORMAT),
        new LazyLibrary(LUMAVEIL_SONAME_AVCODEC),
        new LazyLibrary(LUMAVEIL_SONAME_AVUTIL),
        new LazyLibrary(LUMAVEIL_SONAME_SWSCALE),
        new LazyLibrary(LUMAVEIL_SONAME_SWRESAMPLE),
        new LazyLibrary(LUMAVEIL_SONAME_HEIF),
    };
    return *libraries[static_cast<int>(library)];
}

void warmMediaLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::thread([] {
            // libmpv brings the FFmpeg libraries with it; opening those afterwards only counts them.
            for (MediaLibrary library : {MediaLibrary::Mpv, MediaLibrary::AvUtil, MediaLibrary::AvCodec, MediaLibrary::AvFormat,
                     MediaLibrary::SwScale, MediaLibrary::SwResample, MediaLibrary::Heif})
                mediaLibrary(library).load();
        }).detach();
    });
}

} // namespace platform
