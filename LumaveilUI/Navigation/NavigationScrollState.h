#pragma once
// A page's scroll container: the title shows once the offset passes the threshold, a scroll lock holds the
// position where the lock began, and every effective offset is reported.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace lumaveil {

class NavigationScrollState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(double titleThreshold READ titleThreshold WRITE setTitleThreshold NOTIFY titleChanged)
    Q_PROPERTY(bool showTitle READ showTitle NOTIFY titleChanged)
    Q_PROPERTY(QString navigationTitle READ navigationTitle NOTIFY titleChanged)
    Q_PROPERTY(bool isScrollLocked READ isScrollLocked WRITE setScrollLocked NOTIFY scrollLockedChanged)
    Q_PROPERTY(double effectiveOffset READ effectiveOffset NOTIFY offsetChanged)

public:
    static constexpr double defaultThreshold = 46;
    static constexpr double titleHeight = 46;

    explicit NavigationScrollState(QObject* parent = nullptr) : QObject(parent) {}

    QString title() const { return m_title; }
    void setTitle(const QString& title);
    double titleThreshold() const { return m_threshold; }
    void setTitleThreshold(double threshold);
    bool showTitle() const { return m_showTitle; }
    // What the window shows as its title.
    QString navigationTitle() const { return m_showTitle ? m_title : QString(); }
    bool isScrollLocked() const { return m_locked; }
    // Only a change of the flag locks or unlocks; a view created locked holds its latest offset.
    void setScrollLocked(bool locked);
    double effectiveOffset() const { return m_effective; }
    double latestOffset() const { return m_latest; }

    // A new observed offset. Returns the offset the scroller must be put back to, when it drifted more
    // than half a point from a held position.
    Q_INVOKABLE QVariant observeOffset(double y);

Q_SIGNALS:
    void titleChanged();
    void scrollLockedChanged();
    void offsetChanged();
    void scrollOffsetChange(double offset);

private:
    void updateTitle(double offset);

    QString m_title;
    double m_threshold = defaultThreshold;
    bool m_showTitle = false;
    bool m_locked = false;
    double m_latest = 0;
    std::optional<double> m_lockedOffset;
    double m_effective = 0;
};

// The window's titlebar turns transparent while any contributing scroll view rests at its top.
inline bool titlebarAtTop(double contentOffsetY, double topInset)
{
    return contentOffsetY + topInset <= 0.5;
}

} // namespace lumaveil
