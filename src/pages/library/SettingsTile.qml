import QtQuick
import QtQuick.Controls
import Velorin

// One row of a settings section: a leading mark, a title, an optional value at its end and a
// chevron for rows that open another page.
AbstractButton {
    id: tile
    property string title: text
    property string value
    // A second, smaller line under the title (plain text).
    property string subtitle
    property color titleColor: AppTheme.onSurface
    property color valueColor: AppTheme.onSurfaceVariant
    // the mark of a server kind before the title, when set
    property url logo
    property string glyph
    property bool navigates: false
    property Item trailing: null
    // Whether the focus is drawn; a remote moves the focus without a focus reason of the keyboard,
    // so in the TV layout every focus is drawn.
    property bool focusMark: activeFocus && (visualFocus || AppFlags.tvMode || KeyboardFocus.shown)
    // the TV focus look: white ground, black content
    readonly property bool tvFocus: focusMark && AppFlags.tvMode
    implicitHeight: subtitle.length > 0 ? 64 : 52
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    // A remote's select acts when it is let go, when it also went down here (the key-up of a
    // menu's or a dialog's choice lands on the row that opened it); the desktop's Enter when it
    // goes down.
    property bool selectDown: false
    onActiveFocusChanged: if (!activeFocus) selectDown = false
    Keys.onPressed: (event) => {
        event.accepted = TvKeys.isSelect(event.key)
        if (!event.accepted || event.isAutoRepeat)
            return
        if (AppFlags.tvMode)
            tile.selectDown = true
        else
            tile.clicked()
    }
    Keys.onReleased: (event) => {
        event.accepted = TvKeys.isSelect(event.key) && AppFlags.tvMode
        if (event.accepted && !event.isAutoRepeat && tile.selectDown) {
            tile.selectDown = false
            tile.clicked()
        }
    }
    opacity: enabled ? 1 : 0.45
    FocusRing { radius: 10; active: tile.focusMark && !AppFlags.tvMode }
    background: Rectangle {
        radius: 10
        color: tile.tvFocus ? "white"
             : tile.focusMark ? Qt.rgba(0.5, 0.5, 0.5, 0.3)
             : tile.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.12) : "transparent"
    }
    contentItem: Item {
        Row {
            id: lead
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            ServerKindMark {
                visible: shown
                anchors.verticalCenter: parent.verticalCenter
                size: 30
                logo: tile.logo
            }
            Text {
                visible: tile.glyph.length > 0
                anchors.verticalCenter: parent.verticalCenter
                text: tile.glyph
                font.family: AppIcons.fontFamily
                font.pixelSize: 22
                color: tile.tvFocus ? "black" : tile.titleColor
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    text: tile.title
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    color: tile.tvFocus ? "black" : tile.titleColor
                }
                Text {
                    objectName: tile.objectName + "Subtitle"
                    visible: tile.subtitle.length > 0
                    width: Math.min(implicitWidth, tile.width - lead.x - 120)
                    text: tile.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font.pixelSize: 13
                    color: tile.tvFocus ? Qt.rgba(0, 0, 0, 0.7) : tile.valueColor
                }
            }
        }
        Text {
            objectName: tile.objectName + "Value"
            anchors.left: lead.right
            anchors.leftMargin: 24
            anchors.right: chevron.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: tile.value
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 14
            color: tile.tvFocus ? Qt.rgba(0, 0, 0, 0.7) : tile.valueColor
        }
        Text {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: tile.navigates ? implicitWidth : 0
            visible: tile.navigates
            text: AppIcons.glyph("chevron_right")
            font.family: AppIcons.fontFamily
            font.pixelSize: 22
            color: tile.tvFocus ? "black" : AppTheme.onSurfaceVariant
        }
    }
}
