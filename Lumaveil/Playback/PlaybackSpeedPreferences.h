#pragma once

#include "Platform/Defaults/DefaultsKey.h"
#include "TovraniFoundation/Publisher.h"

#include <QObject>
#include <QString>

#include <map>
#include <optional>

namespace lumaveil {

// The desktop playback speed of a wallpaper: 1.0 is normal speed.
namespace PlaybackSpeed {

inline constexpr double minimum = 0.5;
inline constexpr double maximum = 1.5;
inline constexpr double normal = 1.0;

// The value itself when finite and within [0.5, 1.5], otherwise normal speed (not the nearer bound).
double normalized(double value);
// The normalized speed in the user's locale with up to two fraction digits, then "×".
QString label(double value);

} // namespace PlaybackSpeed

using PlaybackSpeedMap = std::map<QString, double>;

// Per-wallpaper playback speeds, stored under "playbackSpeeds" in a suite and followed as either program
// changes them. Normal speed is never stored: an absent entry means 1.0. Main thread only.
class PlaybackSpeedPreferences : public QObject {
    Q_OBJECT

public:
    explicit PlaybackSpeedPreferences(platform::UserDefaults& suite, QObject* parent = nullptr);

    // Only kept entries: finite, within [0.5, 1.5] and not 1.0.
    const tovrani::Published<PlaybackSpeedMap>& values() const { return m_values; }
    Q_INVOKABLE double speed(const QString& lumaveilId) const;
    Q_INVOKABLE void setSpeed(double speed, const QString& lumaveilId);

    // Keeps the entries of `map` that satisfy the kept-entry rule.
    static PlaybackSpeedMap cleaned(const PlaybackSpeedMap& map);

Q_SIGNALS:
    void valuesWillChange();
    void valuesChanged();

private:
    void assign(PlaybackSpeedMap values);
    void reload();

    platform::DefaultsKey<PlaybackSpeedMap> m_key;
    tovrani::Published<PlaybackSpeedMap> m_values;
    tovrani::Cancellable m_observer;
};

} // namespace lumaveil
