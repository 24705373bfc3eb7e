import QtQuick
import QtQuick.Controls
import Velorin

// The artist page's similar artists, from the server's artist information.
Item {
    id: tab
    objectName: "artistSimilarTab"
    required property ArtistDetailController detail

    BusyIndicator {
        anchors.centerIn: parent
        running: visible
        visible: list.count === 0 && tab.detail.similarLoading
    }
    Text {
        objectName: "artistSimilarNoData"
        anchors.centerIn: parent
        visible: list.count === 0 && !tab.detail.similarLoading
        font.pixelSize: 14
        color: AppTheme.onSurfaceVariant
        text: tab.detail.noDataText
    }
    ListView {
        id: list
        anchors.fill: parent
        visible: count > 0
        clip: true
        model: tab.detail.similar
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: ItemDelegate {
            id: row
            required property int index
            required property string name
            required property var cover
            required property string initial
            objectName: "similarArtist_" + index
            width: list.width
            height: 60
            background: Rectangle { color: AppTheme.onSurface; opacity: row.hovered ? 0.05 : 0 }
            onClicked: tab.detail.openSimilar(index)
            contentItem: Item {
                CoverImage {
                    id: picture
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 40; height: 40
                    size: 40
                    radius: 20
                    lazy: true
                    coverType: "artist"
                    itemId: row.cover.itemId || ""
                    coverArtId: row.cover.coverArtId || ""
                    artist: row.cover.artist || ""
                    serverId: row.cover.serverId || ""
                    placeholder: Component {
                        Rectangle {
                            anchors.fill: parent
                            radius: 20
                            color: AppTheme.surfaceVariant
                            Text {
                                objectName: "similarArtistInitial"
                                anchors.centerIn: parent
                                font.pixelSize: 18; font.bold: true
                                color: AppTheme.onSurfaceVariant
                                textFormat: Text.PlainText
                                text: row.initial
                            }
                        }
                    }
                    onCoverLoaded: (file) => tab.detail.similarCoverLoaded(row.index, file)
                }
                Text {
                    anchors { left: picture.right; leftMargin: 16; right: arrow.left; verticalCenter: parent.verticalCenter }
                    font.pixelSize: 15
                    color: AppTheme.onSurface
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    text: row.name
                }
                Text {
                    id: arrow
                    anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    font.family: AppIcons.fontFamily
                    font.pixelSize: 20
                    color: AppTheme.onSurfaceVariant
                    text: AppIcons.glyph("chevron_right")
                }
            }
        }
        footer: LoadMoreIndicator {}
    }
}
