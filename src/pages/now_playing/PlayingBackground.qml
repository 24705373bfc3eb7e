import QtQuick
import Qt5Compat.GraphicalEffects
import Velorin

// The playing cover behind a now-playing view, blurred, fading from the last song's over
// 500 ms; until the player has the cover's file, the cover as the lists resolve it.
Item {
    id: background
    property PlayingCoverController covers
    property PlayerBarState player
    // Shader effects need a GPU scene graph; the software one dims the picture further.
    readonly property bool shaders: GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown

    CrossFadeImage {
        id: fade
        objectName: background.objectName + "Fade"
        anchors.fill: parent
        visible: background.covers !== null && background.covers.image !== ""
        sourceA: background.covers ? background.covers.imageA : ""
        sourceB: background.covers ? background.covers.imageB : ""
        showA: background.covers ? background.covers.showingA : true
        fadeMs: 500
    }
    CoverSlot {
        objectName: background.objectName + "Cover"
        anchors.fill: parent
        visible: !fade.visible
        layer.enabled: background.shaders && visible
        layer.effect: FastBlur { radius: 64 }
        opacity: background.shaders ? 1 : 0.5
        placeholder: false
        radius: 0
        fillMode: Image.PreserveAspectCrop
        player: background.player
    }
}
