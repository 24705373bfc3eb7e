import QtQuick
import QtQuick.Controls
import Velorin

// A problem met at start-up or with the database, over the window's content: what happened,
// what the user can do, and the program's own words with the reason. It covers the window
// (nothing beneath takes clicks) until the user closes it, where closing is offered.
Rectangle {
    id: view
    objectName: "startupError"
    property string title
    property string advice
    // The program's own words, with the reason.
    property string text
    property bool closable: true
    property string closeText
    // Libraries still on this computer for servers the settings lost: [{text, serverId, kind}].
    property var libraries: []
    property string librariesTitle
    property string signInText

    anchors.fill: parent
    z: 10000
    color: Qt.rgba(0, 0, 0, AppTheme.dark ? 0.6 : 0.35)

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    Rectangle {
        id: card
        anchors.centerIn: parent
        width: Math.min(view.width - 48, 560)
        height: Math.min(view.height - 48, column.implicitHeight + 48)
        radius: 12
        color: AppTheme.surface
        border.color: AppTheme.outlineVariant
        border.width: 1
        clip: true

        Flickable {
            anchors.fill: parent
            anchors.margins: 24
            contentHeight: column.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: column
                width: parent.width
                spacing: 12

                Label {
                    objectName: "startupErrorTitle"
                    width: parent.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    font.pixelSize: 20
                    font.bold: true
                    color: AppTheme.error
                    text: view.title
                }
                Label {
                    objectName: "startupErrorAdvice"
                    width: parent.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    lineHeight: 1.2
                    color: AppTheme.onSurface
                    text: view.advice
                }
                Label {
                    objectName: "startupErrorDetail"
                    width: parent.width
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: AppTheme.onSurfaceVariant
                    text: view.text
                }
                Label {
                    objectName: "startupLibrariesTitle"
                    visible: view.libraries.length > 0
                    width: parent.width
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    font.bold: true
                    color: AppTheme.onSurface
                    text: view.librariesTitle
                }
                Repeater {
                    model: view.libraries
                    delegate: Item {
                        required property var modelData
                        required property int index
                        width: column.width
                        height: Math.max(libraryName.implicitHeight, signIn.implicitHeight)
                        Label {
                            id: libraryName
                            objectName: "startupLibrary_" + index
                            anchors.left: parent.left
                            anchors.right: signIn.left
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                            font.pixelSize: 14
                            color: AppTheme.onSurface
                            text: modelData.text
                        }
                        Button {
                            id: signIn
                            objectName: "startupLibrarySignIn_" + index
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: view.signInText
                            onClicked: {
                                Shell.serverSetup.signInToLibrary(modelData.serverId, modelData.kind)
                                view.visible = false
                            }
                        }
                    }
                }
                Button {
                    objectName: "startupErrorClose"
                    visible: view.closable
                    anchors.right: parent.right
                    text: view.closeText
                    onClicked: view.visible = false
                }
            }
        }
    }
}
