/*
 * Carries a media file as a value that can be copied and compared without knowing its concrete
 * class. AnyAsset owns one Asset and forwards to it. Its copies go through clone, so they share no
 * object, and getAsset recovers the concrete type with a run-time cast.
 */
#pragma once

#include "LumaveilKit/Records/VideoInfo.h"
#include "TovraniFoundation/TextEquality.h"

#include <QString>
#include <QUrl>

#include <concepts>
#include <memory>
#include <optional>
#include <typeinfo>

namespace lumaveil {

// The media asset of a draft.
class Asset {
public:
    virtual ~Asset() = default;
    virtual QUrl url() const = 0;
    virtual QString checksum() const = 0;
    virtual std::unique_ptr<Asset> clone() const = 0;
    virtual bool isEqual(const Asset& other) const = 0;
};

// An encoded video file with its description and checksums.
class VideoAsset final : public Asset {
public:
    VideoAsset(QUrl url, VideoInfo info, QString checksum, QString sourceChecksum)
        : m_url(std::move(url))
        , m_info(info)
        , m_checksum(std::move(checksum))
        , m_sourceChecksum(std::move(sourceChecksum))
    {
    }

    QUrl url() const override { return m_url; }
    const VideoInfo& info() const { return m_info; }
    QString checksum() const override { return m_checksum; }
    const QString& sourceChecksum() const { return m_sourceChecksum; }

    std::unique_ptr<Asset> clone() const override { return std::make_unique<VideoAsset>(*this); }
    bool isEqual(const Asset& other) const override
    {
        // The pointer form of the cast gives null for another kind of asset, so the answer is
        // false and nothing is thrown.
        auto* video = dynamic_cast<const VideoAsset*>(&other);
        return video && *this == *video;
    }
    // Stricter than AnyAsset: two videos with the same URL and checksum but different info differ
    // here and are equal there.
    bool operator==(const VideoAsset& other) const
    {
        return m_url == other.m_url && m_info == other.m_info && tovrani::textsEqual(m_checksum, other.m_checksum)
               && tovrani::textsEqual(m_sourceChecksum, other.m_sourceChecksum);
    }

private:
    QUrl m_url;
    VideoInfo m_info;
    QString m_checksum;
    QString m_sourceChecksum;
};

// Any asset behind one type. Two are equal when their URLs and checksums are; nothing else is compared.
class AnyAsset {
public:
    template <typename A>
    requires std::derived_from<A, Asset>
    explicit AnyAsset(const A& asset) : m_base(asset.clone()) {}
    AnyAsset(const AnyAsset& other) : m_base(other.m_base->clone()) {}
    AnyAsset& operator=(const AnyAsset& other)
    {
        // The clone is finished before the old asset is released, so if cloning throws, this
        // object keeps its value.
        if (this != &other)
            m_base = other.m_base->clone();
        return *this;
    }
    // Moving leaves the source with a null m_base. Until it is assigned again it may only be
    // destroyed, since reading, comparing or copying it dereferences that pointer.
    AnyAsset(AnyAsset&&) noexcept = default;
    AnyAsset& operator=(AnyAsset&&) noexcept = default;

    const Asset& base() const { return *m_base; }
    QUrl url() const { return m_base->url(); }
    QString checksum() const { return m_base->checksum(); }

    // The wrapped value as `A` when it is one, else nothing.
    template <typename A>
    std::optional<A> getAsset() const
    {
        // Hands out a copy, so the result stays valid after this object is gone.
        if (auto* asset = dynamic_cast<const A*>(m_base.get()))
            return *asset;
        return std::nullopt;
    }

    bool operator==(const AnyAsset& other) const { return url() == other.url() && tovrani::textsEqual(checksum(), other.checksum()); }

private:
    std::unique_ptr<Asset> m_base;
};

} // namespace lumaveil
