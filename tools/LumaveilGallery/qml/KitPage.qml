import QtQuick
import QtQuick.Layouts
import Tovrani.Core
import Lumaveil.Gallery

// Tovrani.Core: the Theme's colours and type, symbols, materials, gradients and pointer interaction.
Rectangle {
    id: root
    objectName: "kitPage"

    color: Theme.underPageBackgroundColor

    component SectionTitle: Text {
        font: Theme.headlineFont
        color: Theme.labelColor
        textFormat: Text.PlainText
    }

    component Swatch: ColumnLayout {
        required property string label
        required property color swatchColor
        spacing: Theme.spacingXSmall
        Rectangle {
            Layout.preferredWidth: 72
            Layout.preferredHeight: 36
            radius: Theme.cornerRadiusSmall
            color: swatchColor
            border.color: Theme.separatorColor
            border.width: Theme.borderWidth
        }
        Text {
            Layout.preferredWidth: 72
            text: label
            font: Theme.footnoteFont
            color: Theme.secondaryLabelColor
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: content.implicitHeight + 2 * Theme.spacingXLarge
        clip: true

        ColumnLayout {
            id: content
            x: Theme.spacingXLarge
            y: Theme.spacingXLarge
            width: parent.width - 2 * Theme.spacingXLarge
            spacing: Theme.spacingLarge

            Text {
                text: "Tovrani.Core"
                font: Theme.largeTitleFont
                color: Theme.labelColor
                textFormat: Text.PlainText
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacingXLarge
                ColumnLayout {
                    // Takes what the navigation column leaves, whatever its rows would like.
                    Layout.fillWidth: true
                    Layout.preferredWidth: 100
                    Layout.alignment: Qt.AlignTop
                    spacing: Theme.spacingLarge
                    SectionTitle { text: "Colours" }
                    Flow {
                        objectName: "kitColours"
                        Layout.fillWidth: true
                        spacing: Theme.spacing
                        Swatch { label: "accent"; swatchColor: Theme.controlAccentColor }
                        Swatch { label: "accent lighter"; swatchColor: Theme.accentColorLighter }
                        Swatch { label: "accent darker"; swatchColor: Theme.accentColorDarker }
                        Swatch { label: "status accent"; swatchColor: Theme.statusAccentColor }
                        Swatch { label: "label"; swatchColor: Theme.labelColor }
                        Swatch { label: "secondary"; swatchColor: Theme.secondaryLabelColor }
                        Swatch { label: "semi secondary"; swatchColor: Theme.semiSecondary }
                        Swatch { label: "semi tertiary"; swatchColor: Theme.semiTertiary }
                        Swatch { label: "red lighter"; swatchColor: Theme.redColorLighter }
                        Swatch { label: "semi disabled"; swatchColor: Theme.semiDisabledColor }
                        Swatch { label: "control"; swatchColor: Theme.controlBackgroundColor }
                        Swatch { label: "window"; swatchColor: Theme.windowBackgroundColor }
                    }

                    SectionTitle { text: "Symbols" }
                    Row {
                        objectName: "kitSymbols"
                        spacing: Theme.spacing
                        Repeater {
                            model: ["chevron.left", "chevron.right", "play.fill", "pause.fill", "magnifyingglass", "gearshape",
                                "heart.fill", "star.fill", "trash", "folder", "square.and.arrow.up", "ellipsis", "xmark", "plus",
                                "speaker.wave.2.fill", "display", "sidebar.left", "arrow.clockwise"]
                            Icon {
                                required property string modelData
                                name: modelData
                                size: 20
                            }
                        }
                    }

                    SectionTitle { text: "Gradient (ease in-out, 8 stops)" }
                    Row {
                        objectName: "kitGradient"
                        Layout.fillWidth: true
                        height: 24
                        Repeater {
                            model: Theme.gradientStops(Theme.controlAccentColor, Theme.windowBackgroundColor, 8)
                            Rectangle {
                                required property var modelData
                                width: content.width / 8
                                height: 24
                                color: modelData.color
                            }
                        }
                    }

                    SectionTitle { text: "Interaction" }
                    InteractiveView {
                        id: button
                        objectName: "kitInteractiveView"
                        property int taps: 0
                        implicitWidth: 160
                        implicitHeight: 32
                        onTapped: taps += 1
                        Rectangle {
                            anchors.fill: parent
                            radius: Theme.cornerRadius
                            color: button.isPressed ? Theme.accentColorDarker : button.isHovered ? Theme.accentColorLighter : Theme.controlAccentColor
                            Behavior on color { ColorAnimation { duration: Theme.defaultQuick; easing.type: Easing.BezierSpline; easing.bezierCurve: Theme.easeInOutCurve } }
                            Text {
                                anchors.centerIn: parent
                                text: button.taps === 0 ? "Tap me" : "Tapped " + button.taps
                                font: Theme.bodyFont
                                color: "white"
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
                ColumnLayout {
                    Layout.preferredWidth: 480
                    Layout.maximumWidth: 480
                    Layout.alignment: Qt.AlignTop
                    spacing: Theme.spacingLarge
                    SectionTitle { text: "Navigation" }
                    Rectangle {
                        objectName: "kitNavigation"
                        Layout.fillWidth: true
                        Layout.preferredHeight: 300
                        color: Theme.windowBackgroundColor
                        border.color: Theme.separatorColor
                        border.width: Theme.borderWidth
                        KitNavigationDemo { id: navigationDemo }
                        ViewControllerWrapper {
                            id: navigationHost
                            anchors.fill: parent
                            anchors.margins: Theme.borderWidth
                            viewController: navigationDemo.splitController
                            fill: true
                            Component.onCompleted: navigationDemo.presentSheet(navigationHost)
                        }
                    }

                }
            }

            SectionTitle { text: "Materials" }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 100
                radius: Theme.cornerRadius
                clip: true
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: Theme.controlAccentColor }
                    GradientStop { position: 1.0; color: Theme.redColor }
                }
                Row {
                    anchors.centerIn: parent
                    spacing: Theme.spacing
                    Repeater {
                        model: [
                            { name: "sidebar", material: VisualEffectView.Material.Sidebar },
                            { name: "titlebar", material: VisualEffectView.Material.Titlebar },
                            { name: "popover", material: VisualEffectView.Material.Popover },
                            { name: "HUD", material: VisualEffectView.Material.HudWindow },
                            { name: "25", material: VisualEffectView.Material.Material25 },
                            { name: "26", material: VisualEffectView.Material.Material26 }
                        ]
                        VisualEffectView {
                            required property var modelData
                            required property int index
                            objectName: index === 0 ? "kitVisualEffectView" : ""
                            width: 110
                            height: 70
                            radius: Theme.cornerRadius
                            material: modelData.material
                            Text {
                                anchors.centerIn: parent
                                text: modelData.name
                                font: Theme.bodyFont
                                color: Theme.labelColor
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
            }

            SectionTitle { text: "Backgrounds, shadows and blending" }
            Row {
                objectName: "kitEffects"
                spacing: Theme.spacingXLarge
                Layout.preferredHeight: 96

                BackgroundView {
                    objectName: "kitBackgroundView"
                    width: 180
                    height: 28
                    anchors.verticalCenter: parent.verticalCenter
                    cornerRadius: 5
                    roundedCorners: BackgroundView.Corner.All
                    borderWidth: 0.5
                    backgroundColor: Theme.isDark ? Qt.rgba(1, 1, 1, 0.05) : Qt.rgba(0, 0, 0, 0.05)
                    borderColor: Theme.separatorColor
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        x: Theme.spacingSmall
                        text: "Search"
                        font: Theme.bodyFont
                        color: Theme.secondaryLabelColor
                        textFormat: Text.PlainText
                    }
                }

                Item {
                    width: 160
                    height: 72
                    anchors.verticalCenter: parent.verticalCenter
                    BoxShadow {
                        objectName: "kitBoxShadow"
                        anchors.fill: parent
                        radius: 10
                        offsetY: 4
                        shape: Component { Rectangle { radius: Theme.cornerRadiusLarge; color: "black" } }
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: Theme.cornerRadiusLarge
                        color: Qt.rgba(Theme.controlBackgroundColor.r, Theme.controlBackgroundColor.g, Theme.controlBackgroundColor.b, 0.5)
                        Text {
                            anchors.centerIn: parent
                            text: "outer shadow"
                            font: Theme.bodyFont
                            color: Theme.labelColor
                            textFormat: Text.PlainText
                        }
                    }
                }

                Item {
                    width: 160
                    height: 72
                    anchors.verticalCenter: parent.verticalCenter
                    Rectangle {
                        id: innerShape
                        anchors.fill: parent
                        radius: Theme.cornerRadiusLarge
                        color: Theme.controlBackgroundColor
                    }
                    InnerShadow {
                        objectName: "kitInnerShadow"
                        anchors.fill: parent
                        shape: innerShape
                        thickness: 4
                        blur: 6
                        offset: Qt.size(0, 3)
                    }
                    Text {
                        anchors.centerIn: parent
                        text: "inner shadow"
                        font: Theme.bodyFont
                        color: Theme.labelColor
                        textFormat: Text.PlainText
                    }
                }

                Item {
                    width: 160
                    height: 72
                    anchors.verticalCenter: parent.verticalCenter
                    Rectangle {
                        id: blendBackdrop
                        anchors.fill: parent
                        radius: Theme.cornerRadiusLarge
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: "#3366cc" }
                            GradientStop { position: 1; color: "#cc3366" }
                        }
                    }
                    Text {
                        id: blendSource
                        anchors.fill: parent
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        text: "plus lighter"
                        font: Theme.title2Font
                        color: "#808080"
                        textFormat: Text.PlainText
                    }
                    BlendEffect {
                        objectName: "kitPlusLighter"
                        anchors.fill: parent
                        sourceItem: blendSource
                        backdropItem: blendBackdrop
                        mode: BlendEffect.Mode.PlusLighter
                    }
                }
            }

        }
    }
}
