import QtQuick
import QtQuick.Controls
import Velorin

// "/duplicate_detail?songIds=": one card per copy, the best one to keep first.
PageScaffold {
    id: page
    objectName: "duplicateDetailPage"
    property var songIds: []
    property DuplicateDetailController controller: DuplicateDetailController { songIds: page.songIds }

    title: controller.title
    Component.onCompleted: Qt.callLater(controller.start)

    ListView {
        id: list
        objectName: "duplicateEntries"
        anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
        clip: true
        spacing: 12
        boundsBehavior: Flickable.StopAtBounds
        model: page.controller.entries
        ScrollBar.vertical: ScrollBar {}
        header: Item {
            width: list.width
            height: banner.height + 12
            FinderBanner { id: banner; objectName: "duplicateReminder"; text: page.controller.reminder }
        }
        delegate: FinderCard {
            id: card
            required property int index
            required property var modelData
            objectName: "duplicateEntry_" + index
            width: list.width
            title: modelData.title
            titleLines: 2
            timeText: modelData.timeText

            Repeater {
                model: card.modelData.reasons
                delegate: Row {
                    required property string modelData
                    spacing: 6
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        font.family: AppIcons.fontFamily
                        font.pixelSize: 16
                        color: AppTheme.primary
                        text: AppIcons.glyph("check")
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        font.pixelSize: 14
                        color: AppTheme.onSurface
                        textFormat: Text.PlainText
                        text: parent.modelData
                    }
                }
            }

            pathBox: Rectangle {
                visible: card.modelData.hasPath
                width: card.width - 28
                height: card.modelData.hasPath ? commandText.height + 16 : 0
                radius: 6
                color: AppTheme.surface
                TextEdit {
                    id: commandText
                    objectName: "duplicateCommand_" + card.index
                    x: 8
                    y: 8
                    width: parent.width - 16
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    textFormat: TextEdit.PlainText
                    font.family: "DejaVu Sans Mono"
                    font.pixelSize: 13
                    color: AppTheme.onSurface
                    selectionColor: AppTheme.primary
                    selectedTextColor: AppTheme.onPrimary
                    text: card.modelData.copyable ? card.modelData.command : card.modelData.pathText
                }
                CommandHighlighter {
                    document: commandText.textDocument
                    start: card.modelData.markStart
                    length: card.modelData.copyable ? card.modelData.markLength : 0
                }
            }

            buttons: [
                SongListIconButton {
                    objectName: "duplicateCopy_" + card.index
                    visible: card.modelData.copyable
                    icon: "content_copy"
                    iconColor: card.modelData.copied ? AppTheme.primary : AppTheme.onSurfaceVariant
                    onClicked: page.controller.copyDeleteCommand(card.index)
                },
                SongListIconButton {
                    objectName: "duplicatePlay_" + card.index
                    icon: "play_arrow"
                    onClicked: page.controller.playDuplicateSong(card.index)
                },
                SongListIconButton {
                    objectName: "duplicateAdd_" + card.index
                    icon: "playlist_add"
                    onClicked: page.controller.addDuplicateSongToPlaylist(card.index)
                },
                SongListIconButton {
                    objectName: "duplicateDelete_" + card.index
                    visible: page.controller.canDelete
                    icon: "delete"
                    onClicked: page.controller.deleteDuplicateSong(card.index)
                }
            ]
            trailingButtons: SongListIconButton {
                objectName: "duplicateInfo_" + card.index
                icon: "info"
                onClicked: page.controller.openDuplicateSongInfo(card.index)
            }
        }
        footer: LoadMoreIndicator {}
    }
}
