import QtQuick
import Velorin

// Cover cards (placeholder, loading box, a drawn cover), the marquee, the index strip and bubble.
Rectangle {
    anchors.fill: parent
    color: AppTheme.background
    readonly property bool zh: AppTexts.chinese
    Row {
        x: 24; y: 24
        spacing: 24
        CoverCard {
            size: 160
            title: zh ? "没有封面的专辑" : "Album Without Cover"
            subtitle: zh ? "歌手" : "Artist"
        }
        CoverCard {
            size: 160
            centred: true
            title: zh ? "加载中的封面" : "Cover Loading"
            subtitle: "2024"
            coverDelegate: Component { CoverLoadingBox { radius: 8 } }
        }
        CoverCard {
            size: 160
            title: zh ? "一个非常非常长的专辑名字会被截断" : "A Very Long Album Title That Is Cut Off"
            subtitle: zh ? "很多位歌手合作的名字也很长" : "Several Artists With Long Names"
            coverDelegate: Component {
                Rectangle {
                    radius: 8
                    gradient: Gradient {
                        GradientStop { position: 0; color: "#3F51B5" }
                        GradientStop { position: 1; color: "#E91E63" }
                    }
                }
            }
        }
        CoverCard { size: 120; radius: 60; centred: true; title: zh ? "歌手" : "Artist" }
    }
    Column {
        x: 24; y: 280
        spacing: 12
        Rectangle {
            width: 300; height: 28; color: "transparent"; border.color: AppTheme.outlineVariant
            MarqueeText {
                anchors.fill: parent
                font.pixelSize: 16
                text: zh ? "放得下的歌词" : "A lyric that fits"
            }
        }
        Rectangle {
            width: 300; height: 28; color: "transparent"; border.color: AppTheme.outlineVariant
            MarqueeText {
                anchors.fill: parent
                font.pixelSize: 16
                startDelay: 100000
                text: zh ? "这一行歌词太长了，放不下，所以它会从右向左慢慢滚动" : "This lyric line is far too long for its box, so it scrolls sideways"
            }
        }
        LinkText { font.pixelSize: 15; text: zh ? "刷新" : "Refresh" }
    }
    AlphabetIndexBar {
        id: strip
        anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
        letters: ["#", "A", "B", "C", "D", "E", "F", "G", "H", "J", "K", "L", "M"]
    }
    IndexBubble {
        anchors { right: strip.left; rightMargin: 28; verticalCenter: strip.verticalCenter }
        letter: "D"
    }
}
