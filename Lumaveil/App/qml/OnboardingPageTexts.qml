import QtQuick
import Tovrani.Core

// A first-run page's title over its subtitle: the title at 34 points, bold; the subtitle in the primary
// colour at 70 %, centred and wrapping to whatever height it needs.
Column {
    id: root

    property string title
    property string subtitle
    property real subtitleSize: 15
    property real subtitleMaxWidth: 400

    Text {
        objectName: "onboardingPageTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, root.width)
        text: root.title
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font.pixelSize: 34
        font.bold: true
        color: Theme.labelColor
    }
    Text {
        objectName: "onboardingPageSubtitle"
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, root.subtitleMaxWidth, root.width)
        text: root.subtitle
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font.pixelSize: root.subtitleSize
        font.weight: Font.Medium
        color: Qt.alpha(Theme.labelColor, 0.7)
    }
}
