import QtQuick
import QtQuick.Controls
import Velorin

// "/unorganized_detail": the artist's songs whose files lie outside the usual folder depth.
PageScaffold {
    id: page
    objectName: "unorganizedSongsPage"
    property var artist
    property UnorganizedSongsController controller: UnorganizedSongsController { artist: page.artist }

    title: controller.title
    Component.onCompleted: Qt.callLater(controller.start)

    ListView {
        id: list
        objectName: "unorganizedSongs"
        anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
        clip: true
        spacing: 12
        boundsBehavior: Flickable.StopAtBounds
        model: page.controller.songs
        ScrollBar.vertical: ScrollBar {}
        header: Item {
            width: list.width
            height: banner.height + 12
            FinderBanner { id: banner; objectName: "unorganizedReminder"; text: page.controller.reminder }
        }
        delegate: FinderCard {
            id: card
            required property int index
            required property string songTitle
            required property string songTime
            required property string songPath
            objectName: "unorganizedSong_" + index
            width: list.width
            title: songTitle
            timeText: songTime

            pathBox: Rectangle {
                visible: card.songPath.length > 0
                width: card.width - 28
                height: card.songPath.length > 0 ? Math.min(pathText.contentHeight, 2 * pathText.contentHeight / Math.max(1, pathText.lineCount)) + 16 : 0
                radius: 6
                color: AppTheme.surface
                clip: true
                TextEdit {
                    id: pathText
                    objectName: "unorganizedPath_" + card.index
                    x: 8
                    y: 8
                    width: parent.width - 16
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    textFormat: TextEdit.PlainText
                    font.pixelSize: 13
                    color: AppTheme.onSurface
                    selectionColor: AppTheme.primary
                    selectedTextColor: AppTheme.onPrimary
                    text: card.songPath
                }
            }

            buttons: [
                SongListIconButton {
                    objectName: "unorganizedCopy_" + card.index
                    visible: card.songPath.length > 0
                    icon: "content_copy"
                    onClicked: page.controller.copyPath(card.index)
                },
                SongListIconButton {
                    objectName: "unorganizedPlay_" + card.index
                    icon: "play_arrow"
                    onClicked: page.controller.playUnorganizedSong(card.index)
                }
            ]
            trailingButtons: SongListIconButton {
                objectName: "unorganizedInfo_" + card.index
                icon: "info"
                onClicked: page.controller.openSongInfo(card.index)
            }
        }
        footer: LoadMoreIndicator {}
    }
}
