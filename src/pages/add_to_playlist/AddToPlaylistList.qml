import QtQuick
import QtQuick.Controls
import Velorin

// The targets of the "Add" sheet: favourites first, then the plain playlists; a tap, Enter or a
// remote's select adds the songs there. It loads after its first frame and again after each
// playlist reload. The keys start on the first row.
ListView {
    id: list
    objectName: "addToPlaylistList"
    property var songIds: []
    property AddToPlaylistController controller: AddToPlaylistController { songIds: list.songIds }

    clip: true
    // The counts come in one by one: each redraws its row, which keeps the focus.
    model: KeptRows { rows: list.controller.rows }
    bottomMargin: 16
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}
    Component.onCompleted: Qt.callLater(controller.load)
    // In the TV layout the popup layer moves the focus between the rows, as between any controls.
    keyNavigationEnabled: !AppFlags.tvMode

    // The first row takes the keys when it comes, unless a control of the sheet has them.
    onCountChanged: Qt.callLater(list.placeKeys)
    function placeKeys() {
        const focused = list.Window.activeFocusItem
        if (list.count === 0 || (focused && focused.activeFocusOnTab))
            return
        // (rows are made at the view's next layout)
        list.forceLayout()
        const first = list.itemAtIndex(0)
        if (first)
            first.forceActiveFocus()
    }

    delegate: ItemDelegate {
        id: target
        required property int index
        required property var row
        objectName: "addToPlaylistRow_" + index
        // a stop of the keys (Tab, a remote's arrows)
        focusPolicy: Qt.StrongFocus
        width: list.width
        height: Math.max(60, texts.implicitHeight + 16)
        background: Rectangle {
            color: target.hovered ? Qt.rgba(AppTheme.onSurface.r, AppTheme.onSurface.g, AppTheme.onSurface.b, 0.06) : "transparent"
        }
        onClicked: list.controller.choose(index)
        // Enter on the desktop; in the TV layout the popup layer presses it when select is let go
        Keys.onPressed: (event) => {
            event.accepted = !AppFlags.tvMode && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
            if (event.accepted)
                target.clicked()
        }
        onActiveFocusChanged: if (activeFocus) list.positionViewAtIndex(index, ListView.Contain)
        FocusRing { radius: 8; inset: 4 }
        contentItem: Item {
            Text {
                id: icon
                anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
                font.family: AppIcons.fontFamily
                font.pixelSize: 28
                color: AppTheme.primary
                text: AppIcons.glyph(target.row.kind === "favourites" ? "favorite" : "queue_music")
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
                    text: target.row.name
                }
                Text {
                    width: parent.width
                    font.pixelSize: 12
                    color: Qt.rgba(AppTheme.onSurface.r, AppTheme.onSurface.g, AppTheme.onSurface.b, 0.6)
                    text: target.row.countText
                }
            }
        }
    }
}
