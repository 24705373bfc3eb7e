import QtQuick
import Velorin

// "Discover" in the TV shell: three large tiles, the playlists, the recently and frequently
// played songs or albums and random albums, one row under the other. The arrow keys move in a
// row; Up and Down move between rows and keep the column; keys that leave the page go to
// `edgeKey`.
FocusScope {
    id: page
    objectName: "tvHomePage"
    property real topInset: 0
    // A home model of its own (tests); none: the app-wide one.
    property QtObject model: null
    readonly property var rows: [tilesRow, playlistsRow, recentRow, frequentRow, randomRow]
    readonly property alias controller: controller
    signal edgeKey(int key)

    TvHomeController {
        id: controller
        model: page.model
    }

    TvFocusTracking {
        id: tracking
        objectName: "tvHomeFocus"
        // the column the remote was in, when the page is built again
        PageState.keeps: ["rememberedIndex"]
        pageScope: page
        sectionScopes: [tilesRow, playlistsRow, recentRow, frequentRow, randomRow]
        edgeMove: page.edgeMove
    }

    function edgeMove(key) {
        const at = page.rows.indexOf(tracking.focusedScope())
        if (at < 0)
            return false
        const last = page.rows.length - 1
        if (key === Qt.Key_Down && at < last) {
            const below = controller.rowBelow(at)
            if (below >= 0)
                page.rows[below].forceActiveFocus()
            return true
        }
        if (key === Qt.Key_Up) {
            if (at === 0) {
                page.edgeKey(key)
                tracking.forget()
                return true
            }
            const above = controller.rowAbove(at)
            if (above >= 0)
                page.rows[above].forceActiveFocus()
            return true
        }
        page.edgeKey(key)
        return true
    }

    // A row that gains the focus gives it to the remembered column, scrolled into view.
    function enterRow(row) {
        TvScroll.showWhole(row, 200)
        const target = tracking.restoreTarget(row)
        if (!target)
            return
        TvScroll.showWhole(target, 200)
        target.forceActiveFocus()
    }

    onActiveFocusChanged: {
        if (activeFocus && Window.activeFocusItem === page)
            Qt.callLater(() => { if (Window.activeFocusItem === page) tilesRow.forceActiveFocus() })
    }
    // Out of sight (another tab): each row starts again from its own last item.
    onVisibleChanged: if (!visible) tracking.forget()

    Flickable {
        id: scroller
        objectName: "tvHomeScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        interactive: true

        Column {
            id: column
            width: scroller.width
            spacing: 16
            bottomPadding: 48

            Item { width: 1; height: page.topInset }

            TvHomeRow {
                id: tilesRow
                rowIndex: 0
                listHeight: 150
                cards: controller.tiles
                onEntered: page.enterRow(tilesRow)
                delegate: TvHomeTile {
                    required property int index
                    required property var modelData
                    readonly property int tvIndex: index
                    objectName: "tvHomeTile_" + index
                    focus: ListView.isCurrentItem
                    title: modelData.title
                    picture: modelData.picture
                    fallbackColor: ["#5c6bc0", "#d81b60", "#00897b"][index % 3]
                    onActiveFocusChanged: if (activeFocus) ListView.view.currentIndex = index
                    onTapped: controller.selectTile(index)
                }
            }
            TvHomeRow {
                id: playlistsRow
                rowIndex: 1
                header: controller.playlistsHeader
                listHeight: 160
                cards: controller.playlists
                onEntered: page.enterRow(playlistsRow)
                delegate: cardDelegate
            }
            TvHomeRow {
                id: recentRow
                rowIndex: 2
                header: controller.recentlyPlayedHeader
                cards: controller.recentlyPlayed
                onEntered: page.enterRow(recentRow)
                delegate: cardDelegate
            }
            TvHomeRow {
                id: frequentRow
                rowIndex: 3
                header: controller.frequentlyPlayedHeader
                cards: controller.frequentlyPlayed
                onEntered: page.enterRow(frequentRow)
                delegate: cardDelegate
            }
            TvHomeRow {
                id: randomRow
                rowIndex: 4
                header: controller.randomHeader
                cards: controller.random
                onEntered: page.enterRow(randomRow)
                delegate: cardDelegate
            }
        }
    }

    Component {
        id: cardDelegate
        TvCoverCard {
            required property int index
            required property var modelData
            readonly property int tvIndex: index
            readonly property int rowIndex: ListView.view.parent.rowIndex
            objectName: "tvHomeCard_" + rowIndex + "_" + index
            focus: ListView.isCurrentItem
            title: modelData.title
            subtitle: modelData.subtitle
            cover: modelData.cover
            playing: modelData.playing
            cornerRadius: 6
            onActiveFocusChanged: if (activeFocus) ListView.view.currentIndex = index
            onTapped: controller.selectCard(rowIndex, index)
        }
    }
}
