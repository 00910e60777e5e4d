import QtQuick
import QtQuick.Layouts
import Tovrani.Core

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

            SectionTitle { text: "Materials" }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 120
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
                            width: 120
                            height: 80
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
    }
}
