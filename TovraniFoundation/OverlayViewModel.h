#pragma once

// The state of the modal overlay card (qml/OverlayView.qml): whether it has a close button, whether it
// is shown at full size, and the dismiss request. The overlay never removes itself: the presenter
// answers dismissRequested() by taking it away.

#include <QObject>

namespace tovrani {

class OverlayViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showCloseButton READ showCloseButton CONSTANT)
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)

public:
    explicit OverlayViewModel(bool showCloseButton, QObject* parent = nullptr);

    bool showCloseButton() const { return m_showCloseButton; }
    // False until the overlay appears; drives the card's scale and opacity.
    bool isVisible() const { return m_isVisible; }

    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    // The close button was pressed.
    Q_INVOKABLE void pressClose();

Q_SIGNALS:
    void isVisibleChanged();
    void dismissRequested();

private:
    void setVisible(bool isVisible);

    bool m_showCloseButton;
    bool m_isVisible = false;
};

} // namespace tovrani
