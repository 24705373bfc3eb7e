import QtQuick
import QtQuick.Controls
import Velorin

// "/lyrics_info?id=": the song's whole lyric as selectable text, with copy, offset, split,
// translation and save in the command bar.
PageScaffold {
    id: page
    objectName: "lyricsInfoPage"
    property string songId: ""
    property LyricsPageController controller: PageState.keep("controller", controllerComponent)
    Component {
        id: controllerComponent
        LyricsPageController { songId: page.songId }
    }

    title: controller.texts.title
    commandBarItems: [
        { objectName: "lyricsCopy", icon: "content_copy", label: controller.texts.copy, action: controller.copy },
        { objectName: "lyricsMore", icon: "more_horiz", label: controller.texts.more, action: page.openMore }
    ]

    // Below "More", centred on it, over a light barrier.
    function openMore() {
        const command = page.commandButton("lyricsMore")
        if (command) {
            const host = moreMenu.parent
            const p = command.mapToItem(host, command.width / 2, command.height)
            moreMenu.x = Math.max(0, Math.min(host.width - moreMenu.width, p.x - moreMenu.width / 2))
            moreMenu.y = p.y
        }
        moreMenu.open()
    }

    Flickable {
        id: scroller
        objectName: "lyricsScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.height + 96
        clip: true
        focus: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Component.onCompleted: forceActiveFocus()
        Keys.onDownPressed: contentY = Math.min(Math.max(0, contentHeight - height), contentY + 100)
        Keys.onUpPressed: contentY = Math.max(0, contentY - 100)

        TextEdit {
            id: body
            objectName: "lyricsText"
            width: Math.min(800, scroller.width - 32)
            x: (scroller.width - width) / 2
            y: 16
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            font.pixelSize: 16
            TextLineHeight.factor: 1.5
            color: AppTheme.onSurface
            selectionColor: AppTheme.primary
            selectedTextColor: AppTheme.onPrimary
            text: page.controller.text
        }
    }

    Menu {
        id: moreMenu
        objectName: "lyricsMoreMenu"
        modal: true
        dim: true
        Overlay.modal: Rectangle { objectName: "lyricsMoreBarrier"; color: Qt.rgba(0, 0, 0, 0.12) }
        MenuItem {
            objectName: "lyricsOffsetEntry"
            text: page.controller.offsetEntry
            onTriggered: page.controller.toggleApplyLyricOffset()
        }
        MenuItem {
            objectName: "lyricsSeparateEntry"
            text: page.controller.separateEntry
            onTriggered: page.controller.toggleSeparateTranslation()
        }
        MenuItem {
            objectName: "lyricsTranslateEntry"
            text: page.controller.translateEntry
            enabled: !page.controller.translating
            onTriggered: page.controller.toggleTranslation()
        }
        MenuSeparator {}
        MenuItem {
            objectName: "lyricsSaveEntry"
            text: page.controller.texts.save
            onTriggered: page.controller.saveChanges()
        }
    }
}
