#pragma once
// Turns a request for a media file into one local file, loading its bytes at most once however many
// callers ask at the same time. Keeps no index and never deletes a file. Main thread only.
#include "LumaveilKit/Cloud/CloudKitContinuation.h"
#include "TovraniFoundation/Concurrency/CancellationToken.h"
#include "TovraniFoundation/Concurrency/Task.h"
#include "TovraniFoundation/Error.h"
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <variant>

namespace lumaveil {

// The loader produced no bytes (the file-read-corrupt-file error, code 259).
class MediaFileCorruptError : public tovrani::Error {
public:
    MediaFileCorruptError() : tovrani::Error(QStringLiteral("The file couldn’t be opened because it isn’t in the correct format.")) {}
    static constexpr int code = 259;
    QString typeName() const override { return QStringLiteral("CocoaError"); }
};

class CatalogMediaCache : public QObject {
    Q_OBJECT
public:
    // Produces the media's bytes; the token is cancelled when every waiter has left.
    using Loader = std::function<tovrani::Task<QByteArray>(tovrani::CancellationToken)>;

    explicit CatalogMediaCache(QObject* parent = nullptr);

    // The target, or the first usable alternative, or the target after one shared transfer. Fails with
    // the loader's error, a write error, MediaFileCorruptError for no bytes, or CancellationError.
    tovrani::Task<QString> file(QString target, QStringList alternatives, Loader load, tovrani::CancellationToken token = {});
    // Readable regular file of at least one byte.
    static bool isUsableFile(const QString& path);
    // Targets with a transfer in flight.
    size_t requestCount() const { return m_requests.size(); }

private:
    using Waiter = std::shared_ptr<CloudKitContinuation<QString>>;
    using Result = std::variant<QByteArray, std::exception_ptr>;
    struct Request {
        QUuid id;
        tovrani::CancellationToken transfer;
        std::map<QUuid, Waiter> waiters;
    };
    void registerWaiter(const QUuid& waiter, const Waiter& continuation, const QString& target, const Loader& load);
    void cancelWaiter(const QUuid& waiter, const QString& key);
    void completeTransfer(const QString& key, const QUuid& transferID, Result result);
    static tovrani::Task<> runTransfer(
        QPointer<CatalogMediaCache> cache, Loader load, QString target, QUuid transferID, tovrani::CancellationToken token);

    std::map<QString, Request> m_requests;
};

} // namespace lumaveil
