import QtQuick
import Tovrani.Core

// A card's soft shadow, as BoxShadow draws it (no offset) around a rounded rectangle filling the parent,
// at a fraction of its cost per frame: one-pixel rings around the card, each in the shadow's colour at the
// strength BoxShadow's blur gives at that distance. The rings are plain rounded rectangles, which the
// scene draws together in one batch; next to a playing video every frame redraws the window, where
// BoxShadow's effects cost their whole area and a draw of their own each time.
// The rings keep the straight edges' strengths around the corners too: there they differ from BoxShadow
// by a few levels of the shadow's colour.
Item {
    id: root

    property color color: Theme.shadowColor
    // The blur radius and the card's corner radius.
    property real radius: 8
    property real cornerRadius: 16

    visible: radius > 0

    // BoxShadow blurs the card's shape inset by a pixel with a Gaussian of `samples` taps one pixel apart
    // and shows it only outside the shape inset by half a pixel. Along a straight edge, the pixel
    // `d` pixels outside the card (d = -1 is the last one inside) gets the taps that reach the shape.
    readonly property int reach: Math.ceil(radius)
    readonly property var strengths: {
        const deviation = (radius + 1) / 3.3333
        let weights = []
        let total = 0
        for (let k = -reach; k <= reach; ++k) {
            const w = Math.exp(-k * k / (2 * deviation * deviation))
            weights.push(w)
            total += w
        }
        let values = []
        for (let d = -1; d <= reach; ++d) {
            let sum = 0
            for (let k = d + 2; k <= reach; ++k)
                sum += weights[k + reach]
            values.push(sum / total)
        }
        return values
    }

    // Inside the card, the pixel on the edge of what BoxShadow leaves out (half of it shows).
    Rectangle {
        anchors.fill: parent
        radius: root.cornerRadius + 0.5
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(root.color.r, root.color.g, root.color.b, root.color.a * root.strengths[0] / 2)
        antialiasing: true
    }
    // Outside, rings round the blurred shape's corners (the shape is inset by a pixel).
    Repeater {
        model: root.strengths.length - 1
        Rectangle {
            required property int index
            // Pixels from the card's edge to this ring's outer edge.
            readonly property int offset: index + 1
            x: -offset
            y: -offset
            width: root.width + 2 * offset
            height: root.height + 2 * offset
            radius: root.cornerRadius + 1 + offset
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(root.color.r, root.color.g, root.color.b, root.color.a * root.strengths[offset])
            antialiasing: true
        }
    }
}
