import QtQuick
import QtQuick.Controls
import Velorin

// The play queue in play order: its size and mode in the header, a row per song with the
// playing mark and a remove button. It opens scrolled to the playing song, which holds the
// keys: Up and Down walk the rows, Enter plays one, Delete takes it out of the queue.
DialogPanel {
    id: panel
    objectName: "playQueuePanel"
    showHandle: true
    property PlayerBarState player: PlayerBarState {}
    property PlayQueueList queue: PlayQueueList {}
    property bool scrolled: false
    readonly property real rowHeight: Math.max(48, prototype.implicitHeight)

    header: Component {
        Item {
            implicitHeight: 48
            Text {
                id: title
                objectName: "queueTitle"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                font.pixelSize: 18
                font.bold: true
                color: AppTheme.onSurface
                text: PlayerTexts.playQueue
                MouseArea { anchors.fill: parent; onClicked: list.scrollToTop() }
            }
            Text {
                objectName: "queueCount"
                anchors.left: title.right
                anchors.leftMargin: 4
                anchors.baseline: title.baseline
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: AppTheme.onSurfaceVariant
                text: "(" + panel.queue.count + ")"
            }
            AbstractButton {
                objectName: "queuePlayModeButton"
                focusPolicy: Qt.TabFocus
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                FocusRing {}
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: modeRow.implicitWidth + 16
                implicitHeight: 32
                onClicked: panel.player.changePlayMode()
                contentItem: Row {
                    id: modeRow
                    spacing: 4
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: AppIcons.glyph(["repeat", "shuffle", "repeat_one"][panel.player.playMode])
                        font.family: AppIcons.fontFamily
                        font.pixelSize: 18
                        color: AppTheme.onSurface
                    }
                    Text {
                        objectName: "queuePlayModeLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        color: AppTheme.onSurface
                        text: PlayerTexts.playModeLabel(panel.player.playMode)
                    }
                }
            }
        }
    }

    // Measured once; every row has its height.
    ItemDelegate {
        id: prototype
        visible: false
        text: "PlaceHolder"
    }

    ListView {
        id: list
        objectName: "queueList"
        anchors.fill: parent
        clip: true
        model: panel.queue
        bottomMargin: 0
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        focus: true
        keyNavigationEnabled: false
        // the focus first, the current row after: a row that holds the keys stays a stop of Tab
        function moveTo(i) {
            if (i < 0 || i >= count)
                return
            positionViewAtIndex(i, ListView.Contain)
            const row = itemAtIndex(i)
            if (row)
                row.forceActiveFocus()
            currentIndex = i
        }
        Keys.onPressed: (event) => {
            if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
                return
            switch (event.key) {
            case Qt.Key_Up: moveTo(currentIndex - 1); break
            case Qt.Key_Down: moveTo(currentIndex + 1); break
            case Qt.Key_Home: moveTo(0); break
            case Qt.Key_End: moveTo(count - 1); break
            case Qt.Key_Delete:
                if (currentIndex >= 0)
                    panel.queue.remove(currentIndex)
                break
            default: return
            }
            event.accepted = true
        }
        NumberAnimation { id: toTop; target: list; property: "contentY"; to: 0; duration: 300; easing.type: Easing.OutQuad }
        function scrollToTop() { toTop.restart() }
        onHeightChanged: panel.scrollOnce()
        Component.onCompleted: panel.scrollOnce()

        delegate: ItemDelegate {
            id: row
            objectName: "queueRow"
            required property int index
            required property string title
            required property string artist
            required property bool current
            required property bool playable
            width: ListView.view.width
            height: panel.rowHeight
            onClicked: panel.queue.tap(index)
            // the rows are one stop of Tab: the current one
            activeFocusOnTab: ListView.isCurrentItem
            onActiveFocusChanged: if (activeFocus) ListView.view.currentIndex = index
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            FocusRing { radius: 4 }
            // the panel's own surface shows through; a press or a hover tints the row
            background: Rectangle {
                color: row.down ? Qt.rgba(0.5, 0.5, 0.5, 0.22) : row.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.1) : "transparent"
            }
            contentItem: Item {
                Text {
                    id: mark
                    visible: row.current && panel.player.playing
                    width: visible ? 22 : 0
                    anchors.verticalCenter: parent.verticalCenter
                    text: AppIcons.glyph("graphic_eq")
                    font.family: AppIcons.fontFamily
                    font.pixelSize: 20
                    color: AppTheme.primary
                }
                Item {
                    id: texts
                    anchors.left: mark.right
                    anchors.right: removeButton.left
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    Text {
                        id: titleText
                        objectName: "queueRowTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, texts.width - Math.min(artistText.implicitWidth, texts.width * 0.4))
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 16
                        color: row.current ? AppTheme.primary : row.playable ? AppTheme.onSurface : "grey"
                        text: row.title
                    }
                    Text {
                        id: artistText
                        anchors.left: titleText.right
                        anchors.right: parent.right
                        anchors.baseline: titleText.baseline
                        visible: row.artist.length > 0
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: row.current ? AppTheme.primary : AppTheme.onSurfaceVariant
                        text: " - " + row.artist
                    }
                }
                PlayerIconButton {
                    id: removeButton
                    objectName: "removeFromQueueButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    size: 20
                    color: AppTheme.onSurfaceVariant
                    glyph: AppIcons.glyph("remove_circle_outline")
                    // Delete does it from the keyboard
                    focusPolicy: Qt.NoFocus
                    onClicked: panel.queue.remove(row.index)
                }
            }
        }
    }

    function scrollOnce() {
        if (scrolled || list.height <= 0 || rowHeight <= 0)
            return
        scrolled = true
        list.contentY = queue.initialScrollOffset(list.height, rowHeight, 0)
        // the keys start on the playing song
        const current = Math.max(0, Math.min(panel.player.currentIndex, list.count - 1))
        if (list.count > 0) {
            list.currentIndex = current
            Qt.callLater(() => { if (list.currentItem) list.currentItem.forceActiveFocus() })
        }
    }
}
