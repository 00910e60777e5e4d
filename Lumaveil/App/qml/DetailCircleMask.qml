// Clips its source to a circle (the author's avatar).
import QtQuick
import Qt5Compat.GraphicalEffects

OpacityMask {
    maskSource: Rectangle {
        width: 20
        height: 20
        radius: 10
    }
}
