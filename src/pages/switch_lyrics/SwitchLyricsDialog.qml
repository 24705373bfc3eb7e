import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Velorin

// "Switch Lyrics": searches lyric candidates for the song by title and artist, previews each one
// in time with the playback, and saves the chosen one as the song's lyric.
DialogPanel {
    id: dialog
    objectName: "switchLyricsDialog"
    property var item
    property SwitchLyricsController controller: SwitchLyricsController {}
    property PlayerBarState player: PlayerBarState {}
    readonly property var texts: controller.texts
    readonly property bool stacked: windowHeight > 600

    // The search form's width beside the results, and the result area that holds a readable
    // preview page (each page is 75 % of it).
    readonly property real formWidth: 350
    readonly property real previewAreaWidth: 480
    readonly property real contentMargin: 16
    // What a large window's panel needs for the form and a preview page: the panel's own width
    // when that is enough, else as much wider as needed, always leaving the window's margins.
    readonly property real largeScreenWidth: Math.min(windowWidth - 2 * 40,
        Math.max(windowWidth * 0.4, 2 * contentMargin + (stacked ? 0 : formWidth + contentMargin) + previewAreaWidth))

    floating: true
    panelWidth: Shell.layout.isLargeScreen ? largeScreenWidth : windowWidth * 0.8
    panelHeight: windowWidth < windowHeight ? windowHeight * 0.8 : windowHeight - 80
    focus: true
    Keys.onEscapePressed: PopupLayer.hide()

    Component.onCompleted: {
        if (item !== undefined && item !== null)
            controller.item = item
        controller.search()
    }

    header: Component {
        Item {
            Row {
                anchors { left: parent.left; leftMargin: 16; right: saveButton.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                clip: true
                spacing: 0
                Text {
                    objectName: "switchLyricsTitle"
                    anchors.baseline: songName.baseline
                    font.pixelSize: 18
                    color: AppTheme.onSurface
                    text: dialog.texts.title
                }
                Text {
                    id: songName
                    objectName: "switchLyricsSong"
                    font.pixelSize: 14
                    color: "grey"
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    width: Math.max(0, parent.width - x)
                    text: " : " + dialog.controller.songTitle
                }
            }
            Button {
                id: saveButton
                objectName: "switchLyricsSave"
                anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                flat: true
                background: null
                contentItem: Text {
                    font.pixelSize: 14
                    color: AppTheme.primary
                    text: dialog.texts.save
                }
                onClicked: if (dialog.controller.save()) PopupLayer.hide()
            }
        }
    }

    Item {
        anchors.fill: parent
        anchors.margins: dialog.contentMargin

        Column {
            id: form
            objectName: "switchLyricsForm"
            width: dialog.stacked ? parent.width : Math.min(dialog.formWidth, parent.width / 2)
            spacing: 8

            Text {
                objectName: "switchLyricsTitleLabel"
                font.pixelSize: 12
                color: AppTheme.onSurfaceVariant
                text: dialog.texts.titleLabel
            }
            Row {
                width: parent.width
                spacing: 8
                ThemedTextField {
                    objectName: "switchLyricsTitleField"
                    width: parent.width - searchButton.width - parent.spacing
                    placeholderText: dialog.texts.titleHint
                    text: dialog.controller.titleText
                    onTextEdited: dialog.controller.titleText = text
                    onAccepted: dialog.controller.search()
                }
                DialogButton {
                    id: searchButton
                    objectName: "switchLyricsSearch"
                    width: 80
                    height: 38
                    textColor: AppTheme.onPrimary
                    text: dialog.texts.search
                    onClicked: dialog.controller.search()
                }
            }
            Text {
                objectName: "switchLyricsArtistLabel"
                font.pixelSize: 12
                color: AppTheme.onSurfaceVariant
                text: dialog.texts.artistLabel
            }
            Row {
                width: parent.width
                spacing: 8
                ThemedTextField {
                    objectName: "switchLyricsArtistField"
                    width: parent.width - cancelButton.width - parent.spacing
                    placeholderText: dialog.texts.artistHint
                    text: dialog.controller.artistText
                    onTextEdited: dialog.controller.artistText = text
                    onAccepted: dialog.controller.search()
                }
                DialogButton {
                    id: cancelButton
                    objectName: "switchLyricsCancel"
                    width: 80
                    height: 38
                    textColor: AppTheme.onPrimary
                    text: dialog.texts.cancel
                    onClicked: PopupLayer.hide()
                }
            }
            Text {
                objectName: "switchLyricsLinks"
                width: parent.width
                topPadding: 8
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: AppTheme.onSurface
                textFormat: Text.StyledText
                linkColor: AppTheme.primary
                text: dialog.texts.noSuitable + "<a href=\"disable\">" + dialog.texts.disable + "</a>"
                      + (dialog.controller.customSourceAvailable
                         ? dialog.texts.or + "<a href=\"switch\">" + dialog.controller.switchSourceText + "</a>" : "")
                      + "。"
                onLinkActivated: (link) => {
                    if (link === "disable") {
                        dialog.controller.disableLyrics()
                        PopupLayer.hide()
                    } else {
                        dialog.controller.switchSource()
                    }
                }
                HoverHandler { cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor }
            }
        }

        Item {
            id: results
            objectName: "switchLyricsResults"
            x: dialog.stacked ? 0 : form.width + dialog.contentMargin
            y: dialog.stacked ? form.height + dialog.contentMargin : 0
            width: parent.width - x
            height: parent.height - y
            visible: width >= 50

            BusyIndicator {
                anchors.centerIn: parent
                running: dialog.controller.loading
                visible: running
            }
            Text {
                objectName: "switchLyricsEmpty"
                anchors.centerIn: parent
                visible: !dialog.controller.loading && dialog.controller.results.length === 0
                font.pixelSize: 15
                color: AppTheme.onSurfaceVariant
                text: dialog.texts.noLyrics
            }
            ListView {
                id: pages
                objectName: "switchLyricsPages"
                anchors.fill: parent
                visible: !dialog.controller.loading && count > 0
                orientation: ListView.Horizontal
                snapMode: ListView.SnapOneItem
                highlightRangeMode: ListView.StrictlyEnforceRange
                preferredHighlightBegin: width * 0.125
                preferredHighlightEnd: width * 0.875
                clip: true
                model: dialog.controller.results
                currentIndex: dialog.controller.selectedIndex
                onCurrentIndexChanged: dialog.controller.selectedIndex = currentIndex
                delegate: Item {
                    id: page
                    required property int index
                    required property var modelData
                    objectName: "switchLyricsPage_" + index
                    width: pages.width * 0.75
                    height: pages.height
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 16
                        radius: 20
                        color: Qt.rgba(AppTheme.primaryContainer.r, AppTheme.primaryContainer.g, AppTheme.primaryContainer.b, 0.3)
                        Column {
                            id: heading
                            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                            spacing: 4
                            Text {
                                width: parent.width
                                font.pixelSize: 20
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                                color: AppTheme.onSurface
                                text: page.modelData.title
                            }
                            Text {
                                width: parent.width
                                font.pixelSize: 16
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                                color: AppTheme.onSurfaceVariant
                                text: page.modelData.artist
                            }
                        }
                        LyricLines {
                            id: lines
                            mainText: page.modelData.main
                            translationText: page.modelData.translation
                            position: dialog.controller.isPlayingSong() ? dialog.player.positionMs : 3000
                        }
                        ListView {
                            id: reader
                            anchors { left: parent.left; right: parent.right; top: heading.bottom; bottom: parent.bottom; margins: 16 }
                            clip: true
                            interactive: false
                            model: lines
                            currentIndex: lines.currentIndex
                            highlightRangeMode: ListView.ApplyRange
                            preferredHighlightBegin: height / 2 - 20
                            preferredHighlightEnd: height / 2 + 20
                            highlightMoveDuration: 300
                            // the first and last lines can reach the middle too
                            topMargin: height / 2
                            bottomMargin: height / 2
                            spacing: 25
                            // the lyric view's style in the colour scheme's colours (the card is
                            // light in the light theme, where a white current line would vanish)
                            delegate: LyricLineItem {
                                required property int index
                                required property var model
                                objectName: "switchLyricsLine"
                                width: reader.width
                                text: model.text
                                translation: model.translation
                                current: index === lines.currentIndex
                                currentColor: AppTheme.primary
                                otherColor: AppTheme.onSurface
                            }
                            Text {
                                anchors.centerIn: parent
                                visible: lines.count === 0
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.Wrap
                                textFormat: Text.PlainText
                                color: AppTheme.onSurface
                                text: lines.emptyText
                            }
                        }
                    }
                }
            }
            // The frame over the centre page; the pointer passes through it.
            Rectangle {
                visible: pages.visible
                anchors.centerIn: parent
                width: parent.width * 0.75 - 32
                height: parent.height - 32
                radius: 20
                color: "transparent"
                border.width: 2
                border.color: AppTheme.primary
            }
        }
    }
}
