import QtQuick
import QtQuick.Controls
import Velorin

// The sign-in page over the main window: a header that pictures the connection (the app, the
// status, the chosen server), the kind list and the form sliding side by side, and the result
// panel over them while an attempt runs or waits.
FocusScope {
    id: page
    objectName: "signInPage"
    focus: true
    property alias controller: controller
    readonly property bool landscape: width > height

    SignInPageController {
        id: controller
        setup: Shell.serverSetup
    }
    // Focus moves with the page; a binding on `focus` would take it back from the dialogs on
    // every change of the controller.
    readonly property int shownPage: controller.page
    // (the form on its first field each time it slides in, even before it has slid out fully)
    onShownPageChanged: {
        if (shownPage === 1)
            form.focusFirst()
        else
            kindList.forceActiveFocus()
    }
    // The page lies over the window: the keys are its own from the start, on the first kind.
    Component.onCompleted: Qt.callLater(() => { if (controller.page === 0) kindList.forceActiveFocus() })
    // Escape, Alt+Left and Backspace go back: out of a result, to the kinds, off the page.
    Keys.onPressed: (event) => {
        const focused = Window.activeFocusItem
        const typing = focused !== null && focused.cursorPosition !== undefined
        event.accepted = controller.pageKey(event.key, event.modifiers, typing)
    }

    Rectangle {
        anchors.fill: parent
        color: AppTheme.background
    }

    Item {
        id: header
        objectName: "signInHeader"
        anchors.left: parent.left
        anchors.top: parent.top
        width: page.landscape ? 240 : parent.width
        height: page.landscape ? parent.height : 170

        Grid {
            anchors.centerIn: parent
            columns: page.landscape ? 1 : 4
            spacing: 18
            horizontalItemAlignment: Grid.AlignHCenter
            verticalItemAlignment: Grid.AlignVCenter

            Column {
                spacing: 6
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 80
                    height: 80
                    radius: 12
                    color: Qt.rgba(1, 1, 1, 0.24)
                    border.color: Qt.rgba(0.5, 0.5, 0.5, 0.3)
                    Image {
                        objectName: "signInAppMark"
                        anchors.fill: parent
                        source: AppPictures.appMark
                        sourceSize.width: 80
                        sourceSize.height: 80
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: controller.texts.appName
                    color: AppTheme.onBackground
                    font.pixelSize: 15
                }
            }
            Text {
                objectName: "statusIcon"
                property color tint: controller.loginState === "success" ? "#43a047"
                                   : controller.loginState === "fail" ? "#e53935" : "white"
                text: AppIcons.glyph("link")
                font.family: AppIcons.fontFamily
                font.pixelSize: 34
                color: tint
                style: Text.Outline
                styleColor: Qt.rgba(0.5, 0.5, 0.5, 0.6)
                rotation: page.landscape ? 90 : 0
            }
            Column {
                spacing: 6
                ServerKindMark {
                    objectName: "serverKindMark"
                    anchors.horizontalCenter: parent.horizontalCenter
                    logo: controller.kindLogo
                }
                Text {
                    objectName: "serverKindName"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: controller.kindName
                    color: AppTheme.onBackground
                    font.pixelSize: 15
                }
            }
            Item {
                width: 96
                height: 40
                DialogButton {
                    objectName: "signInCancel"
                    anchors.fill: parent
                    visible: controller.cancellable
                    fill: Qt.rgba(0.5, 0.5, 0.5, 0.3)
                    textColor: AppTheme.onSurface
                    text: controller.texts.cancel
                    onClicked: controller.cancel()
                }
            }
        }
    }

    Item {
        id: pagesArea
        anchors.left: page.landscape ? header.right : parent.left
        anchors.top: page.landscape ? parent.top : header.bottom
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true

        Item {
            id: slider
            width: pagesArea.width * 2
            height: pagesArea.height
            x: -controller.page * pagesArea.width
            Behavior on x {
                NumberAnimation { duration: 300; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 1, 1, 1, 1] }
            }
            ServerKindList {
                id: kindList
                objectName: "serverKindList"
                x: 0
                width: pagesArea.width
                height: pagesArea.height
                controller: controller
                visible: controller.page === 0 || slider.x !== -pagesArea.width
                // under the result panel: out of the keyboard's reach
                enabled: !resultPanel.shown
                focus: true
            }
            SignInForm {
                id: form
                objectName: "signInForm"
                x: pagesArea.width
                width: pagesArea.width
                height: pagesArea.height
                controller: controller
                visible: controller.page === 1 || slider.x !== 0
                enabled: !resultPanel.shown
            }
        }

        LoginResultPanel {
            id: resultPanel
            objectName: "loginResultPanel"
            width: pagesArea.width
            height: pagesArea.height - (page.landscape ? 0 : 80)
            controller: controller
            readonly property bool shown: controller.loginState !== "idle"
            y: shown ? 0 : pagesArea.height
            visible: y < pagesArea.height
            Behavior on y {
                NumberAnimation { duration: 300; easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1] }
            }
        }
    }
}
