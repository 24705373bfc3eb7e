import QtQuick
import Velorin

// The TV list of all songs as the "songs" route shows it in TV mode.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black" }
    TvSongListPage {
        anchors.fill: parent
        focus: true
        pageInfo: ({ type: "all_music", pageTitle: AppTexts.chinese ? "全部音乐" : "Songs", pageSubTitle: "", id: "", isSmartPlaylist: "false" })
    }
}
