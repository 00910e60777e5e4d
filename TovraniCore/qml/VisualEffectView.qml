import QtQuick
import Tovrani.Core

// The translucent material behind pages and panels: a Theme tint, with no live blur, so nothing behind
// it re-renders per frame. Behind-window and within-window blending draw alike.
Rectangle {
    id: root

    enum Material {
        Titlebar = 3,
        Selection = 4,
        Menu = 5,
        Popover = 6,
        Sidebar = 7,
        HeaderView = 10,
        Sheet = 11,
        WindowBackground = 12,
        HudWindow = 13,
        FullScreenUI = 15,
        ToolTip = 17,
        ContentBackground = 18,
        UnderWindowBackground = 21,
        UnderPageBackground = 22,
        Material25 = 25,
        Material26 = 26
    }
    enum BlendingMode { BehindWindow = 0, WithinWindow = 1 }
    enum ActiveState { FollowsWindowActiveState = 0, Active = 1, Inactive = 2 }

    property int material: VisualEffectView.Material.WindowBackground
    property int blendingMode: VisualEffectView.BlendingMode.WithinWindow
    property int activeState: VisualEffectView.ActiveState.FollowsWindowActiveState
    property bool emphasized: false
    // The material's tone with nothing showing through, for panels over busy content (text over cards).
    property bool isOpaque: false

    readonly property bool isActive: activeState === VisualEffectView.ActiveState.Active
        || (activeState === VisualEffectView.ActiveState.FollowsWindowActiveState && (Window.window ? Window.active : true))

    // Naming the scheme and accent makes the binding follow theme changes (the call alone would not).
    readonly property color materialColor: Theme.isDark, Theme.isHighContrast, Theme.controlAccentColor, Theme.materialColor(material, emphasized, isActive)
    color: isOpaque ? Qt.rgba(materialColor.r, materialColor.g, materialColor.b, 1) : materialColor
    // Decoration only: never announced.
    Accessible.ignored: true
}
