import QtQuick
import QtQuick.Controls
import Velorin

// "/lyrics_info?id=": the song's whole lyric as selectable text, with copy, offset, split,
// translation and save in the command bar.
PageScaffold {
    id: page
    objectName: "lyricsInfoPage"
    property string songId: ""
    property LyricsPageController controller: LyricsPageController { songId: page.songId }

    title: controller.texts.title
    commandBarItems: [
        { objectName: "lyricsCopy", icon: "content_copy", label: controller.texts.copy, action: controller.copy },
        { objectName: "lyricsMore", icon: "more_horiz", label: controller.texts.more, action: page.openMore }
    ]

    function openMore() {
        moreMenu.popup(page, page.width - moreMenu.width - 16, 56)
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
            color: AppTheme.onSurface
            selectionColor: AppTheme.primary
            selectedTextColor: AppTheme.onPrimary
            text: page.controller.text
        }
    }

    Menu {
        id: moreMenu
        objectName: "lyricsMoreMenu"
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
