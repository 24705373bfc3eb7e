import QtQuick
import QtQuick.Controls
import Velorin

// The targets of the "Add" sheet: favourites first, then the plain playlists; a tap adds the
// songs there. It loads after its first frame and again after each playlist reload.
ListView {
    id: list
    objectName: "addToPlaylistList"
    property var songIds: []
    property AddToPlaylistController controller: AddToPlaylistController { songIds: list.songIds }

    clip: true
    model: controller.rows
    bottomMargin: 16
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}
    Component.onCompleted: Qt.callLater(controller.load)

    delegate: ItemDelegate {
        id: row
        required property int index
        required property var modelData
        objectName: "addToPlaylistRow_" + index
        width: list.width
        height: Math.max(60, texts.implicitHeight + 16)
        background: Rectangle {
            color: row.hovered ? Qt.rgba(AppTheme.onSurface.r, AppTheme.onSurface.g, AppTheme.onSurface.b, 0.06) : "transparent"
        }
        onClicked: list.controller.choose(index)
        contentItem: Item {
            Text {
                id: icon
                anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
                font.family: AppIcons.fontFamily
                font.pixelSize: 28
                color: AppTheme.primary
                text: AppIcons.glyph(row.modelData.kind === "favourites" ? "favorite" : "queue_music")
            }
            Column {
                id: texts
                anchors { left: icon.right; leftMargin: 16; right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                spacing: 2
                Text {
                    objectName: "addToPlaylistName"
                    width: parent.width
                    font.pixelSize: 15
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    color: AppTheme.onSurface
                    text: row.modelData.name
                }
                Text {
                    width: parent.width
                    font.pixelSize: 12
                    color: Qt.rgba(AppTheme.onSurface.r, AppTheme.onSurface.g, AppTheme.onSurface.b, 0.6)
                    text: row.modelData.countText
                }
            }
        }
    }
}
