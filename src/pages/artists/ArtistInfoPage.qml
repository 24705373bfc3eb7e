import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Velorin

// Route "artistInfo": one artist. On the left the cover, name, rating, counts and biography; on
// the right the tabs Albums, Songs and (but on Audio Station) Similar. The decisions are the
// controller's.
Item {
    id: page
    objectName: "artistInfoPage"
    property var artist
    property var palette
    // kept with the route: the page built again shows what this one loaded
    property ArtistDetailController controller: PageState.keep("controller", controllerComponent)
    Component {
        id: controllerComponent
        ArtistDetailController {}
    }
    readonly property ArtistDetailController detail: controller
    readonly property real coverSize: Math.max(width / 5, 200)
    // the palette's ground, else the theme's
    readonly property color groundColor: detail.backgroundColor !== undefined && detail.backgroundColor !== null
                                         ? detail.backgroundColor : AppTheme.background

    Component.onCompleted: {
        if (!PageState.once("start"))
            return
        if (page.artist !== undefined)
            detail.artist = page.artist
        if (page.palette !== undefined)
            detail.palette = page.palette
        detail.start()
    }

    function openMoreMenu() {
        moreMenu.entries = detail.menuEntries
        const command = scaffold.findCommand("artistMore")
        if (command) {
            const p = command.mapToItem(page, 0, command.height)
            moreMenu.x = Math.max(0, Math.min(page.width - moreMenu.width - 8, p.x + command.width / 2 - moreMenu.width / 2))
            moreMenu.y = p.y
        }
        moreMenu.open()
    }

    PageScaffold {
        id: scaffold
        anchors.fill: parent
        title: detail.title
        background: detail.backgroundColor
        commandBarItems: [{ objectName: "artistMore", icon: "more_vert", label: detail.moreText, action: page.openMoreMenu }]

        function findCommand(name) {
            const stack = [scaffold]
            while (stack.length > 0) {
                const item = stack.pop()
                if (item.objectName === name)
                    return item
                for (let i = 0; i < item.children.length; ++i)
                    stack.push(item.children[i])
            }
            return null
        }

        RowLayout {
            anchors.fill: parent
            spacing: 0

            // the artist: a header that collapses as the biography scrolls up under it
            Flickable {
                id: aboutPane
                objectName: "artistAbout"
                Layout.fillHeight: true
                Layout.preferredWidth: parent.width * 2 / 5
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                Layout.topMargin: 30
                clip: true
                PageState.keeps: ["contentY"]
                contentHeight: header.expanded + (biography.visible ? biography.height + 70 : 0)
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                // Pinned at the top of the pane: it gives up height as the pane scrolls, from
                // its expanded to its collapsed extent, then the biography passes under it.
                Item {
                    id: header
                    objectName: "artistHeader"
                    readonly property real expanded: 330
                    readonly property real collapsed: 110
                    // 1 expanded, 0 collapsed
                    readonly property real ratio: (height - collapsed) / (expanded - collapsed)
                    // the room the expanded extent leaves the cover beside the texts
                    readonly property real coverRoom: expanded - headerColumn.topPadding - headerColumn.bottomPadding
                                                      - texts.height - headerColumn.spacing
                    readonly property real coverSide: Math.max(0, Math.min(page.coverSize, aboutPane.width - 48, coverRoom))
                    z: 1
                    y: Math.max(0, aboutPane.contentY)
                    width: aboutPane.width
                    height: Math.max(collapsed, expanded - Math.max(0, aboutPane.contentY))

                    Rectangle {
                        objectName: "artistHeaderBackground"
                        anchors.fill: parent
                        color: header.ratio <= 0 ? page.groundColor : "transparent"
                    }

                    Column {
                        id: headerColumn
                        x: 24
                        width: parent.width - 48
                        topPadding: 12
                        bottomPadding: 12
                        spacing: 8

                        // the cover shrinks and fades with the header; it is drawn at its whole
                        // size and scaled, so collapsing decodes no picture again
                        Item {
                            objectName: "artistCoverBox"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: header.coverSide * header.ratio
                            height: width
                            opacity: header.ratio
                            visible: width > 0
                            Item {
                                anchors.centerIn: parent
                                width: header.coverSide
                                height: width
                                scale: header.ratio
                                // the raised card's shadow
                                Rectangle {
                                    x: 1; y: 4
                                    width: parent.width - 2
                                    height: width
                                    radius: width / 2
                                    color: Qt.rgba(0, 0, 0, 0.22)
                                }
                                Rectangle {
                                    anchors.fill: parent
                                    radius: width / 2
                                    color: page.groundColor
                                }
                                CoverImage {
                                    objectName: "artistCover"
                                    anchors.fill: parent
                                    size: header.coverSide
                                    radius: header.coverSide / 2
                                    fillMode: Image.PreserveAspectCrop
                                    color: "transparent"
                                    coverType: "artist"
                                    itemId: detail.cover.itemId || ""
                                    coverArtId: detail.cover.coverArtId || ""
                                    artist: detail.cover.artist || ""
                                    title: detail.cover.title || ""
                                    serverId: detail.cover.serverId || ""
                                    // the program's artist picture, cut to the circle
                                    placeholder: Component {
                                        Image {
                                            objectName: "artistPlaceholder"
                                            readonly property real scale: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
                                            source: AppPictures.rounded(AppPictures.artistPlaceholder, width / 2 * scale)
                                            sourceSize: Qt.size(Math.ceil(width * scale), Math.ceil(height * scale))
                                            asynchronous: true
                                        }
                                    }
                                }
                            }
                        }
                        Column {
                            id: texts
                            width: parent.width
                            spacing: 8
                            // The name keeps to three lines so the rating and counts stay in
                            // the header: a name that fits is selectable, a longer one is cut
                            // with an ellipsis and shown whole on hover.
                            Item {
                                objectName: "artistNameBox"
                                width: parent.width
                                height: nameCut.truncated ? nameCut.height : nameWhole.height
                                Text {
                                    id: nameCut
                                    objectName: "artistNameCut"
                                    width: parent.width
                                    visible: truncated
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 3
                                    elide: Text.ElideRight
                                    horizontalAlignment: Text.AlignHCenter
                                    textFormat: Text.PlainText
                                    font: nameWhole.font
                                    color: AppTheme.onSurface
                                    text: detail.name
                                    HoverHandler { id: nameHover }
                                    ToolTip {
                                        objectName: "artistNameTip"
                                        visible: nameHover.hovered && nameCut.visible
                                        delay: 400
                                        width: Math.min(implicitWidth, Math.max(200, page.width / 2))
                                        contentItem: Text {
                                            objectName: "artistNameTipText"
                                            wrapMode: Text.Wrap
                                            textFormat: Text.PlainText
                                            font.pixelSize: 14
                                            color: AppTheme.onInverseSurface
                                            text: detail.name
                                        }
                                        background: Rectangle { radius: 4; color: AppTheme.inverseSurface }
                                    }
                                }
                                TextEdit {
                                    id: nameWhole
                                    objectName: "artistName"
                                    width: parent.width
                                    visible: !nameCut.truncated
                                    readOnly: true
                                    selectByMouse: true
                                    wrapMode: TextEdit.Wrap
                                    horizontalAlignment: TextEdit.AlignHCenter
                                    textFormat: TextEdit.PlainText
                                    font.pixelSize: 20
                                    font.bold: true
                                    color: AppTheme.onSurface
                                    text: detail.name
                                }
                            }
                            AlbumRatingStars {
                                objectName: "artistRating"
                                anchors.horizontalCenter: parent.horizontalCenter
                                visible: detail.showRating
                                value: detail.ratingStars
                                halfStars: detail.halfStars
                                busy: detail.busy
                                onChosen: v => detail.rate(v)
                            }
                            Text {
                                objectName: "artistCounts"
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                font.pixelSize: 14
                                color: AppTheme.onSurfaceVariant
                                text: detail.countsText
                            }
                        }
                    }
                }

                TextEdit {
                    id: biography
                    objectName: "artistBiography"
                    visible: text.length > 0
                    x: 16
                    y: header.expanded
                    width: aboutPane.width - 32
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    font.pixelSize: 14
                    TextLineHeight.factor: 1.6
                    color: Qt.rgba(AppTheme.onSurface.r, AppTheme.onSurface.g, AppTheme.onSurface.b, 0.8)
                    text: detail.biography
                }
            }

            // the tabs
            ColumnLayout {
                Layout.fillHeight: true
                Layout.fillWidth: true
                spacing: 0
                TabBar {
                    id: tabs
                    objectName: "artistTabs"
                    PageState.keeps: ["currentIndex"]
                    Layout.fillWidth: true
                    background: null
                    Repeater {
                        model: detail.tabLabels
                        TabButton {
                            required property int index
                            required property string modelData
                            objectName: "artistTab_" + index
                            contentItem: Text {
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                font.pixelSize: 16
                                font.bold: true
                                color: tabs.currentIndex === index ? AppTheme.primary : AppTheme.onSurface
                                text: modelData
                            }
                            background: Rectangle {
                                color: "transparent"
                                Rectangle {
                                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                                    height: 2
                                    color: AppTheme.primary
                                    visible: tabs.currentIndex === index
                                }
                            }
                        }
                    }
                }
                StackLayout {
                    Layout.fillHeight: true
                    Layout.fillWidth: true
                    currentIndex: tabs.currentIndex
                    ArtistAlbumsTab { detail: page.detail }
                    ArtistSongsTab { pageInfo: page.detail.songsPageInfo; noDataText: page.detail.noDataText }
                    ArtistSimilarTab { detail: page.detail }
                }
            }
        }
    }

    AlbumMenu {
        id: moreMenu
        objectName: "artistMoreMenu"
        minimumWidth: 220
        dim: true
        modal: true
        Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.12) }
        onChosen: (entry) => detail.chooseMenuEntry(entry.key)
    }
}
