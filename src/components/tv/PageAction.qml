import QtQuick
import QtQuick.Controls
import Velorin

// The action button of TV page toolbars and menus: an icon, a label or both. The focused
// button is white with black content; `selected` marks it as the page's chosen one.
//   icon: a name of AppIcons; focusNode: an outside item whose focus this button shows
//   (icon-only buttons); compact: tighter padding; fullWidth: fill the given width.
AbstractButton {
    id: action
    objectName: "pageAction"
    property string iconName
    property string label
    property real iconSize: 24
    property bool compact: false
    property bool fullWidth: false
    property bool selected: false
    property color backgroundColor: "transparent"
    property Item focusNode: null
    readonly property bool iconOnly: label.length === 0
    readonly property bool focused: focusNode ? focusNode.activeFocus : activeFocus
    signal tapped()
    signal longPressed()
    signal focusChange(bool focused)

    focusPolicy: Qt.StrongFocus
    padding: iconOnly ? (compact ? 4 : 8) : (compact ? 6 : 12)
    topPadding: iconOnly ? padding : (compact ? 4 : 8)
    bottomPadding: topPadding
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    width: fullWidth && parent ? parent.width : implicitWidth

    onFocusedChanged: action.focusChange(focused)
    onClicked: action.tapped()
    onPressAndHold: action.longPressed()
    // a remote's select acts when it is let go, when it also went down here: the key-up of a
    // press that acted elsewhere (a menu's choice) does nothing more
    property bool selectDown: false
    onActiveFocusChanged: selectDown = false
    Keys.onPressed: (event) => {
        event.accepted = TvKeys.isSelect(event.key)
        if (event.accepted && !event.isAutoRepeat)
            action.selectDown = true
    }
    Keys.onReleased: (event) => {
        event.accepted = TvKeys.isSelect(event.key)
        if (event.accepted && !event.isAutoRepeat && action.selectDown) {
            action.selectDown = false
            action.tapped()
        }
    }

    contentItem: Row {
        spacing: action.iconName.length > 0 && !action.iconOnly ? 4 : 0
        Text {
            objectName: "pageActionIcon"
            anchors.verticalCenter: parent.verticalCenter
            visible: action.iconName.length > 0
            font.family: AppIcons.fontFamily
            font.pixelSize: action.iconSize
            color: action.focused ? "black" : "white"
            text: AppIcons.glyph(action.iconName)
        }
        Text {
            objectName: "pageActionLabel"
            anchors.verticalCenter: parent.verticalCenter
            visible: !action.iconOnly
            font.pixelSize: 16
            color: action.focused ? "black" : "white"
            textFormat: Text.PlainText
            text: action.label
        }
    }

    background: Rectangle {
        objectName: "pageActionBackground"
        radius: action.iconOnly ? width / 2 : 6
        color: action.focused ? "white"
             : action.selected ? Qt.rgba(1, 1, 1, 0.6)
             : action.down ? Qt.rgba(1, 1, 1, 0.24)
             : action.hovered ? Qt.rgba(1, 1, 1, 0.12)
             : action.backgroundColor
    }
}
