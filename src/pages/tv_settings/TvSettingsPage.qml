import QtQuick
import Velorin

// The TV shell's settings tab: the entries on the left, the focused one's title and
// description on the right. Arrows that cannot move further leave through the tab's tracking.
FocusScope {
    id: page
    objectName: "tvSettingsPage"
    // the tab's loader is a focus scope: the page takes the focus it is given
    focus: true
    property real topInset: 0
    property alias controller: controller
    readonly property color accentColor: AppTheme.dark ? AppTheme.primary : AppTheme.inversePrimary

    TvModeSwitch {
        id: layoutSwitch
        router: Shell.router
    }
    TvSettingsController {
        id: controller
        layoutSwitch: layoutSwitch
    }

    Row {
        anchors { fill: parent; topMargin: page.topInset + 24; leftMargin: 64; rightMargin: 64; bottomMargin: 48 }
        spacing: 48

        ListView {
            id: list
            objectName: "tvSettingsList"
            width: (parent.width - parent.spacing) * 0.55
            height: parent.height
            focus: true
            clip: true
            spacing: 8
            keyNavigationWraps: false
            highlightMoveDuration: 0
            // a count, not the rows: a changed value must not rebuild the rows and drop the focus
            model: controller.entryCount
            delegate: FocusScope {
                id: entry
                required property int index
                readonly property var row: controller.entries[index]
                readonly property int tvIndex: index
                objectName: "tvSettingsEntry_" + index
                width: list.width
                height: 72
                focus: true
                onActiveFocusChanged: {
                    if (!activeFocus)
                        return
                    ListView.view.currentIndex = index
                    controller.setTvFocusedEntry(index)
                }
                Keys.onPressed: (event) => {
                    if (TvKeys.isSelect(event.key) && !event.isAutoRepeat) {
                        event.accepted = true
                        controller.activate(entry.index)
                    }
                }

                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: entry.activeFocus ? Qt.rgba(1, 1, 1, 0.16) : "transparent"
                    border.width: entry.activeFocus ? 2 : 0
                    border.color: page.accentColor
                }
                Text {
                    anchors { left: parent.left; leftMargin: 24; right: value.left; rightMargin: 24; verticalCenter: parent.verticalCenter }
                    text: entry.row.title
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 26
                    font.weight: entry.activeFocus ? Font.DemiBold : Font.Normal
                    elide: Text.ElideRight
                }
                Text {
                    id: value
                    objectName: "tvSettingsValue_" + entry.index
                    anchors { right: parent.right; rightMargin: 24; verticalCenter: parent.verticalCenter }
                    width: Math.min(implicitWidth, entry.width * 0.45)
                    text: entry.row.value
                    textFormat: Text.PlainText
                    color: entry.activeFocus ? page.accentColor : Qt.rgba(1, 1, 1, 0.7)
                    font.pixelSize: 22
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideRight
                }
            }
        }

        Item {
            id: side
            width: parent.width - list.width - parent.spacing
            height: parent.height

            // the page's decoration in translucent white, in the room the panel leaves
            Image {
                objectName: "settingsDecoration"
                readonly property real room: side.height - (panel.visible ? panel.height + 24 : 0)
                readonly property real edge: Math.min(300, 0.6 * Math.min(side.width, room))
                anchors.horizontalCenter: parent.horizontalCenter
                y: side.height - room / 2 - edge / 2
                width: edge
                height: edge
                visible: edge > 48
                source: AppPictures.tvDecoration("settings")
                // drawn once at its largest; the panel's height changes with the focused entry
                sourceSize.width: 300
                sourceSize.height: 300
                fillMode: Image.PreserveAspectFit
                opacity: 0.54
                asynchronous: true
            }
            Rectangle {
                id: panel
                objectName: "tvSettingsPanel"
                width: parent.width
                height: Math.min(parent.height, panelColumn.implicitHeight + 64)
                radius: 12
                color: Qt.rgba(1, 1, 1, 0.08)
                visible: controller.focusedTitle !== ""
                Column {
                    id: panelColumn
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 32 }
                    spacing: 16
                    Text {
                        objectName: "tvSettingsPanelTitle"
                        width: parent.width
                        text: controller.focusedTitle
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 30
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                    }
                    Text {
                        objectName: "tvSettingsPanelDescription"
                        width: parent.width
                        text: controller.focusedDescription
                        textFormat: Text.PlainText
                        color: Qt.rgba(1, 1, 1, 0.8)
                        font.pixelSize: 22
                        lineHeight: 1.3
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}
