import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velorin

// Before songs are downloaded: where to, at which quality, then "Start Download".
DialogPanel {
    id: panel
    objectName: "downloadSettingsPanel"
    property var songs: []
    property var songKeys: []
    property DownloadSettingsController controller: DownloadSettingsController { songs: panel.songs; songKeys: panel.songKeys }
    readonly property DownloadSettingsController settings: controller
    readonly property color cardColour: AppTheme.dark ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(0, 0, 0, 0.12)
    floating: true
    panelHeight: Math.min(windowHeight - 40, 380)
    headerHeight: 56

    header: Component {
        RowLayout {
            width: parent ? parent.width : 0
            height: 56
            Text {
                Layout.leftMargin: 16
                Layout.fillWidth: true
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
                color: AppTheme.onSurface
                text: panel.settings.title
            }
            Button {
                objectName: "downloadStart"
                Layout.rightMargin: 12
                text: panel.settings.startText
                contentItem: Text {
                    font.pixelSize: 14
                    color: AppTheme.onPrimary
                    text: panel.settings.startText
                }
                background: Rectangle { radius: 8; color: AppTheme.primary }
                onClicked: panel.settings.startDownload()
                // apart from the button's own fill
                FocusRing { radius: 10; inset: -5 }
            }
        }
    }

    Flickable {
        anchors { fill: parent; margins: 16 }
        contentHeight: cards.implicitHeight
        clip: true
        Column {
            id: cards
            width: parent.width
            spacing: 12
            Rectangle {
                width: parent.width
                height: location.implicitHeight + 24
                radius: 12
                color: panel.cardColour
                ColumnLayout {
                    id: location
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                    RowLayout {
                        Layout.fillWidth: true
                        Text {
                            Layout.fillWidth: true
                            font.pixelSize: 15
                            font.bold: true
                            color: AppTheme.onSurface
                            text: panel.settings.locationTitle
                        }
                        Button {
                            objectName: "downloadChangeFolder"
                            flat: true
                            text: panel.settings.changeText
                            contentItem: Text {
                                font.pixelSize: 14
                                color: AppTheme.primary
                                text: panel.settings.changeText
                            }
                            onClicked: panel.settings.changeFolder()
                            FocusRing { radius: 8 }
                        }
                    }
                    Text {
                        objectName: "downloadFolderText"
                        Layout.fillWidth: true
                        wrapMode: Text.WrapAnywhere
                        maximumLineCount: 8
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: AppTheme.onSurfaceVariant
                        text: panel.settings.folder
                    }
                }
            }
            Rectangle {
                width: parent.width
                height: quality.implicitHeight + 24
                radius: 12
                color: panel.cardColour
                Column {
                    id: quality
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                    spacing: 10
                    Text {
                        font.pixelSize: 15
                        font.bold: true
                        color: AppTheme.onSurface
                        text: panel.settings.qualityTitle
                    }
                    Flow {
                        width: parent.width
                        spacing: 8
                        // one chip per quality, built once: a choice replaces the list, and chips
                        // built again would take the focus with them
                        Repeater {
                            model: panel.settings.qualities.length
                            delegate: Button {
                                id: chip
                                required property int index
                                readonly property var quality: panel.settings.qualities[index]
                                objectName: "downloadQuality_" + index
                                readonly property bool selected: quality.selected
                                text: quality.label
                                background: Rectangle {
                                    radius: 16
                                    color: chip.selected ? AppTheme.primaryContainer : "transparent"
                                    border.color: AppTheme.outline
                                    border.width: chip.selected ? 0 : 1
                                }
                                contentItem: Text {
                                    leftPadding: 6
                                    rightPadding: 6
                                    font.pixelSize: 13
                                    color: chip.selected ? AppTheme.onPrimaryContainer : AppTheme.onSurface
                                    text: chip.text
                                }
                                onClicked: panel.settings.chooseQuality(index)
                                FocusRing { radius: 16; inset: -2 }
                            }
                        }
                    }
                }
            }
        }
    }
}
