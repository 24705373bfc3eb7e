import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Velorin

// The playing song's lyrics: the current line centred and highlighted, translations under
// their lines, a drag selects the line at the centre with a seek line to jump there; the
// offset panel at the right edge and, outside TV mode, the lyric menu and the volume pill.
Item {
    id: view
    objectName: "lyricView"
    property LyricLines lines
    property LyricOffsetAdjuster adjuster
    property PlayerBarState player
    property color accent: "white"
    property bool tvMode: AppFlags.tvMode
    signal volumeDragging(bool active)

    readonly property LyricTranslator translator: LyricTranslator { lines: view.lines }
    readonly property real lyricSize: PlayerColors.lyricTextSize()
    readonly property color currentColor: PlayerColors.currentLyricColor(AppTheme.primary)
    readonly property int alignment: PlayerColors.lyricCentred() ? Text.AlignHCenter : Text.AlignLeft
    readonly property bool selecting: reader.moving || selectionHold.running
    // Shader effects need a GPU scene graph; the software one draws the lines unmasked.
    readonly property bool shaders: GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown

    Item {
        id: area
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: menuRow.visible ? menuRow.top : parent.bottom
        clip: true

        // The lines fade out over the top and bottom quarters of the area.
        Rectangle {
            id: fadeMask
            anchors.fill: parent
            visible: false
            gradient: Gradient {
                GradientStop { position: 0.0; color: "transparent" }
                GradientStop { position: 0.25; color: "black" }
                GradientStop { position: 0.75; color: "black" }
                GradientStop { position: 1.0; color: "transparent" }
            }
        }
        Item {
            id: lineLayer
            objectName: "lyricLines"
            anchors.fill: parent
            layer.enabled: view.shaders
            layer.effect: OpacityMask { maskSource: fadeMask }

            ListView {
                id: reader
                objectName: "lyricReader"
                anchors.fill: parent
                visible: view.lines && view.lines.count > 0
                model: view.lines
                currentIndex: view.lines ? Math.max(0, view.lines.currentIndex) : 0
                topMargin: height / 2
                bottomMargin: height / 2
                spacing: 25
                boundsBehavior: Flickable.StopAtBounds
                cacheBuffer: 400
                interactive: true
                onMovementEnded: selectionHold.restart()
                // a new model, a new size or a rebuilt view starts at the current line, without the scroll
                onCountChanged: positionViewAtIndex(currentIndex, ListView.Center)
                onHeightChanged: positionViewAtIndex(currentIndex, ListView.Center)
                Component.onCompleted: positionViewAtIndex(currentIndex, ListView.Center)
                onMovingChanged: if (moving) { selectionHold.stop(); follow.stop() }
                // the current line glides to the centre, unless the user holds a selection
                onCurrentIndexChanged: if (!view.selecting) centreCurrent()
                function centreCurrent() {
                    follow.stop()
                    const from = contentY
                    positionViewAtIndex(currentIndex, ListView.Center)
                    const to = contentY
                    if (Math.abs(to - from) < 1)
                        return
                    contentY = from
                    follow.from = from
                    follow.to = to
                    follow.start()
                }
                NumberAnimation { id: follow; target: reader; property: "contentY"; duration: 400; easing.type: Easing.OutCubic }

                delegate: LyricLineItem {
                    required property int index
                    required property var model
                    width: ListView.view.width
                    text: model.text
                    translation: model.translation
                    current: !!view.lines && index === view.lines.currentIndex
                    currentColor: view.currentColor
                    size: view.lyricSize
                    alignment: view.alignment
                }
            }

            // The text itself when it has no timed line.
            Flickable {
                objectName: "lyricEmptyState"
                anchors.fill: parent
                visible: !reader.visible
                contentHeight: emptyText.height
                clip: true
                Text {
                    id: emptyText
                    width: parent.width
                    y: Math.max(0, (lineLayer.height - height) / 2)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    lineHeight: 1.6
                    font.pixelSize: view.lyricSize
                    color: Qt.rgba(1, 1, 1, 0.6)
                    text: view.lines ? view.lines.emptyText : PlayerTexts.noLyrics
                }
            }
        }

        // The seek line of a selection: the line at the centre and its audio time.
        Item {
            id: seekLine
            objectName: "lyricSeekLine"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            height: 36
            visible: view.selecting && reader.visible
            readonly property int centreIndex: reader.indexAt(reader.width / 2, reader.contentY + reader.height / 2)
            readonly property real lineTime: view.lines && centreIndex >= 0 ? view.lines.lineTime(centreIndex) : 0
            readonly property color faded: PlayerColors.faded(view.accent, 0.8)
            Text {
                id: seekTime
                objectName: "lyricSeekTime"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: 12
                color: seekLine.faded
                text: view.adjuster ? view.adjuster.seekTargetText(seekLine.lineTime) : ""
            }
            Rectangle {
                anchors.left: seekTime.right
                anchors.leftMargin: 8
                anchors.right: seekPlay.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                height: 1
                color: Qt.rgba(1, 1, 1, 0.4)
            }
            PlayerIconButton {
                id: seekPlay
                objectName: "lyricSeekPlay"
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                size: 24
                color: seekLine.faded
                glyph: AppIcons.glyph("play_arrow")
                onClicked: {
                    const target = view.adjuster.seekTarget(seekLine.lineTime)
                    PlayerColors.logSeekFromLyrics(target)
                    selectionHold.stop()
                    reader.centreCurrent()
                    if (view.player)
                        view.player.seekTo(target)
                }
            }
        }
        Timer { id: selectionHold; interval: 3000; onTriggered: reader.centreCurrent() }

        // The offset panel: hidden beyond the right edge until "Adjust Lyrics".
        Rectangle {
            id: offsetPanel
            objectName: "lyricOffsetPanel"
            width: 50
            height: offsetColumn.implicitHeight + 12
            radius: 8
            color: Qt.rgba(0, 0, 0, 0.65)
            x: view.adjuster && view.adjuster.adjusting ? area.width - width : area.width + 50
            Behavior on x { NumberAnimation { id: panelSlide; duration: 200 } }
            // out of the way while closed, also while the area takes its first size
            visible: (view.adjuster && view.adjuster.adjusting) || panelSlide.running
            y: area.height - height - ((area.height - 206) > 100 ? 50 : Math.max(0, (area.height - 206) / 2))
            Column {
                id: offsetColumn
                anchors.centerIn: parent
                spacing: 2
                PlayerIconButton {
                    objectName: "offsetEarlier"
                    size: 20; color: "white"
                    glyph: AppIcons.glyph("arrow_upward")
                    onClicked: view.adjuster.earlier()
                }
                Text {
                    objectName: "offsetLabel"
                    anchors.horizontalCenter: parent.horizontalCenter
                    font.pixelSize: 12
                    color: Qt.rgba(1, 1, 1, 0.7)
                    text: view.adjuster ? view.adjuster.label : ""
                }
                PlayerIconButton {
                    objectName: "offsetLater"
                    size: 20; color: "white"
                    glyph: AppIcons.glyph("arrow_downward")
                    onClicked: view.adjuster.later()
                }
                PlayerIconButton {
                    objectName: "offsetReset"
                    size: 20; color: "white"
                    glyph: AppIcons.glyph("refresh")
                    onClicked: view.adjuster.reset()
                }
                PlayerIconButton {
                    objectName: "offsetDone"
                    size: 20; color: "white"
                    glyph: AppIcons.glyph("check")
                    onClicked: view.adjuster.done()
                }
                PlayerIconButton {
                    objectName: "offsetCopy"
                    size: 20; color: "white"
                    glyph: AppIcons.glyph("content_copy")
                    onClicked: view.adjuster.copyLyrics()
                }
            }
        }
    }

    Row {
        id: menuRow
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.leftMargin: 20
        height: 40
        visible: !view.tvMode
        spacing: 10
        AbstractButton {
            id: badge
            objectName: "lrcBadge"
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 40
            implicitHeight: 24
            hoverEnabled: true
            background: Rectangle {
                radius: 4
                color: badge.hovered ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.7)
            }
            contentItem: Text {
                text: "LRC"
                font.pixelSize: 11
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Qt.rgba(1, 1, 1, 0.8)
            }
            onClicked: {
                if (view.adjuster.adjusting)
                    view.adjuster.adjusting = false
                else if (view.player && view.player.hasItem)
                    lyricMenu.open()
            }
            Menu {
                id: lyricMenu
                objectName: "lyricMenu"
                // above the badge, which sits at the bottom of the view
                y: -height
                MenuItem {
                    objectName: "adjustLyricsItem"
                    text: PlayerTexts.adjustLyrics
                    onTriggered: view.adjuster.adjusting = true
                }
                MenuItem {
                    objectName: "translateLyricsItem"
                    text: view.translator.translateText
                    enabled: !view.translator.translating
                    onTriggered: view.translator.translate()
                }
                MenuItem {
                    objectName: "switchLyricsItem"
                    text: PlayerTexts.switchLyrics
                    enabled: view.player && view.player.switchLyricsAvailable
                    onTriggered: view.player.openSwitchLyrics()
                }
            }
        }
        Text {
            objectName: "lyricTranslating"
            anchors.verticalCenter: parent.verticalCenter
            visible: view.translator.translating
            textFormat: Text.PlainText
            text: view.translator.translatingText
            font.pixelSize: 12
            color: Qt.rgba(1, 1, 1, 0.8)
        }
        VolumePill {
            anchors.verticalCenter: parent.verticalCenter
            volume: view.player ? view.player.volume : 1
            onVolumeChosen: (v) => view.player.setVolume(v)
            onDragging: (active) => view.volumeDragging(active)
        }
    }
}
