import QtQuick
import Velorin

// The add-to-playlist sheet; its chooser list belongs to the song menu's code, so sample rows stand in.
Item {
    readonly property bool zh: AppTexts.chinese
    Component {
        id: sheet
        AddToPlaylistPanel {
            songs: ["a"]
            Column {
                anchors.fill: parent
                Repeater {
                    model: zh ? ["我喜欢的音乐", "跑步", "睡前"] : ["Favorites", "Running", "Bedtime"]
                    FolderTile { required property var modelData; width: parent.width; folderName: modelData }
                }
            }
        }
    }
    Component.onCompleted: PopupLayer.show(sheet)
}
