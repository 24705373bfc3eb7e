import QtQuick
import QtQuick.Controls
import Velorin

// The footer of a paged list: the error, the loading state or the end-of-list text between two
// short lines, with the list's bottom space below when asked.
Item {
    id: footer
    objectName: "loadMoreIndicator"
    property bool addBottomSpace: true
    property bool failed: false
    property bool loading: false
    // The app-wide quote once one has been fetched; empty before and without one.
    property string quote: Shell.models.quote.quote
    // The list's bottom space (room for the player bar), kept below the row when addBottomSpace is set.
    property real bottomSpace: PageSpace.listBottomSpace

    implicitWidth: row.implicitWidth
    implicitHeight: 16 + row.height + 16 + (addBottomSpace ? bottomSpace : 0)
    width: parent ? parent.width : implicitWidth
    height: implicitHeight

    Row {
        id: row
        y: 16
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 10
        height: Math.max(label.implicitHeight, 20)

        Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 50; height: 1; color: label.color }
        Text {
            objectName: "loadMoreErrorIcon"
            visible: footer.failed
            anchors.verticalCenter: parent.verticalCenter
            font.family: AppIcons.fontFamily
            font.pixelSize: 16
            color: label.color
            text: AppIcons.errorOutline
        }
        BusyIndicator {
            objectName: "loadMoreSpinner"
            visible: !footer.failed && footer.loading
            running: visible
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 16
            implicitHeight: 16
        }
        Text {
            id: label
            objectName: "loadMoreText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, footer.width - 160)
            font.pixelSize: 14
            color: AppTheme.onBackground
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: AppTexts.loadMoreText(footer.failed, footer.loading, footer.quote)
        }
        Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 50; height: 1; color: label.color }
    }
}
