import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velorin

// The frame of an ordinary page. Desktop: an optional header (title left, command bar right)
// over the content. TV: the page on its background, the header with the TV actions over a
// dark band that fades out downwards.
Item {
    id: scaffold
    objectName: "pageScaffold"
    property string title
    // A colour, or undefined for none.
    property var background: undefined
    // Desktop command bar: objects { icon, label, action, objectName }; an item without action is disabled.
    property var commandBarItems: []
    // TV layout: controls placed beside the title.
    property list<Item> tvActions
    default property alias content: contentArea.data
    property bool tvLayout: AppFlags.tvMode

    readonly property bool hasBackground: background !== undefined && background !== null
    readonly property bool hasHeader: title.length > 0

    // The command bar's button with this objectName, to anchor a menu to; null when none.
    function commandButton(name) {
        for (let i = 0; i < commandButtons.count; ++i) {
            const button = commandButtons.itemAt(i)
            if (button && button.objectName === name)
                return button
        }
        return null
    }

    Rectangle {
        objectName: "pageBackground"
        anchors.fill: parent
        visible: scaffold.tvLayout || scaffold.hasBackground
        color: scaffold.hasBackground ? scaffold.background : Qt.rgba(0, 0, 0, 0.6)
        opacity: scaffold.tvLayout ? 1 : 0.75
    }

    Item {
        id: header
        objectName: "pageHeader"
        visible: scaffold.hasHeader
        anchors { left: parent.left; right: parent.right; top: parent.top }
        // not `visible`: that turns false while the page is covered, and the content below would
        // grow into the header's place and lose its scroll place
        height: scaffold.hasHeader ? (scaffold.tvLayout ? 96 : 24 + 48) : 0

        Rectangle {
            anchors.fill: parent
            visible: !scaffold.tvLayout && scaffold.hasBackground
            color: scaffold.hasBackground ? scaffold.background : "transparent"
            opacity: 0.7
        }
        Rectangle {
            objectName: "tvHeaderBand"
            anchors.fill: parent
            visible: scaffold.tvLayout
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.26) }
                GradientStop { position: 0.4; color: Qt.rgba(0, 0, 0, 0.26) }
                GradientStop { position: 1.0; color: "transparent" }
            }
        }

        RowLayout {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            anchors.leftMargin: 24
            anchors.rightMargin: 16
            height: 48
            spacing: 12
            Text {
                objectName: "pageTitle"
                Layout.fillWidth: true
                font.pixelSize: scaffold.tvLayout ? 30 : 26
                font.bold: true
                color: scaffold.tvLayout ? "white" : AppTheme.onBackground
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: scaffold.title
            }
            Row {
                objectName: "tvActions"
                visible: scaffold.tvLayout
                spacing: 8
                children: scaffold.tvActions
            }
            Row {
                objectName: "commandBar"
                visible: !scaffold.tvLayout && scaffold.commandBarItems.length > 0
                spacing: 4
                Repeater {
                    id: commandButtons
                    model: scaffold.commandBarItems
                    delegate: ToolButton {
                        id: item
                        required property var modelData
                        objectName: modelData.objectName || ""
                        enabled: typeof modelData.action === "function"
                        background: Rectangle {
                            radius: 6
                            color: AppTheme.onBackground
                            opacity: item.down ? 0.16 : item.hovered ? 0.08 : 0
                        }
                        contentItem: Row {
                            spacing: 6
                            opacity: item.enabled ? 1 : 0.4
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: !!item.modelData.icon
                                font.family: AppIcons.fontFamily
                                font.pixelSize: 20
                                color: AppTheme.onBackground
                                text: item.modelData.icon ? AppIcons.glyph(item.modelData.icon) : ""
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                font.pixelSize: 14
                                color: AppTheme.onBackground
                                textFormat: Text.PlainText
                                text: item.modelData.label || ""
                            }
                        }
                        onClicked: item.modelData.action()
                        Keys.onReturnPressed: clicked()
                        Keys.onEnterPressed: clicked()
                        FocusRing {}
                    }
                }
            }
        }
    }

    Item {
        id: contentArea
        objectName: "pageContent"
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
    }
}
