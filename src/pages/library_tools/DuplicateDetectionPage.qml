import QtQuick
import QtQuick.Controls
import Velorin

// "/duplicate_detection": the artist's songs that share a title, one row per group.
PageScaffold {
    id: page
    objectName: "duplicateDetectionPage"
    property var artist
    property DuplicateDetectionController controller: DuplicateDetectionController { artist: page.artist }

    title: controller.title
    Component.onCompleted: Qt.callLater(controller.start)

    ListView {
        id: list
        objectName: "duplicateGroups"
        anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
        clip: true
        visible: !page.controller.empty
        boundsBehavior: Flickable.StopAtBounds
        model: page.controller.groups
        reuseItems: true
        ScrollBar.vertical: ScrollBar {}
        delegate: ItemDelegate {
            id: row
            required property int index
            required property string title
            required property var cover
            required property int badge
            required property bool opened
            objectName: "duplicateGroup_" + index
            width: list.width
            height: 56
            background: Rectangle {
                radius: 8
                color: AppTheme.onSurface
                opacity: row.down ? 0.12 : row.hovered ? 0.06 : 0
            }
            contentItem: Item {
                CoverImage {
                    id: cover
                    anchors.verticalCenter: parent.verticalCenter
                    size: 40
                    radius: 6
                    lazy: true
                    coverType: row.cover.coverType
                    itemId: row.cover.itemId
                    coverArtId: row.cover.coverArtId
                    title: row.cover.title
                    album: row.cover.album
                    artist: row.cover.artist
                    serverId: row.cover.serverId
                }
                Text {
                    objectName: "duplicateGroupTitle_" + row.index
                    anchors { left: cover.right; leftMargin: 12; right: badgeBox.left; rightMargin: 12
                              verticalCenter: parent.verticalCenter }
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    color: row.opened ? AppTheme.primary : AppTheme.onSurface
                    text: row.title
                }
                Rectangle {
                    id: badgeBox
                    anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
                    width: Math.max(22, badgeText.implicitWidth + 10)
                    height: 20
                    radius: 6
                    color: AppTheme.primaryContainer
                    Text {
                        id: badgeText
                        objectName: "duplicateGroupBadge_" + row.index
                        anchors.centerIn: parent
                        font.pixelSize: 12
                        color: AppTheme.onPrimaryContainer
                        text: row.badge
                    }
                }
            }
            onClicked: page.controller.openDuplicateDetail(row.index)
        }
        footer: LoadMoreIndicator {}
    }

    EmptyView {
        objectName: "duplicateGroupsEmpty"
        anchors.centerIn: parent
        visible: page.controller.empty
    }
}
