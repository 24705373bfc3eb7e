import QtQuick
import QtQuick.Controls
import Velorin

// The suggestion panel of the now-playing views: "Similar Songs" (not on Audio Station) and
// "Hot Songs" of the playing song's artists. A tap plays the song; the button at a row's end
// queues a song that is not queued yet right after the current one.
Item {
    id: panel
    objectName: "similarSongsPanel"
    property SimilarSongsController controller: SimilarSongsController {}

    component SongRowItem: MouseArea {
        id: row
        property var song
        signal queueNext()
        width: parent ? parent.width : 0
        height: 60
        hoverEnabled: true
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: "white"
            opacity: row.containsMouse ? 0.1 : 0
        }
        CoverImage {
            id: cover
            anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
            size: 48
            radius: 6
            coverType: "album"
            itemId: row.song.cover.itemId || ""
            coverArtId: row.song.cover.coverArtId || ""
            album: row.song.cover.album || ""
            artist: row.song.cover.artist || ""
            serverId: row.song.cover.serverId || ""
            lazy: true
        }
        Column {
            anchors { left: cover.right; leftMargin: 12; right: add.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
            spacing: 2
            Text {
                width: parent.width
                text: row.song.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 15
                color: "white"
            }
            Text {
                width: parent.width
                text: row.song.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 12
                color: Qt.rgba(1, 1, 1, 0.6)
            }
        }
        MouseArea {
            id: add
            objectName: "similarSongAdd"
            anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
            width: row.song.queued ? 0 : 40
            height: 40
            visible: !row.song.queued
            onClicked: row.queueNext()
            Text {
                anchors.centerIn: parent
                font.family: AppIcons.fontFamily
                font.pixelSize: 22
                color: "white"
                text: AppIcons.glyph("playlist_add")
            }
        }
    }

    component SectionTitle: Text {
        width: parent ? parent.width : 0
        topPadding: 8
        bottomPadding: 4
        font.pixelSize: 16
        font.bold: true
        color: "white"
    }

    component Placeholder: Item {
        property bool empty: false
        property bool loading: false
        property string emptyText
        width: parent ? parent.width : 0
        height: empty ? 48 : 0
        visible: empty
        BusyIndicator {
            anchors.centerIn: parent
            running: parent.visible && parent.loading
            visible: running
        }
        Text {
            anchors.centerIn: parent
            visible: !parent.loading
            text: parent.emptyText
            color: Qt.rgba(1, 1, 1, 0.6)
            font.pixelSize: 14
        }
    }

    Flickable {
        id: scroller
        objectName: "similarSongsList"
        anchors.fill: parent
        anchors.margins: 12
        clip: true
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        // the number of similar rows shown, for tests and the empty state
        readonly property int count: similar.count

        Column {
            id: column
            width: scroller.width

            SectionTitle {
                objectName: "similarSongsTitle"
                visible: panel.controller.showSimilar
                text: panel.controller.similarTitle
            }
            Repeater {
                id: similar
                model: panel.controller.showSimilar ? panel.controller.rows : []
                delegate: SongRowItem {
                    required property int index
                    required property var modelData
                    objectName: "similarSong_" + index
                    song: modelData
                    onClicked: panel.controller.play(index)
                    onQueueNext: panel.controller.queueNext(index)
                }
            }
            Placeholder {
                objectName: "similarSongsEmpty"
                empty: panel.controller.showSimilar && similar.count === 0
                loading: panel.controller.loading
                emptyText: panel.controller.emptyText
            }

            SectionTitle {
                objectName: "hotSongsTitle"
                text: panel.controller.hotTitle
            }
            Repeater {
                id: hot
                model: panel.controller.hotRows
                delegate: SongRowItem {
                    required property int index
                    required property var modelData
                    objectName: "hotSong_" + index
                    song: modelData
                    onClicked: panel.controller.playHot(index)
                    onQueueNext: panel.controller.queueHot(index)
                }
            }
            Placeholder {
                objectName: "hotSongsEmpty"
                empty: hot.count === 0
                loading: panel.controller.loading
                emptyText: panel.controller.emptyText
            }
        }
    }
}
