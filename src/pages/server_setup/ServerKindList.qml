import QtQuick
import QtQuick.Controls
import Velorin

// Page 0 of the sign-in page: one entry per server kind, then "Add by QR Code".
FocusScope {
    id: list
    property var controller
    property alias tvSwitch: tvSwitch
    // The kind entry that holds the focus, or null.
    readonly property Item focusedEntry: {
        const item = Window.activeFocusItem
        return item && item.isKindEntry === true ? item : null
    }

    TvModeSwitch {
        id: tvSwitch
        router: Shell.router
        setup: Shell.serverSetup
    }
    Component.onCompleted: Qt.callLater(tvSwitch.detectTvDevice)

    function isConfirmKey(key) {
        return key === Qt.Key_Return || key === Qt.Key_Enter || key === Qt.Key_Select
    }
    // A long press of a confirm key switches the layout, a short one chooses the entry.
    function handlePress(event) {
        event.accepted = false
        const outcome = tvSwitch.keyDown(event.key)
        if (outcome === TvModeSwitch.Consumed) {
            event.accepted = true
        } else if (list.focusedEntry && isConfirmKey(event.key)) {
            event.accepted = true
            if (!event.isAutoRepeat)
                list.focusedEntry.clicked()
        } else if (list.focusedEntry && (event.key === Qt.Key_Up || event.key === Qt.Key_Down)) {
            // a remote moves between the entries with the arrows; the ends stay put
            const next = list.focusedEntry.nextItemInFocusChain(event.key === Qt.Key_Down)
            if (next && next.isKindEntry === true
                    && (event.key === Qt.Key_Down) === (next.mapToItem(list, 0, 0).y > list.focusedEntry.mapToItem(list, 0, 0).y))
                next.forceActiveFocus()
            event.accepted = true
        }
    }
    function handleRelease(event) {
        const entry = list.focusedEntry
        const outcome = tvSwitch.keyUp(event.key, event.isAutoRepeat, entry !== null)
        if (outcome === TvModeSwitch.Activate)
            entry.clicked()
        event.accepted = outcome !== TvModeSwitch.Pass
    }
    Keys.onPressed: (event) => handlePress(event)
    Keys.onReleased: (event) => handleRelease(event)

    Flickable {
        anchors.fill: parent
        contentHeight: column.height + 40
        clip: true
        Column {
            id: column
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 8
            Text {
                text: list.controller.texts.connectTo
                color: AppTheme.onBackground
                font.pixelSize: 28
                font.bold: true
            }
            Rectangle {
                width: parent.width
                height: kinds.height
                radius: 10
                color: AppTheme.surfaceVariant
                Column {
                    id: kinds
                    width: parent.width
                    Repeater {
                        model: list.controller.kinds
                        delegate: KindEntry {
                            width: kinds.width
                            objectName: "kindEntry_" + modelData.name
                            focus: index === 0
                            text: modelData.name
                            logo: modelData.logo
                            onClicked: list.controller.selectServerType(modelData.kind)
                        }
                    }
                }
            }
            Text {
                topPadding: 12
                text: list.controller.texts.or
                color: AppTheme.onSurfaceVariant
                font.pixelSize: 14
            }
            Rectangle {
                width: parent.width
                height: qrEntry.height
                radius: 10
                color: AppTheme.surfaceVariant
                KindEntry {
                    id: qrEntry
                    objectName: "addByQrCode"
                    width: parent.width
                    text: list.controller.texts.addByQrCode
                    glyph: AppIcons.glyph("qr_code")
                    onClicked: list.controller.openQrCodeServices()
                }
            }
        }
    }

    component KindEntry: AbstractButton {
        id: entry
        property url logo
        property string glyph
        readonly property bool isKindEntry: true
        // Drawn for every focus but a click's: a keyboard or remote has no pointer to show the place.
        readonly property bool focusMark: activeFocus && (focusReason !== Qt.MouseFocusReason || tvSwitch.tvMode)
        // The confirm keys are the list's (a button would take Select as a click of its own).
        Keys.onPressed: (event) => {
            if (list.isConfirmKey(event.key)) {
                list.handlePress(event)
                event.accepted = true
            }
        }
        Keys.onReleased: (event) => {
            if (list.isConfirmKey(event.key)) {
                list.handleRelease(event)
                event.accepted = true
            }
        }
        implicitHeight: 52
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        background: Rectangle {
            radius: 10
            color: entry.focusMark ? "white"
                 : entry.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent"
        }
        contentItem: Row {
            spacing: 14
            leftPadding: 14
            Item {
                width: 30
                height: 30
                anchors.verticalCenter: parent.verticalCenter
                ServerKindMark {
                    visible: shown
                    size: 30
                    logo: entry.logo
                }
                Text {
                    visible: entry.glyph.length > 0
                    anchors.centerIn: parent
                    text: entry.glyph
                    font.family: AppIcons.fontFamily
                    font.pixelSize: 26
                    color: AppTheme.onSurface
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: entry.text
                font.pixelSize: 17
                color: entry.focusMark ? "black" : AppTheme.onSurface
            }
        }
        FocusRing { radius: 10; active: entry.activeFocus && !tvSwitch.tvMode }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: AppIcons.glyph("chevron_right")
            font.family: AppIcons.fontFamily
            font.pixelSize: 22
            color: AppTheme.onSurfaceVariant
        }
    }
}
