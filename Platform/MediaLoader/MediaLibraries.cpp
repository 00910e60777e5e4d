#include "Platform/MediaLoader/MediaLibraries.h"

#include "Platform/MediaLoader/MediaLibrariesReady.h"
#include "Platform/MediaLoader/MediaSonames.h"

#include <dlfcn.h>

#include <mutex>
#include <thread>

namespace platform {

namespace {

constexpr MediaLibrary allLibraries[] = {MediaLibrary::Mpv, MediaLibrary::AvUtil, MediaLibrary::AvCodec, MediaLibrary::AvFormat,
    MediaLibrary::SwScale, MediaLibrary::SwResample, MediaLibrary::Heif};

// Whether the warm-up is done, and who waits for it. The notifier is never destroyed: a warm-up may end
// while static objects are torn down.
struct Readiness {
    std::mutex mutex;
    bool isReady = false;
    MediaLibrariesReadyNotifier* notifier = new MediaLibrariesReadyNotifier;
};

Readiness& readiness()
{
    static Readiness* const state = new Readiness;
    return *state;
}

void announceReady()
{
    Readiness& state = readiness();
    // Emitted under the lock, so a waiter is either connected before this or sees isReady afterwards.
    std::lock_guard lock(state.mutex);
    state.isReady = true;
    Q_EMIT state.notifier->ready();
}

} // namespace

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
            // The loader holds one lock while it opens a library with everything it needs, and every dlopen or
            // dlsym of the UI and render threads waits on it: opened one at a time, deepest first, the tree of
            // a hundred-odd libraries never keeps them waiting for more than one of its members. A member that
            // does not open is left to the library's own open, which reports it.
            static const char* const dependencies[] = {LUMAVEIL_MEDIA_DEPENDENCIES nullptr};
            for (const char* const* dependency = dependencies; *dependency; ++dependency) {
                dlopen(*dependency, RTLD_NOW | RTLD_LOCAL);
                std::this_thread::yield();
            }
            // libmpv brings the FFmpeg libraries with it; opening those afterwards only counts them.
            for (MediaLibrary library : allLibraries)
                mediaLibrary(library).load();
            announceReady();
        }).detach();
    });
}

bool mediaLibrariesReady()
{
    Readiness& state = readiness();
    std::lock_guard lock(state.mutex);
    return state.isReady;
}

void whenMediaLibrariesReady(QObject* context, std::function<void()> callback)
{
    Readiness& state = readiness();
    {
        std::unique_lock lock(state.mutex);
        if (!state.isReady) {
            QObject::connect(state.notifier, &MediaLibrariesReadyNotifier::ready, context, std::move(callback),
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
            lock.unlock();
            warmMediaLibraries();
            return;
        }
    }
    callback();
}

} // namespace platform
