/*
 * Opens a shared library on first need and resolves its symbols by name; symbol() goes through
 * load() itself, so callers need no separate load step.
 */
#include "Platform/MediaLoader/LazyLibrary.h"

#include "TovraniFoundation/AppLogger.h"

#include <dlfcn.h>

namespace platform {

LazyLibrary::LazyLibrary(std::string soname) : m_soname(std::move(soname)) {}

bool LazyLibrary::load()
{
    // An early return still completes the once flag, so a failed open is logged once and not
    // retried; concurrent callers block until that attempt ends.
    std::call_once(m_once, [this] {
        m_openAttempts.fetch_add(1);
        void* handle = dlopen(m_soname.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // Kept in a variable because reading dlerror() clears it.
            const char* reason = dlerror();
            tovrani::logError(QStringLiteral("%1 could not be loaded (%2); the features that need it are unavailable.")
                                  .arg(QString::fromStdString(m_soname), QString::fromUtf8(reason ? reason : "unknown error")),
                QStringLiteral("Media"));
            return;
        }
        m_handle.store(handle, std::memory_order_release);
    });
    return isLoaded();
}

void* LazyLibrary::symbol(const char* name)
{
    // Counted before loading, so failed lookups are included.
    m_symbolLookups.fetch_add(1);
    if (!load())
        return nullptr;
    void* address = dlsym(m_handle.load(std::memory_order_acquire), name);
    if (!address)
        tovrani::logError(
            QStringLiteral("%1 has no symbol %2.").arg(QString::fromStdString(m_soname), QString::fromUtf8(name)), QStringLiteral("Media"));
    return address;
}

} // namespace platform
