import QtQuick
import QtQuick.Controls
import Velorin

// The library list of the TV layout: an add button in a bar at the top, the servers below.
// Right on a server opens its page; Up on the first one reaches the add button.
FocusScope {
    id: root
    objectName: "tvLibraryList"
    focus: true
    property alias controller: controller

    LibraryListController {
        id: controller
        setup: Shell.serverSetup
    }

    TvFocusScope {
        id: topBar
        objectName: "tvLibraryTopBar"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 60
        AbstractButton {
            id: addButton
            objectName: "tvLibraryAdd"
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48
            focus: true
            focusPolicy: Qt.StrongFocus
            Accessible.name: controller.addText
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            Keys.onSelectPressed: clicked()
            onClicked: controller.add()
            background: Rectangle {
                radius: width / 2
                color: addButton.activeFocus ? "white" : Qt.rgba(0.5, 0.5, 0.5, 0.2)
            }
            contentItem: Text {
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: AppIcons.glyph("add")
                font.family: AppIcons.fontFamily
                font.pixelSize: 26
                color: addButton.activeFocus ? "black" : AppTheme.onSurface
            }
        }
        onKeyUp: (event, child) => {
            if (event.key === Qt.Key_Down) {
                listScope.forceActiveFocus()
                event.accepted = true
            }
        }
    }

    Flickable {
        id: flick
        anchors.top: topBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: listScope.height + 40
        clip: true
        Behavior on contentY { NumberAnimation { duration: 200 } }

        TvFocusScope {
            id: listScope
            objectName: "tvLibraryRows"
            x: 24
            width: flick.width - 48
            height: section.height
            focus: true
            entries: tiles
            SettingsSection {
                id: section
                width: parent.width
                Repeater {
                    id: tiles
                    model: controller.rows
                    delegate: SettingsTile {
                        objectName: "tvLibraryRow_" + index
                        readonly property int tvIndex: index
                        width: parent.width
                        focus: index === 0
                        focusMark: activeFocus
                        logo: modelData.logo
                        title: modelData.title
                        subtitle: modelData.subtitle
                        value: modelData.using
                        valueColor: Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.8)
                        navigates: true
                        onClicked: controller.open(modelData.id)
                        onActiveFocusChanged: {
                            if (!activeFocus)
                                return
                            // keep the focused row in view
                            const top = y, bottom = y + height
                            if (top < flick.contentY)
                                flick.contentY = top
                            else if (bottom > flick.contentY + flick.height)
                                flick.contentY = bottom - flick.height
                        }
                    }
                }
            }
            onKeyUp: (event, child) => {
                console.log("keyboardKey: " + event.key)
                if (event.key === Qt.Key_Right) {
                    const rows = controller.rows
                    if (child && child.tvIndex !== undefined && child.tvIndex < rows.length)
                        controller.open(rows[child.tvIndex].id)
                    event.accepted = true
                } else if (event.key === Qt.Key_Up) {
                    topBar.forceActiveFocus()
                    event.accepted = true
                }
            }
        }
    }
}
