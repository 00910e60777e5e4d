#pragma once
// The answer of an asynchronous image provider: an image made on a worker, or why there is none; a
// cancelled request is flagged for the worker to see.
#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>

#include <atomic>
#include <memory>

namespace lumaveil {

class AsyncImageResponse : public QQuickImageResponse {
public:
    QQuickTextureFactory* textureFactory() const override { return QQuickTextureFactory::textureFactoryForImage(m_image); }
    QString errorString() const override { return m_error; }
    void cancel() override { m_cancelled->store(true); }

    void finish(QImage image, QString error)
    {
        m_image = std::move(image);
        m_error = std::move(error);
        Q_EMIT finished();
    }
    std::shared_ptr<std::atomic<bool>> cancelled() const { return m_cancelled; }

    // From a worker: hands the image made from `path` to the response on the main thread, with an error
    // when there is none and the request was not cancelled.
    static void deliver(QPointer<AsyncImageResponse> target, QImage image, const QString& path, bool cancelled)
    {
        const QString error = image.isNull() && !cancelled ? QStringLiteral("Cannot read image %1").arg(path) : QString();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target, image = std::move(image), error] {
                if (target)
                    target->finish(image, error);
            },
            Qt::QueuedConnection);
    }

private:
    QImage m_image;
    QString m_error;
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
};

} // namespace lumaveil
