import QtQuick
import Velorin

// How the now-playing lyric draws its lines, with a sample lyric as preview.
PageScaffold {
    id: page
    objectName: "lyricStylePage"
    property LyricStyleController controller: LyricStyleController {}
    readonly property var t: controller.texts
    readonly property bool landscape: width > height
    title: t.title

    component Preview: Rectangle {
        id: preview
        objectName: "lyricPreview"
        radius: 20
        clip: true
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.darker(AppTheme.primary, 1.6) }
            GradientStop { position: 1.0; color: "#101010" }
        }
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: "black"
            opacity: AppTheme.dark ? 0.6 : 0.3
        }
        Column {
            anchors.fill: parent
            anchors.leftMargin: 32
            anchors.rightMargin: 32
            anchors.topMargin: 30
            anchors.bottomMargin: 30
            spacing: 8
            clip: true
            Repeater {
                model: page.controller.sampleLines
                delegate: Column {
                    required property string modelData
                    required property int index
                    readonly property bool current: index === 3
                    width: parent.width
                    Text {
                        objectName: current ? "previewCurrentLine" : ""
                        width: parent.width
                        horizontalAlignment: page.controller.centered ? Text.AlignHCenter : Text.AlignLeft
                        text: modelData
                        textFormat: Text.PlainText
                        font.pixelSize: current ? page.controller.textSize + 2 : page.controller.textSize
                        font.bold: current
                        color: current ? page.controller.lyricColor : Qt.rgba(1, 1, 1, 0.55)
                        elide: Text.ElideRight
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: page.controller.centered ? Text.AlignHCenter : Text.AlignLeft
                        text: page.controller.sampleTranslations[index]
                        textFormat: Text.PlainText
                        font.pixelSize: page.controller.textSize - 2
                        color: current ? page.controller.lyricColor : Qt.rgba(1, 1, 1, 0.45)
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    Row {
        anchors.fill: parent
        anchors.topMargin: 20
        Item {
            visible: page.landscape
            width: page.landscape ? parent.width / 2 : 0
            height: parent.height
            Preview {
                x: 24
                width: parent.width - 36
                height: Math.min(300, parent.height - PageSpace.listBottomSpace)
            }
        }
        SettingsFrame {
            width: page.landscape ? parent.width / 2 : parent.width
            height: parent.height
            topSpace: 0
            Preview {
                visible: !page.landscape
                width: parent.width
                height: visible ? 300 : 0
            }
            SettingsSection {
                SwitchTile {
                    objectName: "ignoreEmptyLineTile"
                    title: page.t.ignoreEmptyLine
                    checked: page.controller.ignoreEmptyLine
                    onSwitched: on => page.controller.setIgnoreEmptyLine(on)
                }
                MenuTile {
                    objectName: "lyricColorTile"
                    title: page.t.color
                    showSwatch: true
                    swatch: page.controller.lyricColor
                    options: page.controller.colorOptions
                    onChosen: v => page.controller.chooseColor(v)
                }
                MenuTile {
                    objectName: "lyricSizeTile"
                    title: page.t.size
                    value: page.controller.sizeText
                    options: page.controller.sizeOptions
                    onChosen: v => page.controller.chooseSize(v)
                }
                MenuTile {
                    objectName: "alignmentTile"
                    title: page.t.alignment
                    value: page.controller.alignmentText
                    options: page.controller.alignmentOptions
                    onChosen: v => page.controller.chooseCentered(v)
                }
            }
        }
    }
}
