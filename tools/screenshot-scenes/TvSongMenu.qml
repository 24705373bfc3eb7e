import QtQuick
import QtQuick.Window
import Velorin

// The song menu of the first song of a TV song list, opened as the remote's menu key opens it,
// the focus on its first action. Needs a profile in the TV layout with songs (--profile) and
// the list's route (--route "/songs?type=all_music&pageTitle=Songs").
Item {
    id: scene
    anchors.fill: parent
    // the sheet its "Add" opens, in place of the menu
    property bool addSheet: false
    function named(item, name) {
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = named(item.children[i], name)
            if (found)
                return found
        }
        return null
    }
    Timer {
        interval: 200
        repeat: true
        running: true
        onTriggered: {
            const row = scene.named(scene.Window.contentItem, "tvSongRow_0")
            if (!row)
                return
            running = false
            row.forceActiveFocus()
            if (scene.addSheet)
                PopupLayer.show("AddToPlaylistPanel", { songs: [row.look.itemId] })
            else
                row.openMenu()
        }
    }
}
