import QtQuick
import QtQuick.Controls
import Velorin

// One row of the home page: a bold header over a horizontal list of cover cards.
Column {
    id: row
    property string rowName
    property string header
    property var cards: []
    signal tapped(int index)
    // A card's subtitle (its artist) is a link.
    signal subtitleTapped(int index)

    objectName: "homeRow_" + rowName
    spacing: 8

    Text {
        objectName: "homeRowHeader"
        x: 16
        width: row.width - 32
        font.pixelSize: 18
        font.bold: true
        elide: Text.ElideRight
        textFormat: Text.PlainText
        color: AppTheme.onBackground
        text: row.header
    }
    ListView {
        id: list
        objectName: "homeRowList"
        width: row.width
        height: 170
        orientation: ListView.Horizontal
        spacing: 8
        leftMargin: 16
        rightMargin: 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: row.cards
        ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }
        delegate: CoverCard {
            required property int index
            required property var modelData
            objectName: "homeCard_" + row.rowName + "_" + index
            size: 120
            radius: 5
            cover: modelData.cover
            title: modelData.title
            subtitle: modelData.subtitle
            subtitleLinked: true
            onTapped: row.tapped(index)
            onSubtitleTapped: row.subtitleTapped(index)
        }
    }
}
