import QtQuick
import Velorin

// Song rows in their states, folder rows and reorderable rows.
Rectangle {
    anchors.fill: parent
    color: AppTheme.background
    readonly property bool zh: AppTexts.chinese
    Column {
        anchors { fill: parent; margins: 12 }
        spacing: 0
        SongTile {
            width: parent.width
            look: SongTiles.lookFor({ title: zh ? "夜空中最亮的星" : "Brightest Star", artists: ["Escape Plan", "Guest"],
                album: zh ? "世界" : "The World", duration: 252, size: 9800000, suffix: "flac", bitRate: 960,
                playCount: 4, starred: true, cachedFilePath: "a.flac" }, { indexText: "1" })
        }
        SongTile {
            width: parent.width
            look: SongTiles.lookFor({ title: zh ? "正在播放的歌" : "Now Playing Song", artists: ["Band"], album: "Live",
                duration: 200, size: 6000000, suffix: "mp3", bitRate: 320, playCount: 9 },
                { indexText: "2", isCurrent: true, isPlaying: true })
        }
        SongTile {
            width: parent.width
            look: SongTiles.lookFor({ title: zh ? "未知时长的电台" : "Internet Radio Stream", artists: ["Radio"], album: "",
                duration: 0, size: 0, suffix: "mp3", bitRate: 128, playCount: 1 }, { indexText: "3", isCurrent: true })
        }
        SongTile {
            width: parent.width
            look: SongTiles.lookFor({ title: "<b>Never Played</b> & Markup", artists: ["<i>Artist</i>"], album: "Album",
                duration: 180, size: 5000000, suffix: "ogg", bitRate: 192, playCount: 0 }, { indexText: "1,024" })
        }
        SongTile {
            width: parent.width
            look: SongTiles.lookFor({ title: zh ? "第二张碟的第三首" : "Track 3 of Disc 2", artists: ["Artist"],
                album: "Double Album", duration: 180, size: 5000000, suffix: "m4a", bitRate: 256, playCount: 2,
                track: 3, discNumber: 2 }, { inAlbum: true })
        }
        SongTile {
            width: parent.width
            look: SongTiles.lookFor({ title: zh ? "多选中的歌曲" : "Selected in Multi-select", artists: ["Artist"],
                album: "Album", duration: 180, size: 5000000, suffix: "wav", bitRate: 1411, playCount: 2 },
                { selecting: true }, true)
        }
        FolderTile { width: parent.width; folderName: zh ? "华语流行 / 2000 年代" : "Pop / 2000s" }
        FolderTile {
            width: parent.width
            folderName: zh ? "一个名字很长很长的文件夹，长到一行放不下，需要换到第二行才能显示完整，然后还会被截断的文件夹"
                           : "A folder with a very long name that does not fit on one line and wraps onto a second one before it fades out at the end"
        }
        Item { width: 1; height: 8 }
        Repeater {
            model: [["normal", true, false], ["proxy", false, false], ["placeholder", false, false], ["normal", false, true]]
            ReorderableRow {
                required property var modelData
                width: parent.width
                dragState: modelData[0]
                isFirst: modelData[1]
                isLast: modelData[2]
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    font.pixelSize: 15
                    color: AppTheme.onSurface
                    text: (zh ? "歌单 · " : "Playlist · ") + modelData[0]
                }
            }
        }
    }
}
