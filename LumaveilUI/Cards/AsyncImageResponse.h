#pragma once
// The answer of an asynchronous image provider: an image made on a worker, or why there is none; a
// cancelled request is flagged for the worker to see.
#include <QImage>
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

private:
    QImage m_image;
    QString m_error;
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
};

} // namespace lumaveil
