import QtQuick

// An image filling the view with aspect-fill scaling, clipped to the view.
Item {
    property alias source: image.source
    property alias image: image

    clip: true

    Image {
        id: image
        anchors.fill: parent
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
    }
}
