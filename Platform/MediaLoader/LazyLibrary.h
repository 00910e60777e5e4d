#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace platform {

// A shared library opened on first use and kept open. It is opened with RTLD_LOCAL, so its symbols (and its
// dependencies') stay out of the program's global scope and are reached through `symbol` only.
class LazyLibrary {
public:
    explicit LazyLibrary(std::string soname);
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    const std::string& soname() const { return m_soname; }

    // Opens the library once (RTLD_NOW | RTLD_LOCAL), from any thread; false, logged once, when it cannot be.
    bool load();
    bool isLoaded() const { return m_handle.load(std::memory_order_acquire) != nullptr; }
    // The address of `name` in the library; nullptr, logged, when the library or the symbol is missing.
    void* symbol(const char* name);

    // How often the library was opened and symbols looked up, for tests.
    int openAttempts() const { return m_openAttempts.load(); }
    int symbolLookups() const { return m_symbolLookups.load(); }

    // Opens `soname` instead; only before the first load.
    void setSonameForTesting(std::string soname) { m_soname = std::move(soname); }

private:
    std::string m_soname;
    std::once_flag m_once;
    std::atomic<void*> m_handle = nullptr;
    std::atomic<int> m_openAttempts = 0;
    std::atomic<int> m_symbolLookups = 0;
};

} // namespace platform
