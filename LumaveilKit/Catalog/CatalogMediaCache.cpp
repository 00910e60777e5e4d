/*
 * Serves a media file from disk when a usable copy exists, and otherwise parks the caller on a
 * continuation until a transfer shared by all callers of the same target ends. The shared state is
 * m_requests, keyed by target path, where each entry holds its waiters, a transfer id and the
 * transfer's own cancellation token. runTransfer loads the bytes, then completeTransfer writes
 * them and resumes the waiters. An entry is removed on completion or when its last waiter cancels.
 */
#include "LumaveilKit/Catalog/CatalogMediaCache.h"
#include "Platform/Files/AtomicFile.h"

#include "TovraniFoundation/Concurrency/MainThread.h"
#include "TovraniFoundation/SimpleError.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace lumaveil {

CatalogMediaCache::CatalogMediaCache(QObject* parent) : QObject(parent) {}

bool CatalogMediaCache::isUsableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isReadable() && info.exists() && info.isFile() && info.size() > 0;
}

tovrani::Task<QString> CatalogMediaCache::file(QString target, QStringList alternatives, Loader load, tovrani::CancellationToken token)
{
    token.throwIfCancelled();
    if (isUsableFile(target))
        co_return target;
    for (const auto& alternative : alternatives) {
        if (isUsableFile(alternative))
            co_return alternative;
    }
    // Each call has its own id, so cancelling one caller removes just its continuation from a
    // shared request.
    const QUuid waiter = QUuid::createUuid();
    auto continuation = std::make_shared<CloudKitContinuation<QString>>();
    // Registered before the cancel handler is attached, so a cancellation cannot look for a waiter
    // that is not stored yet.
    registerWaiter(waiter, continuation, target, load);
    QPointer<CatalogMediaCache> self(this);
    token.onCancel([self, waiter, target] {
        tovrani::runOnMain([self, waiter, target] {
            if (self)
                self->cancelWaiter(waiter, target);
        });
    });
    co_return co_await *continuation;
}

void CatalogMediaCache::registerWaiter(const QUuid& waiter, const Waiter& continuation, const QString& target, const Loader& load)
{
    // A later caller joins the running transfer and its own loader is never called.
    if (auto it = m_requests.find(target); it != m_requests.end()) {
        it->second.waiters.emplace(waiter, continuation);
        return;
    }
    Request request{QUuid::createUuid(), tovrani::CancellationToken(), {}};
    request.waiters.emplace(waiter, continuation);
    const QUuid transferID = request.id;
    const tovrani::CancellationToken transfer = request.transfer;
    m_requests.emplace(target, std::move(request));
    // Started after the request is stored: a loader that finishes at once still finds it.
    tovrani::runOnMain([self = QPointer<CatalogMediaCache>(this), load, target, transferID, transfer] {
        tovrani::spawn(runTransfer(self, load, target, transferID, transfer), QStringLiteral("Media transfer"));
    });
}

tovrani::Task<> CatalogMediaCache::runTransfer(
    QPointer<CatalogMediaCache> cache, Loader load, QString target, QUuid transferID, tovrani::CancellationToken token)
{
    Result result;
    try {
        QByteArray bytes = co_await load(token);
        // Tested before emptiness, so a loader that returns nothing because it was cancelled
        // reports cancellation, not a corrupt file.
        if (token.isCancelled())
            result = std::make_exception_ptr(tovrani::CancellationError());
        else if (bytes.isEmpty())
            result = std::make_exception_ptr(MediaFileCorruptError());
        else
            result = std::move(bytes);
    } catch (...) {
        result = std::current_exception();
    }
    // m_requests may be touched on the main thread only. The hop stands after the try block
    // because a coroutine cannot suspend inside a catch handler.
    co_await tovrani::resumeOnMain();
    if (cache)
        cache->completeTransfer(target, transferID, std::move(result));
}

void CatalogMediaCache::completeTransfer(const QString& key, const QUuid& transferID, Result result)
{
    auto it = m_requests.find(key);
    // If the last waiter of a target leaves and the target is requested again, the new entry has a
    // new id, so the first transfer's late result is dropped here.
    if (it == m_requests.end() || it->second.id != transferID)
        return; // abandoned; a later transfer may be running
    // Taken out of the map before any waiter resumes, so a caller that asks again at once does not
    // join a finished request.
    Request request = std::move(it->second);
    m_requests.erase(it);

    std::variant<QString, std::exception_ptr> outcome;
    if (auto* error = std::get_if<std::exception_ptr>(&result)) {
        outcome = *error;
    } else {
        const QByteArray& bytes = std::get<QByteArray>(result);
        const QFileInfo info(key);
        if (!QDir().mkpath(info.absolutePath())) {
            outcome = std::make_exception_ptr(tovrani::SimpleError(QStringLiteral("Could not create the folder %1").arg(info.absolutePath())));
        } else {
            try {
                platform::writeFileAtomically(key, bytes);
                outcome = key;
            } catch (const platform::FileWriteError& error) {
                outcome = std::make_exception_ptr(error);
            }
        }
    }
    for (auto& [id, waiter] : request.waiters) {
        if (auto* error = std::get_if<std::exception_ptr>(&outcome))
            waiter->resume(*error);
        else
            waiter->resume(std::get<QString>(outcome));
    }
}

void CatalogMediaCache::cancelWaiter(const QUuid& waiter, const QString& key)
{
    auto it = m_requests.find(key);
    if (it == m_requests.end())
        return;
    if (auto w = it->second.waiters.find(waiter); w != it->second.waiters.end()) {
        auto continuation = w->second;
        it->second.waiters.erase(w);
        continuation->resume(std::make_exception_ptr(tovrani::CancellationError()));
    }
    if (it->second.waiters.empty()) {
        // Copied first because erasing the entry destroys its token. With two waiters, the first
        // cancellation leaves the transfer running and the second stops it.
        const tovrani::CancellationToken transfer = it->second.transfer;
        m_requests.erase(it);
        transfer.cancel();
    }
}

} // namespace lumaveil
