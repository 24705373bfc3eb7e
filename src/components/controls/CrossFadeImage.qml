import QtQuick
import Velorin

// A full-size background picture of two slots that cross-fades when the front slot flips.
// The owner (the playing-cover holder) sets the slots and `showA`; an empty slot draws the
// fallback, and a slot with neither draws nothing.
Item {
    id: fade
    objectName: "crossFadeImage"
    property url sourceA
    property url sourceB
    property url fallback
    property bool showA: true
    property int fadeMs: 500

    Image {
        id: pictureA
        objectName: "crossFadeA"
        anchors.fill: parent
        fillMode: Image.PreserveAspectCrop
        smooth: false
        asynchronous: true
        source: fade.sourceA.toString() !== "" ? fade.sourceA : fade.fallback
        opacity: fade.showA ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: fade.fadeMs; easing.type: Easing.Linear } }
    }
    Image {
        id: pictureB
        objectName: "crossFadeB"
        anchors.fill: parent
        fillMode: Image.PreserveAspectCrop
        smooth: false
        asynchronous: true
        source: fade.sourceB.toString() !== "" ? fade.sourceB : fade.fallback
        opacity: fade.showA ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: fade.fadeMs; easing.type: Easing.Linear } }
    }
}
