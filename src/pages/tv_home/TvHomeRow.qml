import QtQuick
import Velorin

// One row scope of the TV home: an optional header over a horizontal list. Its items carry
// their index (`tvIndex`); `tvView` lets the focus tracking reach items scrolled away.
FocusScope {
    id: row
    property int rowIndex
    property string header
    property var cards: []
    property real listHeight: 180
    property Component delegate
    readonly property Item tvView: list
    readonly property bool shown: cards.length > 0
    signal entered()

    objectName: "tvHomeRow_" + rowIndex
    width: parent ? parent.width : 0
    height: shown ? (headerText.visible ? headerText.height + 8 : 0) + listHeight : 0
    visible: shown
    onActiveFocusChanged: if (activeFocus) row.entered()

    Text {
        id: headerText
        objectName: "tvHomeRowHeader"
        x: 48
        visible: row.header.length > 0
        font.pixelSize: 20
        font.bold: true
        color: "white"
        textFormat: Text.PlainText
        text: row.header
    }
    ListView {
        id: list
        objectName: "tvHomeRowList"
        y: headerText.visible ? headerText.height + 8 : 0
        width: row.width
        height: row.listHeight
        orientation: ListView.Horizontal
        spacing: 8
        leftMargin: 40
        rightMargin: 40
        clip: false
        cacheBuffer: 600
        boundsBehavior: Flickable.StopAtBounds
        highlightMoveDuration: 120
        model: row.cards
        delegate: row.delegate
    }
}
