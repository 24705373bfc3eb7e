import QtQuick
import Velorin

// One row of the song list as the page's source describes it: its number, title and artists,
// the album and the length; the song that plays from this list is marked. A folder row shows
// its name; a row that is being read again shows an empty line.
Item {
    id: row
    objectName: "songRow_" + rowIndex
    property int rowIndex: -1
    property string numberText
    signal tapped()
    height: 56

    readonly property bool isSong: model.kind === "song"
    readonly property bool current: model.isCurrent === true

    function lengthText(seconds) {
        if (!seconds || seconds <= 0)
            return ""
        const m = Math.floor(seconds / 60)
        const s = seconds % 60
        return m + ":" + (s < 10 ? "0" : "") + s
    }

    Rectangle {
        anchors { fill: parent; leftMargin: 12; rightMargin: 12 }
        radius: 6
        color: AppTheme.primary
        opacity: row.current ? 0.12 : (area.containsMouse ? 0.06 : 0)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.tapped()
    }
    Text {
        id: number
        objectName: "rowNumber"
        x: 24
        width: 48
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        font.family: row.current ? AppIcons.fontFamily : Qt.application.font.family
        font.pixelSize: row.current ? 18 : 13
        color: row.current ? AppTheme.primary : AppTheme.onSurfaceVariant
        text: row.current ? AppIcons.glyph("volume_up") : row.numberText
    }
    Column {
        anchors { left: number.right; leftMargin: 12; right: album.left; rightMargin: 12
                  verticalCenter: parent.verticalCenter }
        spacing: 2
        Text {
            objectName: "rowTitle"
            width: parent.width
            text: model.title || ""
            textFormat: Text.PlainText
            font.pixelSize: 15
            elide: Text.ElideRight
            color: row.current ? AppTheme.primary : AppTheme.onSurface
        }
        Text {
            width: parent.width
            visible: row.isSong
            text: model.artist || ""
            textFormat: Text.PlainText
            font.pixelSize: 12
            elide: Text.ElideRight
            color: AppTheme.onSurfaceVariant
        }
    }
    Text {
        id: album
        anchors { right: length.left; rightMargin: 16; verticalCenter: parent.verticalCenter }
        width: Math.max(0, Math.min(240, row.width * 0.25))
        visible: row.isSong && width > 60
        text: model.album || ""
        textFormat: Text.PlainText
        font.pixelSize: 13
        elide: Text.ElideRight
        color: AppTheme.onSurfaceVariant
    }
    Text {
        id: length
        anchors { right: parent.right; rightMargin: 28; verticalCenter: parent.verticalCenter }
        width: 48
        horizontalAlignment: Text.AlignRight
        text: row.isSong ? row.lengthText(model.duration) : AppIcons.glyph("folder")
        font.family: row.isSong ? Qt.application.font.family : AppIcons.fontFamily
        font.pixelSize: 13
        color: AppTheme.onSurfaceVariant
    }
}
